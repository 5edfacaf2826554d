/*
 * Pulls the *.nzb entries out of ZIP and GZIP archives through libarchive and hands RAR archives
 * to extractRar. A stored name goes through SafeFileName first and the mask second; copyEntry then
 * streams the data into a temporary file that gets its final name only once it is complete. ZIP
 * works through entry after entry, while GZIP has a single one, named by the gzip header or else
 * by the archive's own file name. Failures are logged and show up to the caller only as paths
 * absent from the returned list.
 */
#include "engine/NzbArchiveExtractor.h"

#include "engine/NzbImportHelpers.h"
#include "foundation/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

using namespace NzbImportHelpers;

namespace {

struct ArchiveCloser {
  void operator()(archive *a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

// Expects a name already cleaned by SafeFileName. A bare ".nzb" has 4 characters and fails,
// "a.nzb" has 5 and passes.
bool matchesNzbMask(const QString &name) {
  return name.endsWith(QLatin1String(".nzb"), Qt::CaseInsensitive) && name.size() > 4;
}

// When libarchive has no UTF-8 form of the name, the stored bytes are taken one for one. An entry
// without a name gives an empty string, which later fails the mask.
QString entryName(archive_entry *entry) {
  if (const char *utf8 = archive_entry_pathname_utf8(entry)) {
    return QString::fromUtf8(utf8);
  }
  if (const char *raw = archive_entry_pathname(entry)) {
    return QString::fromLatin1(raw);
  }
  return {};
}

enum class CopyResult { Ok, ReadError, TooLarge, WriteError };

// Copies the current entry's data into a temporary file in the destination
// folder, then moves it to a free name there. finalPath receives the name.
CopyResult copyEntry(archive *a, const QString &destFolder, const QString &name,
                     QString &finalPath) {
  // Placed in the destination folder so that the move below can be a hard link on the same file
  // system. On an early return the destructor deletes the partial file.
  QTemporaryFile temp(QDir(destFolder).filePath(QStringLiteral(".nzbextract-XXXXXX")));
  // Set before the first possible failure, so callers have a path for their error line.
  finalPath = UniqueFilePath(QDir(destFolder).filePath(name));
  if (!temp.open()) {
    return CopyResult::WriteError;
  }
  qint64 total = 0;
  char buffer[65536];
  for (;;) {
    const la_ssize_t n = archive_read_data(a, buffer, sizeof buffer);
    if (n == 0) {
      break;
    }
    // ARCHIVE_WARN is negative as well, so a mere warning during the data also ends the copy.
    if (n < 0) {
      return CopyResult::ReadError;
    }
    total += n;
    // Counts unpacked bytes, since a header may declare no size or a wrong one. The test comes
    // before the write, which keeps the temporary file within the limit.
    if (total > NzbArchiveExtractor::MaxEntryBytes) {
      return CopyResult::TooLarge;
    }
    if (temp.write(buffer, n) != n) {
      return CopyResult::WriteError;
    }
  }
  // Buffered bytes go out here, so a full disk may show up only now, while the file still has its
  // temporary name.
  if (!temp.flush()) {
    return CopyResult::WriteError;
  }
  // Another file may have taken the name meanwhile: try further numbers.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    if (MoveFileNoReplace(temp.fileName(), finalPath)) {
      temp.setAutoRemove(false);
      // QTemporaryFile creates its file for the owner alone; this lets group and others read it
      // (0644).
      QFile::setPermissions(finalPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                           QFile::ReadOther);
      return CopyResult::Ok;
    }
    finalPath = UniqueFilePath(finalPath);
  }
  return CopyResult::WriteError;
}

void logExtracted(const QString &tag, const QString &path) {
  transmitmsg(true, tag + path + QStringLiteral(" extracted."), 0);
}

void logError(const QString &tag, const QString &path) {
  transmitmsg(false, tag + QStringLiteral("Error extracting ") + path, 2);
}

QString destinationFor(const QString &archivePath, const QString &destFolder) {
  return destFolder.isEmpty() ? QFileInfo(archivePath).absolutePath() : destFolder;
}

// The name field of a gzip header, when there is one.
QString gzipStoredName(const QString &archivePath) {
  QFile file(archivePath);
  if (!file.open(QIODevice::ReadOnly)) {
    return {};
  }
  // A stored name that does not end within these 64 KiB counts as absent.
  const QByteArray head = file.read(64 * 1024);
  if (head.size() < 10 || quint8(head[0]) != 0x1F || quint8(head[1]) != 0x8B) {
    return {};
  }
  const quint8 flags = quint8(head[3]);
  qsizetype pos = 10;
  if (flags & 0x04) { // FEXTRA
    if (pos + 2 > head.size()) {
      return {};
    }
    // Skips two length bytes, low byte first, and as many bytes as they say. With 04 00 at offset
    // 10, pos becomes 10 + 2 + 4 = 16.
    pos += 2 + (quint8(head[pos]) | (quint8(head[pos + 1]) << 8));
  }
  if (!(flags & 0x08) || pos >= head.size()) { // no FNAME
    return {};
  }
  const qsizetype end = head.indexOf('\0', pos);
  if (end < 0) {
    return {};
  }
  return QString::fromLatin1(head.mid(pos, end - pos)); // ISO-8859-1 by the format
}

} // namespace

