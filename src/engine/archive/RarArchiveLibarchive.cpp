// The RarArchive reading through libarchive, when RARLAB's unrar is not
// there: stored entries read from their volumes directly, links kept only
// inside the destination, the rest unpacked by libarchive.
#include "engine/archive/ArchiveFiles.h"
#include "engine/archive/RarArchive.h"
#include "engine/archive/RarStoredReader.h"

#include <QDir>
#include <QFile>

#include <archive.h>
#include <archive_entry.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// Takes entries out of a RAR set one pick at a time, by the route each kind needs: a folder is
// made, a stored entry is copied from its byte ranges in the volumes, a link is recreated, and
// other data is pulled through a libarchive reader. That reader moves forward only, so the
// extraction loop keeps the index of the next header beside it and opens a fresh reader when a
// pick lies behind. Each route returns a result code, and reportEntry's answer to that code tells
// the loop whether to go on.
struct ArchiveDeleter {
  void operator()(archive *a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

// Opens the volumes as one continuous archive, or returns null. All of storage is filled before
// any pointer into it is taken, so the name pointers stay valid for the open call.
ArchivePtr openLibarchive(const QStringList &volumes, std::vector<QByteArray> &storage) {
  ArchivePtr a(archive_read_new());
  archive_read_support_format_rar(a.get());
  archive_read_support_format_rar5(a.get());
  storage.clear();
  for (const QString &v : volumes) {
    storage.push_back(QFile::encodeName(v));
  }
  std::vector<const char *> names;
  for (const QByteArray &s : storage) {
    names.push_back(s.constData());
  }
  // libarchive finds the end of the name list by this null pointer.
  names.push_back(nullptr);
  if (archive_read_open_filenames(a.get(), names.data(), 64 * 1024) != ARCHIVE_OK) {
    return nullptr;
  }
  return a;
}

} // namespace

// The index must be valid for m_files, but m_layouts may be shorter, so its size is tested before
// it is read. Encrypted entries are left out because their raw bytes are not yet the file's
// content.
bool RarArchive::storedReadable(int index) const {
  const FileItem &item = m_files[index];
  return index < m_layouts.size() && m_layouts[index].usable && item.complete && !item.directory &&
         !item.encrypted;
}

// Expects storedReadable(index) to hold, since the layout is read here without a check. Both size
// tests come before openTarget, so a refused entry leaves the destination untouched.
int RarArchive::writeStoredEntry(int index, const QString &destDir, bool withFolders,
                                 Progress &progress, QString &outPath) {
  QList<RarStoredReader::Span> spans;
  for (const StoredPart &part : m_layouts[index].parts) {
    spans.append({m_volumes[part.volume], part.offset, part.length});
  }
  RarStoredReader reader(spans);
  const FileItem &item = m_files[index];
  // A negative MaxEntrySize turns the limit off.
  if (MaxEntrySize >= 0 && reader.totalLength() > MaxEntrySize) {
    m_lastError = QStringLiteral("%1 is larger than %2 bytes").arg(item.name).arg(MaxEntrySize);
    return ErrTooLarge;
  }
  // Stored data is as long as the file itself: parts of 600 and 300 bytes against an unpackedSize
  // of 1000 add up to 900 and are refused.
  if (reader.totalLength() != item.unpackedSize) {
    m_lastError = QStringLiteral("%1: wrong size").arg(item.name);
    return ErrBadData;
  }
  bool replace = false;
  std::unique_ptr<ArchiveFiles::PendingFile> file;
  const int opened = openTarget(item, destDir, withFolders, outPath, replace, file);
  if (opened != Success) {
    return opened;
  }
  quint32 crc = 0;
  // The callback reports bytes done within this entry, so the total is set from a fixed base
  // rather than added to: with 5000 before and 200 done it becomes 5200, however often it is
  // called.
  const qint64 before = progress.done;
  const qint64 written = reader.copyTo(file->handle(), crc, [&](qint64 done) {
    progress.done = before + done;
    if (events.onProgress) {
      events.onProgress(progress.total, progress.done, item.unpackedSize, done);
    }
    return !m_aborted;
  });
  if (written < 0) {
    m_lastError = reader.errorString();
    // A stop is tested first, so that an aborted copy is not reported as a write error or as bad
    // data.
    if (m_aborted || reader.failure() == RarStoredReader::Failure::Stopped) {
      return ErrUnknown;
    }
    return reader.failure() == RarStoredReader::Failure::Write ? ErrWrite : ErrBadData;
  }
  return finishEntry(item, *file, written, crc, replace);
}

// The link texts read by libarchive win; the listing's linkTarget fills in where they are empty.
// When both kinds are set, the hard link branch is taken.
int RarArchive::writeLinkEntry(const FileItem &item, QString symlink, QString hardlink,
                               const QString &destDir, bool withFolders, QString &outPath) {
  if (symlink.isEmpty() && item.symlink) {
    symlink = item.linkTarget;
  }
  if (hardlink.isEmpty() && item.hardlink) {
    hardlink = item.linkTarget;
  }
  bool replace = false;
  const int resolved = resolveTarget(item, destDir, withFolders, outPath, replace);
  if (resolved != Success) {
    return resolved;
  }
  // Neither QFile::copy nor symlink() overwrites an existing file, so one that is to be replaced
  // has to go first.
  if (replace) {
    QFile::remove(outPath);
  }
  if (!hardlink.isEmpty()) {
    // A second name of a file extracted before it: a copy of it.
    const QString rel = ArchiveFiles::safeRelativePath(hardlink);
    const QString source = destDir + '/' + rel;
    // The copy stands last in the chain, so it runs only after the path checks have passed. Its
    // own failure, such as a source that was not extracted, ends in the same result.
    if (rel.isEmpty() || ArchiveFiles::leavesFolder(hardlink) ||
        !ArchiveFiles::liesInside(destDir, source) || !QFile::copy(source, outPath)) {
      m_lastError =
          QStringLiteral("%1: a link to %2, which is not there: skipped").arg(item.name, hardlink);
      return ErrUnsafeEntry;
    }
    return Success;
  }
  if (!ArchiveFiles::linkStaysInside(destDir, outPath, symlink)) {
    m_lastError =
        QStringLiteral("%1: a link to %2, outside the folder: skipped").arg(item.name, symlink);
    // No link was made, so no path is left for the caller to report.
    outPath.clear();
    return ErrUnsafeEntry;
  }
  // The target is written as the archive gives it, not resolved to a full path.
  if (::symlink(QFile::encodeName(symlink).constData(), QFile::encodeName(outPath).constData()) !=
      0) {
    m_lastError = QStringLiteral("cannot create the link %1").arg(outPath);
    return ErrCreate;
  }
  return Success;
}

bool RarArchive::extractWithLibarchive(const QString &destDir, bool withFolders,
                                       const QList<int> &picks, Progress &progress) {
  // Stored entries are copied straight from the volumes; libarchive reads the
  // others, opened when the first of them comes.
  std::vector<QByteArray> storage;
  std::vector<char> buffer(kChunk);
  ArchivePtr a;
  int index = 0; // libarchive's entries follow our file headers one to one
  // Replaces the reader and sets index back to the first entry. A caller that starts at a later
  // volume must put its own index back afterwards. A failure is reported here, so callers just
  // return false.
  const auto reopen = [&](const QStringList &volumes) {
    a = openLibarchive(volumes, storage);
    index = 0;
    if (!a) {
      fail(ErrOpen, roExtract, QStringLiteral("cannot open %1").arg(volumes.first()));
    }
    return bool(a);
  };
  bool ok = true;
  for (int pick : picks) {
    if (m_aborted) {
      return false;
    }
    if (!m_files[pick].complete) {
      const int before = m_volumes.size();
      if (!handleIncomplete(m_files[pick])) {
        return false;
      }
      if (m_volumes.size() != before && a && !reopen(m_volumes)) {
        return false; // new volumes: read the set again from the start up to this entry
      }
    }
    const FileItem item = m_files[pick];
    reachVolume(item.firstVolume);
    if (item.directory) {
      if (withFolders) {
        const QString rel = ArchiveFiles::safeRelativePath(item.name);
        const QString path = destDir + '/' + rel;
        if (!rel.isEmpty() && ArchiveFiles::liesInside(destDir, path)) {
          QDir().mkpath(path);
        }
      }
      // Folders skip reportEntry, and without withFolders nothing is made for them.
      continue;
    }
    QString outPath;
    int result = Success;
    const bool direct = storedReadable(pick);
    if (direct) {
      result = writeStoredEntry(pick, destDir, withFolders, progress, outPath);
    } else {
      if (!a && !reopen(m_volumes)) {
        return false;
      }
      archive_entry *entry = nullptr;
      // index counts the headers already read. After pick 4 it is 5: pick 7 then reads headers 5,
      // 6 and 7, while pick 2 is already behind and needs a reader from the start.
      if (index > pick && !reopen(m_volumes)) {
        return false;
      }
      while (index <= pick) {
        int rc = archive_read_next_header(a.get(), &entry);
        if (rc == ARCHIVE_EOF && m_files[index].firstVolume > 0) {
          // libarchive ends a set at a volume's end block when no file runs on
          // into the next volume: go on with a reader from the next file's volume.
          const int at = index;
          // If file 6 starts in volume 2, the new reader gets the volumes from position 2 on, and
          // its first header is counted as file 6 again, since reopen has set index to 0.
          if (!reopen(m_volumes.mid(m_files[at].firstVolume))) {
            return false;
          }
          index = at;
          rc = archive_read_next_header(a.get(), &entry);
        }
        // A warning still leaves a usable header. Anything else ends the whole run, because the
        // entries after it can no longer be matched to m_files.
        if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
          m_lastError = QString::fromUtf8(archive_error_string(a.get()));
          if (events.onFileProcessed) {
            events.onFileProcessed(item.name, QString(), roExtract, ErrBadArchive);
          }
          return false;
        }
        ++index;
      }
      const char *symlink = archive_entry_symlink(entry);
      const char *hardlink = archive_entry_hardlink(entry);
      // One sign of a link is enough, from the listing or from libarchive, so that a link is not
      // written out as a plain file.
      if (item.symlink || item.hardlink || symlink || hardlink) {
        result = writeLinkEntry(item, QString::fromUtf8(symlink ? symlink : ""),
                                QString::fromUtf8(hardlink ? hardlink : ""), destDir, withFolders,
                                outPath);
      } else
        result = writeEntry(
            item, destDir, withFolders,
            [&](const char *&data) -> qint64 {
              // Gives the next block, 0 at the end of the entry or a negative value on failure.
              // The block lies in the shared buffer and is overwritten by the next call.
              const la_ssize_t n = archive_read_data(a.get(), buffer.data(), buffer.size());
              if (n < 0) {
                m_lastError = QString::fromUtf8(archive_error_string(a.get()));
              }
              data = buffer.data();
              return n;
            },
            progress, outPath);
    }
    // ok is passed along here and tested at the end, so a failed entry can make the whole run
    // return false even when the loop goes on after it.
    if (!reportEntry(item, outPath, result, ok)) {
      return false;
    }
    // The reader may stand inside a failed entry's data: go on from a fresh one.
    if (result > Success && !direct && !reopen(m_volumes)) {
      return false;
    }
  }
  return ok && !m_aborted;
}
