/*
 * Answers each question by asking the file system afresh, with no state kept between calls. The
 * signature tests share one helper that reads the first bytes, while the lock test and the text
 * search open the file themselves. A size of 0 can mean an empty file or a missing one.
 */
#include "foundation/FileProbes.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// A file shorter than count yields fewer bytes, so the signature comparisons below fail.
QByteArray firstBytes(const QString &fileName, int count) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    return {};
  }
  return file.read(count);
}

} // namespace

bool FileExistsEx(const QString &FileName) {
  const QFileInfo info(FileName);
  return info.exists() && !info.isDir();
}

qint64 FindFileSize(const QString &FileName) {
  const QFileInfo info(FileName);
  return info.exists() ? info.size() : 0;
}

bool IsFileInUse(const QString &FileName) {
  if (!FileExistsEx(FileName)) {
    return false;
  }
  const QByteArray name = QFile::encodeName(FileName);
  int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
  if (fd < 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) {
    fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC); // flock needs no write access
  }
  if (fd < 0) {
    return true;
  }
  // LOCK_NB makes flock fail at once instead of waiting for the holder; a lock gained here goes
  // with the close below.
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return locked;
}

bool IsSameFile(const QString &A, const QString &B) {
  struct stat a {
  }, b{};
  // stat follows links. If either path is missing the answer is false, even for two equal paths.
  return ::stat(QFile::encodeName(A).constData(), &a) == 0 &&
         ::stat(QFile::encodeName(B).constData(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

bool IsZipFile(const QString &FileName) {
  return firstBytes(FileName, 4) == QByteArray("PK\x03\x04", 4);
}

bool Is7zFile(const QString &FileName) {
  return firstBytes(FileName, 6) == QByteArray("7z\xBC\xAF\x27\x1C", 6);
}

bool IsRarFile(const QString &FileName) {
  return firstBytes(FileName, 4) == "Rar!";
}

qint64 PosInFile(const QString &FileName, const QByteArray &Text, bool CaseSensitive) {
  if (FileName.isEmpty() || Text.isEmpty()) {
    return 0;
  }
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly)) {
    return 0;
  }
  const QByteArray needle = CaseSensitive ? Text : Text.toUpper();
  constexpr qint64 blockSize = 64 * 1024;
  // A match cut by a block border must not be lost, so the last needle.size() - 1 bytes are
  // carried over. For a 4-byte needle 3 bytes stay and windowStart becomes 65533; a match at index
  // 1 of the next window gives 65533 + 1 + 1 = 65535.
  const qint64 overlap = needle.size() - 1;
  QByteArray window;
  qint64 windowStart = 0; // file offset of window[0]
  for (;;) {
    const QByteArray block = file.read(blockSize);
    if (block.isEmpty()) {
      return 0;
    }
    window += CaseSensitive ? block : block.toUpper();
    const qsizetype at = window.indexOf(needle);
    if (at >= 0) {
      return windowStart + at + 1;
    }
    const qsizetype keep = std::min<qsizetype>(overlap, window.size());
    windowStart += window.size() - keep;
    window = window.right(keep);
  }
}

qint64 DriveFreeSpace(const QString &Path, int UnitMode) {
  struct statvfs info {};
  if (::statvfs(QFile::encodeName(Path).constData(), &info) != 0) {
    return 0;
  }
  // f_bavail counts blocks of f_frsize bytes. The divisions below drop the remainder: 1,999,999
  // bytes in mode 2 give 1.
  const qint64 bytes = qint64(info.f_bavail) * qint64(info.f_frsize);
  switch (UnitMode) {
  case 1:
    return bytes / 1000;
  case 2:
    return bytes / 1000000;
  case 3:
    return bytes / 1000000000;
  default:
    return bytes;
  }
}
