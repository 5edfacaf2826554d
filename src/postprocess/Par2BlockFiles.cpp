/*
 * Recognises numbered pieces of a file by name and fills a joined file block by block.
 * CreateJoinTarget must come first, since WriteBlockToTarget opens without O_CREAT and demands the
 * full length. Each write opens the file anew and goes to its own offset, so blocks can come in
 * any order.
 */
#include "postprocess/Par2BlockFiles.h"

#include "postprocess/Par2Names.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString &Path) {
  return QFile::encodeName(Path);
}

} // namespace

bool IsSplitPiece(const QString &FilePath, const QString &Name) {
  const QString a = Par2BaseName(FilePath).toLower();
  const QString n = Name.toLower();
  if (a == n || a.size() < 4) {
    return false;
  }
  const QString ext = a.right(4);
  if (ext[0] != QLatin1Char('.')) {
    return false;
  }
  for (int i = 1; i < 4; ++i) {
    if (ext[i] < QLatin1Char('0') || ext[i] > QLatin1Char('9')) {
      return false;
    }
  }
  // A point and three digits, and no more: ".0001" leaves ".0" in front.
  return a.left(a.size() - 4) == n;
}

bool CreateJoinTarget(const QString &Path, qint64 Length) {
  if (Path.isEmpty() || Length < 0) {
    return false;
  }
  const int fd = ::open(native(Path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    struct stat st {};
    // A target made earlier passes here, so a second call with the same length succeeds and keeps
    // the blocks already written.
    return errno == EEXIST && ::stat(native(Path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_size == Length;
  }
  const bool ok = ::ftruncate(fd, off_t(Length)) == 0;
  ::close(fd);
  if (!ok) {
    ::unlink(native(Path).constData());
  }
  return ok;
}

bool WriteBlockToTarget(const QString &Path, int BlockIndex, int BlockCount, const char *Data,
                        qint64 SliceSize, qint64 Length) {
  if (Path.isEmpty() || BlockIndex < 0 || BlockIndex >= BlockCount || SliceSize <= 0) {
    return false;
  }
  const int fd = ::open(native(Path).constData(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == Length;
  const qint64 offset = qint64(BlockIndex) * SliceSize;
  // With Length 2500, SliceSize 1000 and BlockCount 3, block 2 starts at 2000 and gets 500 bytes.
  // A BlockCount of 4 would give its last block -500, which the next line refuses.
  qint64 count = BlockIndex + 1 == BlockCount ? Length - offset : SliceSize;
  ok = ok && count >= 0 && offset + count <= Length;
  qint64 done = 0;
  while (ok && done < count) {
    // pwrite may take only part of the bytes; the loop goes on from there.
    const ssize_t n = ::pwrite(fd, Data + done, size_t(count - done), off_t(offset + done));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    ok = n > 0;
    done += n > 0 ? n : 0;
  }
  // close stands first in the test so that the descriptor is released even after a failed write.
  ok = ::close(fd) == 0 && ok;
  return ok;
}
