/*
 * Moves a folder with a single rename and maps paths from the old place to the new one. Both
 * functions first bring the folders to one spelling through withoutSlash, so they agree on what
 * lies inside. They share no state: MoveFolderOnDisk touches the disk and answers with an error
 * text, empty on success, while RebasedPath works on the text alone.
 */
#include "postprocess/FolderMove.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QString withoutSlash(const QString &folder) {
  QString out = QDir::cleanPath(folder);
  // The root "/" keeps its slash, hence the size test.
  while (out.size() > 1 && out.endsWith(QLatin1Char('/'))) {
    out.chop(1);
  }
  return out;
}

} // namespace

QString MoveFolderOnDisk(const QString &from, const QString &to) {
  const QString source = withoutSlash(from);
  const QString target = withoutSlash(to);
  if (source == target) {
    return {};
  }
  if (!QFileInfo(source).isDir()) {
    return QStringLiteral("the folder ") + source + QStringLiteral(" is not there");
  }
  // The added slash keeps a sibling apart: /d/older does not lie inside /d/old.
  if (target.startsWith(source + QLatin1Char('/'))) {
    return QStringLiteral("the new folder lies inside the old one");
  }
  const QFileInfo existing(target);
  // exists() follows a link, so a dangling one is seen only by isSymLink().
  if (existing.exists() || existing.isSymLink()) {
    const QDir dir(target);
    if (!existing.isDir() || existing.isSymLink() ||
        !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
      return QStringLiteral("the folder ") + target + QStringLiteral(" exists already");
    }
    if (!QDir().rmdir(target)) {
      return QStringLiteral("the empty folder ") + target + QStringLiteral(" cannot be replaced");
    }
  }
  if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
    return QStringLiteral("the folder ") + QFileInfo(target).absolutePath() +
           QStringLiteral(" cannot be made");
  }
  // rename(2) moves the folder whole or not at all; across file systems it
  // refuses, and the files are not copied piece by piece.
  if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) !=
      0) {
    return QString::fromLocal8Bit(std::strerror(errno));
  }
  return {};
}

QString RebasedPath(const QString &path, const QString &from, const QString &to) {
  const QString source = withoutSlash(from);
  const QString target = withoutSlash(to);
  if (path.isEmpty() || source.isEmpty()) {
    return path;
  }
  const QString clean = QDir::cleanPath(path);
  if (clean == source) {
    return path.endsWith(QLatin1Char('/')) ? target + QLatin1Char('/') : target;
  }
  if (!clean.startsWith(source + QLatin1Char('/'))) {
    return path;
  }
  // With from /d/old/ and to /d/new/, the path /d/old/a/ is cleaned to /d/old/a, keeps "/a" and
  // gives /d/new/a; the slash that cleanPath removed is put back below.
  QString out = target + clean.mid(source.size());
  if (path.endsWith(QLatin1Char('/')) && !out.endsWith(QLatin1Char('/'))) {
    out.append(QLatin1Char('/'));
  }
  return out;
}
