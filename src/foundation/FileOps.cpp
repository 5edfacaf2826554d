/*
 * Renames and replaces files so that a failure does not leave a half-written file under the final
 * name. renameNoReplace asks the kernel to refuse an existing target and falls back to a hard
 * link. replaceFileContents and replaceScratchFile both write a temporary file and rename it into
 * place; the first also syncs the file and its folder, the second skips that for speed.
 */
#include "foundation/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
// For system headers that do not define the flag.
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace {

void setError(QString *error, const QString &text) {
  if (error) {
    *error = text;
  }
}

QString errnoText(int code) {
  return QString::fromLocal8Bit(std::strerror(code));
}

int renameat2NoReplace(const QByteArray &from, const QByteArray &to) {
#ifdef SYS_renameat2
  return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from.constData(), AT_FDCWD,
                                    to.constData(), RENAME_NOREPLACE));
#else
  // Reports the call as unsupported, which sends renameNoReplace to its hard-link way.
  errno = ENOSYS;
  return -1;
#endif
}

bool fsyncFolderOf(const QString &path) {
  const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  // Syncing the folder is what makes a rename in it last through a power failure.
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

} // namespace

bool renameNoReplace(const QString &from, const QString &to, QString *error) {
  const QByteArray src = QFile::encodeName(from);
  const QByteArray dst = QFile::encodeName(to);
  if (renameat2NoReplace(src, dst) == 0) {
    return true;
  }
  // Saved at once, before another call can change errno. Only "not supported" answers go on to the
  // fallback; an existing target, for example, ends here as an error.
  const int code = errno;
  if (code != ENOSYS && code != EINVAL) {
    setError(error, errnoText(code));
    return false;
  }
  // The file system cannot rename without replacing: a hard link fails when
  // the target exists, which gives the same guarantee.
  if (::link(src.constData(), dst.constData()) != 0) {
    setError(error, errnoText(errno));
    return false;
  }
  // For a moment the file has both names. If the old one cannot be removed, the new one is taken
  // back, so the failed call leaves the file where it was.
  if (::unlink(src.constData()) != 0) {
    const int unlinkCode = errno;
    ::unlink(dst.constData());
    setError(error, errnoText(unlinkCode));
    return false;
  }
  return true;
}

QString findFileNameCaseInsensitive(const QString &folder, const QString &name) {
  if (name.isEmpty()) {
    return {};
  }
  // Tested first, so the exact spelling wins over another entry that differs only in case, and the
  // folder need not be listed.
  if (QFileInfo::exists(QDir(folder).filePath(name))) {
    return name;
  }
  const QStringList entries =
      QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString &entry : entries) {
    if (entry.compare(name, Qt::CaseInsensitive) == 0) {
      return entry;
    }
  }
  return {};
}

bool replaceFileContents(const QString &path, const QString &tempPath, const QByteArray &data,
                         QString *error, QFileDevice::Permissions permissions) {
  // The second test catches a link whose target is missing, which exists() does not report.
  if ((QFileInfo::exists(tempPath) || QFileInfo(tempPath).isSymLink()) &&
      !QFile::remove(tempPath)) {
    setError(error, QStringLiteral("cannot delete the old temporary file %1").arg(tempPath));
    return false;
  }
  QFile file(tempPath);
  // NewOnly makes sure the file is created here, because an existing file would keep its old
  // permissions.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions)) {
    setError(error, file.errorString());
    return false;
  }
  if (file.write(data) != data.size() || !file.flush()) {
    setError(error, file.errorString());
    return false;
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the new name
  // with empty or partial contents.
  if (::fsync(file.handle()) != 0) {
    setError(error, errnoText(errno));
    return false;
  }
  file.close();
  // rename replaces an existing target in one step, but only within one file system, so tempPath
  // must be on the same one as path.
  if (::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) != 0) {
    setError(error, errnoText(errno));
    return false;
  }
  // The result is ignored: the new contents are already in place, and only the lasting of the
  // rename is in question.
  fsyncFolderOf(path);
  return true;
}

bool replaceScratchFile(const QString &path, const QByteArray &data, QString *error) {
  const QString tempPath = path + QStringLiteral(".tmp");
  QFile file(tempPath);
  // Truncate reuses a leftover temporary file, so no earlier deletion is needed.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    setError(error, file.errorString());
    return false;
  }
  if (file.write(data) != data.size() || !file.flush()) {
    setError(error, file.errorString());
    file.close();
    QFile::remove(tempPath);
    return false;
  }
  file.close();
  // Until this step path still has its old contents; the failure branches remove the temporary
  // file.
  if (::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) != 0) {
    setError(error, errnoText(errno));
    QFile::remove(tempPath);
    return false;
  }
  return true;
}
