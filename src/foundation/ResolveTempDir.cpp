#include "foundation/ResolveTempDir.h"

#include "foundation/AppPaths.h"
#include "foundation/FileNames.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool folderExists(const QString &path) {
  return !path.isEmpty() && QFileInfo(path).isDir();
}

// Creates base/temp and returns it with a trailing '/', or nothing.
QString makeTemp(const QString &base) {
  if (base.isEmpty()) {
    return {};
  }
  const QString temp = base + QStringLiteral("/temp");
  QDir().mkpath(temp);
  return folderExists(temp) ? CollapseSlashes(temp + QLatin1Char('/')) : QString();
}

} // namespace

void ResolveTempDir(TOptions &options) {
  options.TempDir = CollapseSlashes(options.TempDir.trimmed());
  if (folderExists(options.TempDir)) {
    return;
  }
  if (!ProgramFolderIsDataFolder) {
    // An empty download base would put the folder at the root: skip it.
    const QString temp = makeTemp(DefaultDownloadBase);
    if (!temp.isEmpty()) {
      options.TempDir = temp;
      return;
    }
  }
  const QString temp = makeTemp(DataDir);
  options.TempDir = !temp.isEmpty() ? temp : CollapseSlashes(DataDir + QLatin1Char('/'));
}
