/*
 * Derives candidate folders from the program's own folder and probes them in order for a name.
 */
#include "foundation/ProgramFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace ProgramFiles {

QStringList folders(const QString &programFolder) {
  const QString program =
      programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder;
  // cleanPath works on the text alone: "/usr/bin/../share/zendrik" becomes "/usr/share/zendrik",
  // whether or not that folder exists.
  return {QDir::cleanPath(program), QDir::cleanPath(program + QStringLiteral("/../share/zendrik")),
          QDir::cleanPath(program + QStringLiteral("/../lib/zendrik"))};
}

QString find(const QString &name, const QString &programFolder) {
  for (const QString &folder : folders(programFolder)) {
    const QString path = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(path)) {
      return path;
    }
  }
  return {};
}

} // namespace ProgramFiles
