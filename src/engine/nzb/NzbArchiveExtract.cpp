/*
 * Unpacks the NZB entries of ZIP, GZIP and RAR archives and checks gzip data against its own
 * trailer. extractNzbFiles picks one of three extractors by file ending; each applies the same
 * name mask and gathers paths, log lines and the aborted flag in one NzbArchiveExtraction. ZIP and
 * GZIP data is streamed in blocks from libarchive through pumpEntry into a sink, which writeEntry
 * backs with a pending file that is committed only after the whole stream succeeded. RAR takes
 * another path: RarArchive does the writing and reports through callbacks that fill the result and
 * stop the run. readGzipData works with any sink, so it can also be used without writing a file.
 */
#include "engine/nzb/NzbArchiveExtract.h"

#include "engine/archive/ArchiveFiles.h"
#include "engine/archive/RarArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>
#include <functional>
#include <memory>
#include <vector>
#include <zlib.h>

namespace {

struct ArchiveDeleter {
  void operator()(archive *a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

void detail(NzbArchiveExtraction &r, const QString &text) {
  r.log.append(TLognode(true, text, 0));
}
void error(NzbArchiveExtraction &r, const QString &text) {
  r.log.append(TLognode(false, text, 2));
}

// Always returns false, so a caller can set the reason and leave in one statement. A null error
// pointer is allowed and drops the text.
bool fail(QString *error, const QString &reason) {
  if (error) {
    *error = reason;
  }
  return false;
}

// Hands the data of libarchive's current entry to sink, at most maxBytes;
// its CRC-32 and length go to crcOut and sizeOut.
bool pumpEntry(archive *a, qint64 maxBytes, const ArchiveDataSink &sink, QString *error,
               quint32 *crcOut = nullptr, qint64 *sizeOut = nullptr) {
  // One block on the heap is reused for the whole entry, so memory use does not grow with the
  // entry's size.
  std::vector<char> buffer(256 * 1024);
  qint64 total = 0;
  uLong crc = crc32(0, nullptr, 0);
  for (;;) {
    const la_ssize_t n = archive_read_data(a, buffer.data(), buffer.size());
    if (n < 0) {
      return fail(
          error,
          QStringLiteral("damaged data (%1)").arg(QString::fromLocal8Bit(archive_error_string(a))));
    }
    if (n == 0) {
      break;
    }
    total += n;
    // The limit is tested before the block reaches the sink, so the sink never gets more than
    // maxBytes. With a limit of 300000, a first block of 262144 passes; a second of 50000 brings
    // the total to 312144 and is refused. Earlier blocks have been delivered by then, so the
    // caller has to discard them on false.
    if (total > maxBytes) {
      return fail(error, QStringLiteral("larger than %1 bytes").arg(maxBytes));
    }
    crc = crc32(crc, reinterpret_cast<const Bytef *>(buffer.data()), uInt(n));
    if (!sink(buffer.data(), n)) {
      return fail(error, QStringLiteral("cannot be written"));
    }
  }
  // The outputs are set only on success; after a failure they keep the caller's values.
  if (crcOut) {
    *crcOut = quint32(crc);
  }
  if (sizeOut) {
    *sizeOut = total;
  }
  return true;
}

// Writes what fill hands its sink into a free name for bareName in folder,
// all or nothing. Returns the path written, or empty (nothing is left
// behind then).
QString writeEntry(const QString &folder, const QString &bareName,
                   const std::function<bool(const ArchiveDataSink &)> &fill, QString *error) {
  const QString path = QDir(folder).filePath(ArchiveFiles::uniqueName(folder, bareName));
  // Checked on the final path, after the free name was chosen and before anything is opened.
  if (!ArchiveFiles::liesInside(folder, path)) {
    fail(error, QStringLiteral("outside the folder"));
    return {};
  }
  ArchiveFiles::PendingFile file(path);
  if (!file.open()) {
    fail(error, file.errorString());
    return {};
  }
  // No reason is set here: fill is expected to have stored its own, as the callers' lambdas do by
  // sharing one string with this function. Returning before commit is what discards the partial
  // data.
  if (!fill([&file](const char *data, qint64 size) { return file.write(data, size); })) {
    return {};
  }
  // Another writer may take the free name meanwhile: never replace it.
  if (!file.commit(false)) {
    fail(error, file.errorString());
    return {};
  }
  return path;
}

QString withReason(const QString &line, const QString &reason) {
  return reason.isEmpty() ? line : line + QStringLiteral(": ") + reason;
}

// The FNAME field of a gzip header (ISO 8859-1), empty when absent.
QString gzipStoredName(const QByteArray &head) {
  // Ten bytes is the fixed part of the header; the flags byte at index 3 can be read only after
  // this check.
  if (head.size() < 10 || !isGzipData(head)) {
    return {};
  }
  const quint8 flags = quint8(head[3]);
  qsizetype pos = 10;
  if (flags & 0x04) { // FEXTRA
    if (pos + 2 > head.size()) {
      return {};
    }
    // Skips the two-byte little-endian length and the extra field itself. With length bytes 04 00,
    // pos goes from 10 to 16. The result may lie past the end of head, which the next check
    // catches.
    pos += 2 + (quint8(head[pos]) | (quint8(head[pos + 1]) << 8));
  }
  if (!(flags & 0x08) || pos >= head.size()) {
    return {};
  }
  // A name whose terminating zero is not within head counts as absent, so the caller falls back to
  // the archive's file name.
  const qsizetype end = head.indexOf('\0', pos);
  return end < 0 ? QString() : QString::fromLatin1(head.mid(pos, end - pos));
}

NzbArchiveExtraction unzipNzbFiles(const QString &archivePath, const QString &targetDir,
                                   qint64 maxEntrySize) {
  NzbArchiveExtraction r;
  ArchivePtr a(archive_read_new());
  archive_read_support_format_zip(a.get());
  const QByteArray name = QFile::encodeName(archivePath);
  if (archive_read_open_filename(a.get(), name.constData(), 64 * 1024) != ARCHIVE_OK) {
    error(r, "[ZIP] Error extracting " + archivePath);
    r.ArchiveAborted = true;
    return r;
  }
  archive_entry *entry = nullptr;
  for (;;) {
    const int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) {
      break;
    }
    // A warning still leaves a usable entry, so only worse results end the loop. Files extracted
    // before that stay in the result.
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
      error(r, "[ZIP] Error extracting " + archivePath);
      r.ArchiveAborted = true;
      break;
    }
    if (archive_entry_filetype(entry) != AE_IFREG) {
      continue;
    }
    // libarchive returns null when the name cannot be given as UTF-8; the raw bytes are then read
    // in the local encoding.
    const char *utf8 = archive_entry_pathname_utf8(entry);
    const QString stored =
        utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(archive_entry_pathname(entry));
    const QString bare = ArchiveFiles::safeBareName(stored);
    // Entries that are not NZB files are passed over without a log line.
    if (bare.isEmpty() || !ArchiveFiles::matchesMask(bare, RARNZBMask.first())) {
      continue;
    }
    const QString shown = QDir(targetDir).filePath(bare);
    // Refused before writeEntry, so no file is started for it.
    if (archive_entry_is_encrypted(entry)) {
      error(r, "[ZIP] Error extracting " + shown + ": encrypted");
      continue;
    }
    QString reason;
    const QString path = writeEntry(
        targetDir, bare,
        [&](const ArchiveDataSink &sink) {
          return pumpEntry(a.get(), maxEntrySize, sink, &reason);
        },
        &reason);
    // One bad entry does not set ArchiveAborted: the loop goes on, and the next header call skips
    // whatever data of this entry was left unread.
    if (path.isEmpty()) {
      error(r, withReason("[ZIP] Error extracting " + shown, reason));
      continue;
    }
    detail(r, "[ZIP] " + path + " extracted.");
    r.ExtractedNZBFiles.append(path);
  }
  return r;
}

NzbArchiveExtraction ungzipNzbFile(const QString &archivePath, const QString &targetDir,
                                   qint64 maxEntrySize) {
  NzbArchiveExtraction r;
  QFile raw(archivePath);
  if (!raw.open(QIODevice::ReadOnly)) {
    error(r, withReason("[GZIP] Error extracting " + archivePath, raw.errorString()));
    r.ArchiveAborted = true;
    return r;
  }
  // Only the start of the file is read, as the stored name sits in the header.
  QString name = gzipStoredName(raw.read(64 * 1024));
  raw.close();
  // Without a stored name the archive's own name serves: "show.nzb.gz" becomes "show.nzb", which
  // passes the mask, while "show.gz" becomes "show" and is left out.
  if (name.isEmpty()) {
    name = QFileInfo(archivePath).fileName();
    if (name.endsWith(".gz", Qt::CaseInsensitive)) {
      name.chop(3);
    }
  }
  const QString bare = ArchiveFiles::safeBareName(name);
  if (bare.isEmpty() || !ArchiveFiles::matchesMask(bare, RARNZBMask.first())) {
    return r;
  }
  QString reason;
  const QString path = writeEntry(
      targetDir, bare,
      [&](const ArchiveDataSink &sink) {
        return readGzipData(archivePath, maxEntrySize, sink, &reason);
      },
      &reason);
  // Unlike in a ZIP, there is just this one entry, so its failure counts as the archive's failure.
  if (path.isEmpty()) {
    error(r, withReason("[GZIP] Error extracting " + QDir(targetDir).filePath(bare), reason));
    r.ArchiveAborted = true;
    return r;
  }
  detail(r, "[GZIP] " + path + " extracted.");
  r.ExtractedNZBFiles.append(path);
  return r;
}

NzbArchiveExtraction unrarNzbFiles(const QString &archivePath, const QString &targetDir,
                                   qint64 maxEntrySize) {
  // Indexed by the integer value of RarArchive::Operation, so the order has to follow that enum.
  // Each text starts with the bracket that closes the error code: code 12 gives "[12] Error while
  // ...".
  static const char *const operationText[] = {
      "] Error while loading unrar.dll",  "] Error while opening archive",
      "] Error while closing archive",    "] Error while listing files inside archive",
      "] Error while extracting archive", "] Error while testing archive"};
  NzbArchiveExtraction r;
  RarArchive rar;
  rar.ReadMultiVolumeToEnd = false;
  rar.AutoNextVolumeOnList = false;
  rar.ForceTestToEnd = true;
  rar.MaxEntrySize = maxEntrySize;
  // The callbacks capture r by reference and run during openAndList and extract below, so r must
  // outlive those calls.
  rar.events.onError = [&](int code, RarArchive::Operation op) {
    if (code == 0) {
      return;
    }
    r.ArchiveAborted = true;
    error(r, "[" + QString::number(code) + operationText[int(op)]);
    rar.abort();
  };
  // No other volume is offered: the name is cleared and false returned, and the run ends as
  // aborted.
  rar.events.onNextVolumeRequired = [&](const QString &volume, QString &newName) {
    newName.clear();
    rar.abort();
    r.ArchiveAborted = true;
    error(r, "[RAR] Error, file is missing: " + volume);
    return false;
  };
  rar.events.onPasswordRequired = [&](const QString &fileName, QString &password) {
    error(r, "[RAR] Passworded file: " + fileName);
    r.ArchiveAborted = true;
    rar.abort();
    password.clear();
    return false;
  };
  // An NZB of the same name already there stays: the new one gets a free name.
  rar.events.onReplace = [](const QString &, QString &newName) {
    newName.clear();
    return RarArchive::rrRename;
  };
  rar.events.onFileProcessed = [&](const QString &entry, const QString &out,
                                   RarArchive::Operation op, int result) {
    // Only a successful, named entry outside listing, in a run not yet aborted, counts as
    // extracted. Everything else falls through and ends the run.
    if (result == 0 && !entry.isEmpty() && op != RarArchive::roListFiles && !r.ArchiveAborted) {
      r.ExtractedNZBFiles.append(out);
      detail(r, "[RAR] " + out + " extracted.");
      return;
    }
    // Logged only if no other callback has already aborted the run, so one failure does not get a
    // second line here.
    if (result != 0 && !r.ArchiveAborted) {
      error(r, "[RAR] Error extracting " + entry);
    }
    r.ArchiveAborted = true;
    rar.abort();
  };
  // The flag is tested as well because a callback may have set it during listing.
  if (rar.openAndList(archivePath) && !r.ArchiveAborted) {
    rar.extract(targetDir, false, {}, RARNZBMask);
  }
  return r;
}

} // namespace

