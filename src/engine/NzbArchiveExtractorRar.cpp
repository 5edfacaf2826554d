// RAR archives for the NZB import, read through libarchive. Kept apart so the
// program's RarArchive layer can take its place without touching ZIP/GZIP.
#include "engine/NzbArchiveExtractor.h"

#include "engine/NzbImportHelpers.h"
#include "foundation/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

using namespace NzbImportHelpers;

namespace {

struct ArchiveCloser {
  void operator()(archive *a) const { archive_read_free(a); }
};

// operation indexes texts and must stay within 0 to 5. The texts begin with the closing bracket,
// so code 15 with operation 1 gives "[15] Error while opening archive".
void rarError(int code, int operation) {
  static const char *texts[] = {"] Error while loading unrar.dll",
                                "] Error while opening archive",
                                "] Error while closing archive",
                                "] Error while listing files inside archive",
                                "] Error while extracting archive",
                                "] Error while testing archive"};
  transmitmsg(false, QLatin1Char('[') + QString::number(code) + QString::fromLatin1(texts[operation]), 2);
}

} // namespace

// Walks the entries in stored order and keeps the paths already extracted when it stops early.
// Unlike in extractZip, an oversized entry or a failed write ends the run too. An entry is held in
// memory in full before its file is created, so a read error leaves no partial file.
QStringList NzbArchiveExtractor::extractRar(const QString &archivePath, const QString &destFolder) {
  const QString dest = destFolder.isEmpty() ? QFileInfo(archivePath).absolutePath() : destFolder;
  QStringList extracted;
  std::unique_ptr<archive, ArchiveCloser> a(archive_read_new());
  archive_read_support_format_rar(a.get());
  // libarchive has a separate reader for RAR 5; with both enabled it picks the one that fits the
  // archive.
  archive_read_support_format_rar5(a.get());
  if (archive_read_open_filename(a.get(), QFile::encodeName(archivePath).constData(), 65536) !=
      ARCHIVE_OK) {
    rarError(15, 1);
    return extracted;
  }
  archive_entry *entry = nullptr;
  for (;;) {
    const int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) {
      break;
    }
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      rarError(13, 3);
      break;
    }
    const char *raw = archive_entry_pathname_utf8(entry);
    const QString stored = raw ? QString::fromUtf8(raw) : QString::fromLatin1(archive_entry_pathname(entry));
    // Tested before the file type and the mask, so an encrypted entry ends the run even if it
    // would have been skipped.
    if (archive_entry_is_encrypted(entry)) {
      transmitmsg(false, QStringLiteral("[RAR] Passworded file: ") + stored, 2);
      break;
    }
    if (archive_entry_filetype(entry) != AE_IFREG) {
      continue;
    }
    const QString name = SafeFileName(stored);
    if (!name.endsWith(QLatin1String(".nzb"), Qt::CaseInsensitive) || name.size() <= 4) {
      continue;
    }
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > MaxEntryBytes) {
      rarError(20, 4);
      break;
    }
    QByteArray data;
    char buffer[65536];
    la_ssize_t n = 0;
    while ((n = archive_read_data(a.get(), buffer, sizeof buffer)) > 0) {
      data.append(buffer, n);
      // Ends the reading at most one buffer past the limit. n is still positive then, which is why
      // the test after the loop looks at the size as well.
      if (data.size() > MaxEntryBytes) {
        break;
      }
    }
    if (n < 0 || data.size() > MaxEntryBytes) {
      rarError(n < 0 ? 12 : 20, 4);
      break;
    }
    // A free name, claimed by creating it exclusively.
    QString path = UniqueFilePath(QDir(dest).filePath(name));
    QFile out(path);
    int attempts = 0;
    // NewOnly makes the open fail if the name exists, so a file created since the folder was
    // listed is not overwritten. Each retry lists the folder again.
    while (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly) && ++attempts < 1000) {
      path = UniqueFilePath(path);
      out.setFileName(path);
    }
    if (!out.isOpen() || out.write(data) != data.size() || !out.flush()) {
      out.remove();
      rarError(19, 4);
      break;
    }
    out.close();
    transmitmsg(true, QStringLiteral("[RAR] ") + path + QStringLiteral(" extracted."), 0);
    extracted.append(path);
  }
  return extracted;
}
