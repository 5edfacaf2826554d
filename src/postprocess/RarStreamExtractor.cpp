/*
 * Feeds a chain of RAR volumes to libarchive as one byte stream and writes the entries it yields
 * to disk. Two views of the set run side by side: openVolume scans each volume's headers into
 * Reader::entries, while libarchive delivers the data, and a running index pairs the two. The read
 * callback opens the next volume in the middle of a libarchive call, so entries can grow or change
 * while a file is being written. Errors gather in m_error, and Reader::stopped tells a wait that
 * was given up from a real failure.
 */
#include "postprocess/RarStreamExtractor.h"

#include "engine/archive/ArchiveFiles.h"
#include "engine/archive/RarHeaderScan.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <vector>
#include <zlib.h>

namespace {

constexpr qint64 ReadBlock = 1024 * 1024;

struct ArchiveDeleter {
  void operator()(archive *a) const { archive_read_free(a); }
};

// One file of the set as the headers of all volumes read so far describe it.
struct ChainEntry {
  QString name;
  qint64 unpackedSize = 0;
  quint32 crc32 = 0;
  bool hasCrc = false;
  bool directory = false;
};

} // namespace

bool RarStreamExtractor::volumeComplete(const QString &path) {
  if (!QFileInfo(path).isFile()) {
    return false;
  }
  // Being on the disk is not enough: the scan must succeed and must not report a truncated file.
  const RarHeaderScan scan = scanRarHeaders({path});
  return scan.ok && !scan.truncated;
}

// Serves the volumes to libarchive as one stream, waiting at each volume's end.
struct RarStreamExtractor::Reader {
  RarStreamExtractor *owner = nullptr;
  QFile file;
  // Path of the volume being read, from which the name of the next one is derived.
  QString chainName;
  bool newNumbering = false;
  bool moreVolumes = false;
  bool chainOpen = false; // the last header continues in the next volume
  bool stopped = false;
  // Lent to libarchive by pointer, so its content must stay until the next read call; it is
  // allocated once and reused for all volumes.
  std::vector<char> buffer = std::vector<char>(ReadBlock);
  QList<ChainEntry> entries;

  bool openVolume(const QString &path) {
    const RarHeaderScan scan = scanRarHeaders({path});
    if (!scan.ok || scan.headersEncrypted) {
      owner->m_error = QStringLiteral("%1 is not a readable RAR volume").arg(path);
      return false;
    }
    // The volume list is empty just for the first volume, so the naming scheme is fixed once for
    // the whole set.
    if (owner->m_volumes.isEmpty()) {
      newNumbering = scan.format == 5 || scan.newNumbering;
    }
    moreVolumes = scan.moreVolumes;
    for (const RarHeaderEntry &part : scan.entries) {
      // A continued part adds no entry but overwrites the CRC of the one it continues. A file
      // spread over three volumes thus has one entry, holding the size from its first header and
      // the CRC from its third.
      if (part.splitBefore && chainOpen && !entries.isEmpty()) {
        entries.last().crc32 = part.crc32;
        chainOpen = part.splitAfter;
        continue;
      }
      entries.append({part.name, part.unpackedSize, part.crc32, part.hasCrc, part.directory});
      chainOpen = part.splitAfter;
    }
    // QFile must be closed before it is given another name. The old volume stays open until the
    // headers of the new one have been accepted.
    file.close();
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
      owner->m_error = file.errorString();
      return false;
    }
    chainName = path;
    owner->m_volumes << path;
    return true;
  }

  la_ssize_t read(const void **out) {
    // Loops because a volume that has just been opened still has to be read. The result is the
    // byte count, 0 at the end of the set or -1 after an error.
    for (;;) {
      const qint64 n = file.read(buffer.data(), qint64(buffer.size()));
      if (n > 0) {
        *out = buffer.data();
        return la_ssize_t(n);
      }
      if (n < 0) {
        owner->m_error = file.errorString();
        return -1;
      }
      if (!moreVolumes) {
        return 0;
      }
      const QString next = nextRarVolumeName(chainName, newNumbering);
      if (next.isEmpty()) {
        owner->m_error = QStringLiteral("no volume name follows %1").arg(chainName);
        return -1;
      }
      // Without a handler the wait counts as refused. The stopped flag lets extract report Stopped
      // instead of Failed.
      if (!owner->events.waitForVolume || !owner->events.waitForVolume(next)) {
        stopped = true;
        owner->m_error = QStringLiteral("volume missing: %1").arg(next);
        return -1;
      }
      if (!openVolume(next)) {
        return -1;
      }
      if (owner->events.onVolumeChanged) {
        owner->events.onVolumeChanged(next);
      }
    }
  }

  static la_ssize_t readCallback(archive *, void *data, const void **out) {
    return static_cast<Reader *>(data)->read(out);
  }
};