NzbArchiveKind nzbArchiveKind(const QString &path) {
  const QString lower = path.toLower();
  if (lower.endsWith(".zip")) {
    return NzbArchiveKind::Zip;
  }
  if (lower.endsWith(".gz")) {
    return NzbArchiveKind::GZip;
  }
  if (lower.endsWith(".rar")) {
    return NzbArchiveKind::Rar;
  }
  return NzbArchiveKind::None;
}

bool isGzipData(const QByteArray &head) {
  // The casts matter where char is signed: 0x8b would otherwise compare as a negative number and
  // never match.
  return head.size() >= 2 && quint8(head[0]) == 0x1f && quint8(head[1]) == 0x8b;
}

// Reads the file twice: first directly, for the magic bytes and the trailer, then through
// libarchive for the data. The checksum can be compared only after the sink has received
// everything, so a caller must not use the data until this returns true.
bool readGzipData(const QString &path, qint64 maxBytes, const ArchiveDataSink &sink,
                  QString *error) {
  QFile raw(path);
  if (!raw.open(QIODevice::ReadOnly)) {
    return fail(error, QStringLiteral("cannot open file: %1").arg(raw.errorString()));
  }
  if (!isGzipData(raw.read(2))) {
    return fail(error, QStringLiteral("not gzip data"));
  }
  // Header, the smallest deflate stream and the trailer.
  if (raw.size() < 20) {
    return fail(error, QStringLiteral("damaged gzip data (too short)"));
  }
  // The last eight bytes hold the CRC-32 and then the length. The size check above keeps the
  // offset from going negative.
  raw.seek(raw.size() - 8);
  const QByteArray trailer = raw.read(8);
  raw.close();
  ArchivePtr a(archive_read_new());
  archive_read_support_filter_gzip(a.get());
  // The raw format presents the inflated stream as a single entry, so one header call is enough
  // before reading.
  archive_read_support_format_raw(a.get());
  const QByteArray file = QFile::encodeName(path);
  archive_entry *entry = nullptr;
  if (archive_read_open_filename(a.get(), file.constData(), 64 * 1024) != ARCHIVE_OK ||
      archive_read_next_header(a.get(), &entry) != ARCHIVE_OK) {
    return fail(error, QStringLiteral("damaged gzip data (%1)")
                           .arg(QString::fromLocal8Bit(archive_error_string(a.get()))));
  }
  quint32 crc = 0;
  qint64 size = 0;
  QString reason;
  if (!pumpEntry(a.get(), maxBytes, sink, &reason, &crc, &size)) {
    return fail(error, reason);
  }
  // Reads four bytes, lowest first, whatever the machine's byte order: 78 56 34 12 gives
  // 0x12345678. Widening to quint32 before shifting keeps the top byte out of a signed int's sign
  // bit.
  const auto le32 = [&](int at) {
    return quint32(quint8(trailer[at])) | quint32(quint8(trailer[at + 1])) << 8 |
           quint32(quint8(trailer[at + 2])) << 16 | quint32(quint8(trailer[at + 3])) << 24;
  };
  // Size modulo 2^32, as the format keeps it.
  if (le32(0) != crc || le32(4) != quint32(size)) {
    return fail(error, QStringLiteral("damaged gzip data (checksum mismatch)"));
  }
  return true;
}

NzbArchiveExtraction extractNzbFiles(const QString &archive, const QString &targetDir,
                                     qint64 maxEntrySize) {
  switch (nzbArchiveKind(archive)) {
  case NzbArchiveKind::Zip:
    return unzipNzbFiles(archive, targetDir, maxEntrySize);
  case NzbArchiveKind::GZip:
    return ungzipNzbFile(archive, targetDir, maxEntrySize);
  case NzbArchiveKind::Rar:
    return unrarNzbFiles(archive, targetDir, maxEntrySize);
  case NzbArchiveKind::None:
    break;
  }
  // Reached for None: an empty result with no log line and ArchiveAborted false, so the caller
  // sees no error.
  return {};
}