NzbArchiveExtractor::Kind NzbArchiveExtractor::kindOf(const QString &path) {
  const QString lower = path.toLower();
  if (lower.endsWith(QLatin1String(".zip"))) {
    return Kind::Zip;
  }
  if (lower.endsWith(QLatin1String(".gz"))) {
    return Kind::Gzip;
  }
  if (lower.endsWith(QLatin1String(".rar"))) {
    return Kind::Rar;
  }
  return Kind::None;
}

QStringList NzbArchiveExtractor::extract(const QString &archivePath, Kind kind,
                                         const QString &destFolder) {
  switch (kind) {
  case Kind::Zip:
    return extractZip(archivePath, destFolder);
  case Kind::Gzip:
    return extractGzip(archivePath, destFolder);
  case Kind::Rar:
    return extractRar(archivePath, destFolder);
  case Kind::None:
    break;
  }
  return {};
}

QStringList NzbArchiveExtractor::extractZip(const QString &archivePath, const QString &destFolder) {
  const QString tag = QStringLiteral("[ZIP] ");
  const QString dest = destinationFor(archivePath, destFolder);
  QStringList extracted;
  ArchivePtr a(archive_read_new());
  archive_read_support_format_zip(a.get());
  if (archive_read_open_filename(a.get(), QFile::encodeName(archivePath).constData(), 65536) !=
      ARCHIVE_OK) {
    logError(tag, archivePath);
    return extracted;
  }
  archive_entry *entry = nullptr;
  for (;;) {
    const int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) {
      break;
    }
    // ARCHIVE_WARN still delivers a usable entry, so only worse results end the loop.
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      logError(tag, archivePath);
      break;
    }
    if (archive_entry_filetype(entry) != AE_IFREG) {
      continue;
    }
    const QString name = SafeFileName(entryName(entry));
    if (!matchesNzbMask(name)) {
      continue;
    }
    // Refuses by the declared size before anything is written; the next header call passes over
    // the unread data.
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > MaxEntryBytes) {
      logError(tag, QDir(dest).filePath(name));
      continue;
    }
    QString path;
    const CopyResult result = copyEntry(a.get(), dest, name, path);
    if (result == CopyResult::Ok) {
      logExtracted(tag, path);
      extracted.append(path);
    } else {
      logError(tag, path);
      if (result == CopyResult::ReadError) {
        break; // the archive is damaged past this point
      }
    }
  }
  return extracted;
}

QStringList NzbArchiveExtractor::extractGzip(const QString &archivePath,
                                             const QString &destFolder) {
  const QString tag = QStringLiteral("[GZIP] ");
  const QString dest = destinationFor(archivePath, destFolder);
  QString name = SafeFileName(gzipStoredName(archivePath));
  if (name.isEmpty()) {
    name = QFileInfo(archivePath).fileName();
    // Relies on a path ending in ".gz": "post.nzb.gz" becomes "post.nzb".
    name.chop(3); // ".gz"
    name = SafeFileName(name);
  }
  if (!matchesNzbMask(name)) {
    return {};
  }
  ArchivePtr a(archive_read_new());
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_raw(a.get());
  archive_entry *entry = nullptr;
  // The raw format accepts any bytes. Without the filter check, a file that is not gzip would be
  // copied out unchanged under an .nzb name.
  if (archive_read_open_filename(a.get(), QFile::encodeName(archivePath).constData(), 65536) !=
          ARCHIVE_OK ||
      archive_filter_code(a.get(), 0) != ARCHIVE_FILTER_GZIP ||
      archive_read_next_header(a.get(), &entry) != ARCHIVE_OK) {
    logError(tag, QDir(dest).filePath(name));
    return {};
  }
  QString path;
  if (copyEntry(a.get(), dest, name, path) != CopyResult::Ok) {
    logError(tag, path);
    return {};
  }
  logExtracted(tag, path);
  return {path};
}
