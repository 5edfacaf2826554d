/*
 * Walks up from the wanted folder to the first level that exists, then creates the missing levels
 * downwards, stopping at the first error.
 */
#include "foundation/MakeFolder.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

QString systemText(int Code) {
  return QString::fromLocal8Bit(std::strerror(Code));
}

} // namespace

QString MakeFolder(const QString &Path) {
  const QString clean = QDir::cleanPath(Path);
  if (clean.isEmpty()) {
    return systemText(ENOENT);
  }
  // The levels below the first that exists, outermost first.
  QStringList missing;
  QString level = clean;
  // For /a/b/c with only /a present, missing becomes /a/b, /a/b/c.
  while (!QFileInfo::exists(level)) {
    missing.prepend(level);
    const QString parent = QFileInfo(level).path();
    // A path that is its own parent ends the climb.
    if (parent == level) {
      break;
    }
    level = parent;
  }
  if (missing.isEmpty() || QFileInfo::exists(level)) {
    if (!QFileInfo(level).isDir()) {
      return systemText(ENOTDIR);
    }
  }
  for (const QString &folder : missing) {
    // EEXIST is accepted because another process may have made the folder meanwhile; the isDir
    // test below still rejects a file.
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0 && errno != EEXIST) {
      return systemText(errno);
    }
    if (!QFileInfo(folder).isDir()) {
      return systemText(ENOTDIR);
    }
  }
  return {};
}
