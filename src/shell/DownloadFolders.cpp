/*
 * Replaces missing download and NZB folders in the options with usable ones, falling back to the
 * data folder itself when a subfolder cannot be made.
 */
#include "shell/DownloadFolders.h"

#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/Options.h"

#include <QDir>
#include <QFileInfo>

QString EnsureDownloadFolders() {
  QString replaced;
  if (!QFileInfo(Options.DownloadDir).isDir()) {
    // Read before the option is overwritten: it tells a lost folder, which the caller hears of,
    // from one never set.
    const bool wasSet = !Options.DownloadDir.isEmpty();
    QString folder;
    if (ProgramFolderIsDataFolder) {
      const QString download = DataDir + QStringLiteral("download");
      QDir().mkpath(download);
      // The mkpath result is ignored and the folder looked at instead, so a plain file named
      // "download" also leads to DataDir.
      folder = QFileInfo(download).isDir() ? download + QLatin1Char('/') : DataDir;
    } else if (!DefaultDownloadBase.isEmpty() && QDir().mkpath(DefaultDownloadBase)) {
      folder = DefaultDownloadBase;
    } else {
      const QString download = DataDir + QStringLiteral("download");
      QDir().mkpath(download);
      folder = QFileInfo(download).isDir() ? download + QLatin1Char('/') : DataDir;
    }
    Options.DownloadDir = QDir::cleanPath(folder) + QLatin1Char('/');
    transmitmsg(false, QStringLiteral("Download folder set to ") + Options.DownloadDir, 1);
    if (wasSet) {
      replaced = Options.DownloadDir;
    }
  }
  // This replacement is neither logged nor returned.
  if (!QFileInfo(Options.NZBDir).isDir()) {
    const QString nzb = DataDir + QStringLiteral("nzb");
    QDir().mkpath(nzb);
    Options.NZBDir = QFileInfo(nzb).isDir() ? nzb + QLatin1Char('/') : DataDir;
  }
  return replaced;
}