RarStreamExtractor::Result RarStreamExtractor::extract(const QString &firstVolume,
                                                       const QString &destDir) {
  // Clearing the volume list also makes openVolume treat the next volume as the first of a set.
  m_error.clear();
  m_existing.clear();
  m_volumes.clear();
  if (!QDir().mkpath(destDir)) {
    m_error = QStringLiteral("cannot create %1").arg(destDir);
    return Result::Failed;
  }
  // Resolved after mkpath, because the canonical path of a folder that does not exist is empty.
  const QString dest = QFileInfo(destDir).canonicalFilePath();
  Reader reader;
  reader.owner = this;
  // Must come before libarchive is opened, since its callback reads from the file opened here.
  if (!reader.openVolume(firstVolume)) {
    return Result::Failed;
  }
  std::unique_ptr<archive, ArchiveDeleter> a;
  // Also called again in mid-set: reset frees the old archive, but the Reader lives on, so the new
  // archive continues from the Reader's current file position and entry list.
  auto open = [&] {
    a.reset(archive_read_new());
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    return archive_read_open(a.get(), &reader, nullptr, &Reader::readCallback, nullptr) ==
           ARCHIVE_OK;
  };
  if (!open()) {
    m_error = QString::fromUtf8(archive_error_string(a.get()));
    return reader.stopped ? Result::Stopped : Result::Failed;
  }
  auto stopNow = [&] { return events.stopRequested && events.stopRequested(); };
  // The index keeps counting when the archive is reopened, because reader.entries covers the whole
  // set.
  for (int index = 0;; ++index) {
    archive_entry *entry = nullptr;
    int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF && reader.moreVolumes) {
      // libarchive ends at a volume's end block when no file runs on into the
      // next volume: a new reader takes the stream from the next volume on.
      if (!open()) {
        m_error = QString::fromUtf8(archive_error_string(a.get()));
        return reader.stopped || stopNow() ? Result::Stopped : Result::Failed;
      }
      rc = archive_read_next_header(a.get(), &entry);
    }
    if (rc == ARCHIVE_EOF) {
      break;
    }
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
      m_error = QString::fromUtf8(archive_error_string(a.get()));
      return reader.stopped || stopNow() ? Result::Stopped : Result::Failed;
    }
    // Guards the look-up below when libarchive yields more entries than the header scans found.
    if (index >= reader.entries.size()) {
      m_error = QStringLiteral("the headers and the data do not agree");
      return Result::Failed;
    }
    // A copy, not a reference: reading this entry's data may open another volume, and appending
    // its entries can move the list's storage.
    const ChainEntry header = reader.entries[index];
    const QString rel = ArchiveFiles::safeRelativePath(header.name);
    const QString target = dest + '/' + rel;
    // A directory entry creates itself, a file entry its parent folder. liesInside is asked last,
    // when those folders exist on the disk.
    if (rel.isEmpty() ||
        !QDir().mkpath(header.directory ? target : QFileInfo(target).absolutePath()) ||
        !ArchiveFiles::liesInside(dest, target)) {
      m_error = QStringLiteral("cannot create %1").arg(target);
      return Result::Failed;
    }
    if (header.directory) {
      continue;
    }
    // The link test is needed as well, because exists() follows links and reports a dangling one
    // as missing.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
      m_existing = target;
      return Result::Exists;
    }
    QFile out(target);
    // NewOnly fails if the file has appeared since the check above. Unbuffered passes each write
    // straight to the system, so that another reader of the file sees it.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
      m_error = out.errorString();
      return Result::Failed;
    }
    if (events.onFileStarted) {
      events.onFileStarted(header.name, target);
    }
    qint64 written = 0;
    // Called with a null buffer, zlib returns the starting value of the checksum.
    uLong crc = crc32(0, nullptr, 0);
    // Block by block as libarchive has them: the data of one volume is
    // written before the next volume is waited for.
    for (;;) {
      if (stopNow()) {
        return Result::Stopped;
      }
      const void *data = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      const int r = archive_read_data_block(a.get(), &data, &size, &offset);
      if (r == ARCHIVE_EOF) {
        break;
      }
      if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
        m_error = reader.stopped ? QStringLiteral("stopped")
                                 : QString::fromUtf8(archive_error_string(a.get()));
        return reader.stopped || stopNow() ? Result::Stopped : Result::Failed;
      }
      // Blocks must follow without gaps from zero: after 1000 bytes the next offset has to be
      // 1000.
      if (offset != written) {
        m_error = QStringLiteral("%1: data out of order").arg(header.name);
        return Result::Failed;
      }
      written += qint64(size);
      // Surplus data is not written, and the size check below then reports it. With 100 bytes
      // announced and blocks of 60 and 50, the count becomes 110 and the second block is dropped.
      if (written > header.unpackedSize) {
        break;
      }
      crc = crc32(crc, static_cast<const Bytef *>(data), uInt(size));
      if (out.write(static_cast<const char *>(data), qint64(size)) != qint64(size)) {
        m_error = out.errorString();
        return Result::Failed;
      }
    }
    // The header of the file's last part holds the CRC of the whole file.
    const ChainEntry &final = reader.entries[index];
    // The entry is looked up afresh because the copy taken before the data may hold the CRC of an
    // earlier part. An entry without a CRC is checked by size alone.
    if (written != final.unpackedSize || (final.hasCrc && quint32(crc) != final.crc32)) {
      m_error = QStringLiteral("%1: %2").arg(header.name, written != final.unpackedSize
                                                              ? QStringLiteral("wrong size")
                                                              : QStringLiteral("CRC mismatch"));
      return Result::Failed;
    }
  }
  return Result::Extracted;
}
