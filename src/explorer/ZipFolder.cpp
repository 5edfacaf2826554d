/*
 * Lists and copies the entries of ZIP files through libarchive. locate() splits a path into the
 * file on disk and the folder inside, read() builds the listing, and extract() opens the file
 * again and picks the chosen entries by path. Both walk the archive with nextHeader() and take
 * names from safePathOf(), so a path from a listing matches the same entry when copying. Errors
 * come back as text in the result, next to whatever was read or written before them.
 */
#include "explorer/ZipFolder.h"

#include "engine/archive/ArchiveFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStorageInfo>

#include <archive.h>
#include <archive_entry.h>
#include <limits>
#include <memory>
#include <vector>

namespace ZipFolder {
namespace {

// Frees the reader on every return path; libarchive's free also closes the file.
struct ArchiveDeleter {
  void operator()(archive *a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveDeleter>;

QString reasonOf(archive *a) {
  const char *text = archive_error_string(a);
  return text ? QString::fromLocal8Bit(text) : QStringLiteral("unreadable");
}

ArchivePtr openZip(const QString &zipPath, QString *error) {
  ArchivePtr a(archive_read_new());
  // The directory at the end of the file names what it holds: a file
  // without one (cut short, say) is damaged, never guessed at.
  archive_read_support_format_zip_seekable(a.get());
  const QByteArray name = QFile::encodeName(zipPath);
  if (archive_read_open_filename(a.get(), name.constData(), 64 * 1024) != ARCHIVE_OK) {
    *error = reasonOf(a.get());
    return {};
  }
  return a;
}

// The entry's name as stored, or empty when it climbs out of its folder.
QString safePathOf(archive_entry *entry) {
  const char *utf8 = archive_entry_pathname_utf8(entry);
  const char *raw = archive_entry_pathname(entry);
  // libarchive gives null when a name cannot be turned into UTF-8; the raw bytes are then read in
  // the local encoding.
  const QString stored = utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(raw ? raw : "");
  if (stored.isEmpty() || ArchiveFiles::leavesFolder(stored)) {
    return {};
  }
  return ArchiveFiles::safeRelativePath(stored);
}

// A warning still delivers a usable entry. At the end of the archive it returns false with the
// error untouched, so an empty error tells callers that the walk was complete.
bool nextHeader(archive *a, archive_entry **entry, QString *error) {
  const int rc = archive_read_next_header(a, entry);
  if (rc == ARCHIVE_OK || rc == ARCHIVE_WARN) {
    return true;
  }
  if (rc != ARCHIVE_EOF) {
    *error = reasonOf(a);
  }
  return false;
}

// Starts at the last byte, the highest one: the bytes 34 12 give 0x1234.
quint64 littleEndian(const QByteArray &bytes, qsizetype at, int size) {
  quint64 value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = (value << 8) | quint8(bytes.at(at + i));
  }
  return value;
}

// The number of entries the ZIP file's end-of-directory record names (the
// ZIP64 one when the short one is full); none when no record is found. It
// is read before the directory itself, which would be read whole first.
std::optional<quint64> declaredEntries(const QString &zipPath) {
  QFile file(zipPath);
  if (!file.open(QIODevice::ReadOnly)) {
    return std::nullopt;
  }
  constexpr qint64 Record = 22;
  constexpr qint64 Tail = Record + 0xFFFF; // the record and its longest comment
  const qint64 start = qMax<qint64>(0, file.size() - Tail);
  if (!file.seek(start)) {
    return std::nullopt;
  }
  const QByteArray tail = file.read(Tail);
  // The last match is taken, because the record stands at the end of the file and the same bytes
  // may occur earlier in the data.
  const qsizetype end = tail.lastIndexOf(QByteArray("PK\x05\x06", 4));
  if (end < 0 || tail.size() - end < Record) {
    return std::nullopt;
  }
  const quint64 entries = littleEndian(tail, end + 10, 2);
  // 0xFFFF is the most two bytes can hold and sends the reader to the ZIP64 record. Its locator is
  // 20 bytes long and must fit before the short record.
  if (entries != 0xFFFF || end < 20 || tail.mid(end - 20, 4) != QByteArray("PK\x06\x07", 4)) {
    return entries;
  }
  // The ZIP64 record, found through its locator just before the short one.
  QByteArray zip64;
  if (file.seek(qint64(littleEndian(tail, end - 20 + 8, 8)))) {
    zip64 = file.read(56);
  }
  // Without a proper ZIP64 record the short count, 0xFFFF, stands.
  if (zip64.size() < 56 || !zip64.startsWith(QByteArray("PK\x06\x06", 4))) {
    return entries;
  }
  return littleEndian(zip64, 32, 8);
}

bool isWanted(const QString &path, const QSet<QString> &files, const QStringList &folders) {
  if (files.contains(path)) {
    return true;
  }
  for (const QString &folder : folders) {
    // The slash keeps the folder "doc" from also taking "docs/a.txt".
    if (path == folder || path.startsWith(folder + QLatin1Char('/'))) {
      return true;
    }
  }
  return false;
}

// The path must lie below fromFolder; the extra 1 drops the slash, so "a/b/c.txt" from "a/b" gives
// "c.txt".
QString relativeTo(const QString &path, const QString &fromFolder) {
  return fromFolder.isEmpty() ? path : path.mid(fromFolder.size() + 1);
}

// Writes the data of the current entry to target, at most maxBytes.
bool writeData(archive *a, const QString &target, qint64 maxBytes, QString *error) {
  ArchiveFiles::PendingFile file(target);
  if (!file.open()) {
    *error = file.errorString();
    return false;
  }
  std::vector<char> buffer(256 * 1024);
  qint64 total = 0;
  for (;;) {
    const la_ssize_t n = archive_read_data(a, buffer.data(), buffer.size());
    if (n < 0) {
      *error = QStringLiteral("damaged data (%1)").arg(reasonOf(a));
      return false;
    }
    if (n == 0) {
      break;
    }
    total += n;
    // Checked before the block is written, so no more than maxBytes reach the file however much
    // the data unpacks to.
    if (total > maxBytes) {
      *error = QStringLiteral("holds more than its directory says (%1 bytes)").arg(maxBytes);
      return false;
    }
    if (!file.write(buffer.data(), n)) {
      *error = file.errorString();
      return false;
    }
  }
  // Reached just when the data ended without an error; the earlier returns leave the file
  // uncommitted.
  if (!file.commit(false)) {
    *error = file.errorString();
    return false;
  }
  return true;
}

} // namespace

bool isZipName(const QString &fileName) {
  return fileName.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
}

// Climbs from the full path to the first part that exists on disk. For "/d/a.zip/sub/file" that is
// "/d/a.zip", leaving "sub/file" as the inner path. The path should be absolute, since the climb
// yields absolute parents and the inner part is cut off by their length.
std::optional<Location> locate(const QString &path) {
  const QString clean = QDir::cleanPath(path);
  for (QString zip = clean;;) {
    const QFileInfo info(zip);
    if (info.exists()) {
      // An existing folder ends the search too, even one named like a ZIP file.
      if (!info.isFile() || !isZipName(info.fileName())) {
        return std::nullopt;
      }
      return Location{zip, zip == clean ? QString() : clean.mid(zip.size() + 1)};
    }
    const QString parent = info.absolutePath();
    // The root is its own parent, so the climb ends there.
    if (parent == zip) {
      return std::nullopt;
    }
    zip = parent;
  }
}

Listing read(const QString &zipPath, int maxEntries) {
  Listing listing;
  const QString tooMany = QStringLiteral("more than %1 entries").arg(maxEntries);
  // No record counts as 0 here, which leaves it to openZip() and the walk to report what is wrong.
  if (declaredEntries(zipPath).value_or(0) > quint64(maxEntries)) {
    listing.Error = tooMany;
    return listing;
  }
  ArchivePtr a = openZip(zipPath, &listing.Error);
  if (!a) {
    return listing;
  }
  QSet<QString> seen;
  QSet<QString> folders;
  archive_entry *entry = nullptr;
  while (nextHeader(a.get(), &entry, &listing.Error)) {
    // Counted again while walking, because the declared number need not agree with the entries
    // found.
    if (listing.Entries.size() >= maxEntries) {
      listing.Error = tooMany;
      break;
    }
    const QString path = safePathOf(entry);
    const mode_t type = archive_entry_filetype(entry);
    // The first entry of a name wins; later ones are counted as refused.
    if (path.isEmpty() || seen.contains(path) ||
        (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)) {
      ++listing.Refused;
      continue;
    }
    // The folders a name lies in, also those without an entry of their own.
    for (qsizetype slash = path.indexOf('/'); slash > 0; slash = path.indexOf('/', slash + 1)) {
      // "a/b/c.txt" adds "a" and "a/b".
      folders.insert(path.left(slash));
    }
    seen.insert(path);
    Entry e;
    e.Path = path;
    e.Folder = type == AE_IFDIR;
    e.Link = type == AE_IFLNK;
    e.Size = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
    e.Mode = quint32(archive_entry_perm(entry));
    e.Encrypted = archive_entry_is_encrypted(entry);
    if (archive_entry_mtime_is_set(entry)) {
      e.Modified = QDateTime::fromSecsSinceEpoch(archive_entry_mtime(entry));
    }
    listing.Entries.append(e);
  }
  // Waits until the walk is over, as a folder's own entry may come after the files in it. The set
  // has no fixed order, so neither have the entries added here.
  for (const QString &folder : folders) {
    if (!seen.contains(folder)) {
      Entry e;
      e.Path = folder;
      e.Folder = true;
      listing.Entries.append(e);
    }
  }
  return listing;
}

// Files are matched by exact path, folders with everything below them. Kind and encryption are
// read from the archive again, not taken from the entries passed in. The first error stops the
// copying; what was written before it stays on disk and in Written.
Extraction extract(const QString &zipPath, const QList<Entry> &entries, const QString &fromFolder,
                   const QString &destination) {
  Extraction result;
  QSet<QString> files;
  QStringList folders;
  for (const Entry &e : entries) {
    if (e.Folder) {
      folders << e.Path;
    } else {
      files.insert(e.Path);
    }
  }
  ArchivePtr a = openZip(zipPath, &result.Error);
  if (!a) {
    return result;
  }
  const QDir target(destination);
  QStorageInfo disk(destination);
  QSet<QString> seen;
  archive_entry *entry = nullptr;
  while (nextHeader(a.get(), &entry, &result.Error)) {
    const QString path = safePathOf(entry);
    if (path.isEmpty() || seen.contains(path) || !isWanted(path, files, folders)) {
      continue;
    }
    seen.insert(path);
    const QString relative = relativeTo(path, fromFolder);
    const QString out = target.filePath(relative);
    const mode_t type = archive_entry_filetype(entry);
    if (!ArchiveFiles::liesInside(destination, out) || type == AE_IFLNK ||
        archive_entry_is_encrypted(entry) || (type != AE_IFREG && type != AE_IFDIR)) {
      result.Refused << relative;
      continue;
    }
    if (type == AE_IFDIR) {
      // A folder that is already there is used as it is and appears in neither Written nor Kept.
      if (!QFileInfo(out).isDir()) {
        if (!QDir().mkpath(out)) {
          result.Error = QStringLiteral("%1 cannot be made").arg(relative);
          break;
        }
        result.Written << out;
      }
      continue;
    }
    // The second test catches a link whose target is gone, which exists() does not report.
    if (QFileInfo::exists(out) || QFileInfo(out).isSymLink()) {
      result.Kept << relative;
      continue;
    }
    const qint64 room = disk.isValid() ? disk.bytesAvailable() : -1;
    // An entry without a stored size may fill the free room, or grow without limit when the room
    // is unknown (-1).
    const qint64 size = archive_entry_size_is_set(entry)
                            ? archive_entry_size(entry)
                            : (room >= 0 ? room : std::numeric_limits<qint64>::max());
    // Looks at one entry at a time, so earlier ones may already be written when the room runs out.
    if (room >= 0 && size > room) {
      result.Error =
          QStringLiteral("no room for %1 (%2 bytes, %3 free)").arg(relative).arg(size).arg(room);
      break;
    }
    QString reason;
    // The size is also the ceiling for writeData(). Parent folders made here are not listed in
    // Written.
    if (!QDir().mkpath(QFileInfo(out).absolutePath()) ||
        !writeData(a.get(), out, qMax<qint64>(0, size), &reason)) {
      // The reason is still empty when the parent folder could not be made, as writeData() was not
      // called then.
      result.Error = QStringLiteral("%1: %2").arg(
          relative, reason.isEmpty() ? QStringLiteral("cannot be made") : reason);
      break;
    }
    // QStorageInfo keeps the numbers of its last refresh, so without this the next entry would be
    // measured against the old free space.
    disk.refresh();
    result.Written << out;
  }
  return result;
}

} // namespace ZipFolder
