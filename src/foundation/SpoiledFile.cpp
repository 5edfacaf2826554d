#include "foundation/SpoiledFile.h"

#include "foundation/FileOps.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Enough for every damaged version a user may gather; past it the file is
// left where it is.
constexpr int MaxKept = 1000;

QString keptName(const QString &path, int n) {
  return n == 1 ? path + QStringLiteral(".bad") : path + QStringLiteral(".bad-%1").arg(n);
}

} // namespace

QString KeepSpoiledFile(const QString &path, SpoiledKeep how, QString *error) {
  QString why;
  for (int n = 1; n <= MaxKept; ++n) {
    const QString target = keptName(path, n);
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
      continue;
    }
    if (how == SpoiledKeep::Move) {
      // Never over a file that appeared meanwhile.
      if (renameNoReplace(path, target, &why)) {
        return target;
      }
    } else {
      QFile source(path);
      if (source.copy(target)) { // refuses an existing target
        return target;
      }
      why = source.errorString();
    }
    if (QFileInfo::exists(target)) {
      continue;
    }
    break;
  }
  if (error) {
    *error = why.isEmpty() ? QStringLiteral("no free name beside it") : why;
  }
  return {};
}
