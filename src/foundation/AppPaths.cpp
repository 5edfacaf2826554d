/*
 * Decides where the program keeps its data. chooseDataFolder() only makes the choice;
 * applyDataFolder() publishes it in the globals, creates the folders and sizes the stream buffer.
 * DataDir is empty until then.
 */
#include "foundation/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStorageInfo>

#include <sys/stat.h>

QString DataDir;
bool ProgramFolderIsDataFolder = false;
QString DefaultDownloadBase;
int StreamBufferSize = 32768;

namespace {

bool folderIsWritable(const QString &folder) {
  // Creating a file also detects read-only mounts, which permission bits do not show.
  QFile probe(folder + QStringLiteral("/.zendrik_write_test"));
  if (!probe.open(QIODevice::WriteOnly)) {
    return false;
  }
  probe.close();
  probe.remove();
  return true;
}

QString withSlash(QString path) {
  if (!path.endsWith(QLatin1Char('/'))) {
    path += QLatin1Char('/');
  }
  return path;
}

} // namespace

DataFolderChoice chooseDataFolder(const QString &programFolder) {
  DataFolderChoice choice;
  const QString misc = QDir(programFolder).filePath(QStringLiteral("misc"));
  if (QFileInfo(misc).isDir() && folderIsWritable(misc)) {
    choice.dataDir = withSlash(QDir::cleanPath(programFolder));
    choice.programFolderIsDataFolder = true;
    return choice;
  }
  QString base = qEnvironmentVariable("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME counts as unset.
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
    base = QDir::homePath() + QStringLiteral("/.local/share");
  }
  choice.dataDir = withSlash(QDir::cleanPath(base + QStringLiteral("/Zendrik.HOV")));
  choice.defaultDownloadBase = QDir::homePath() + QStringLiteral("/Downloads/holvane-usenet");
  return choice;
}

bool createPrivateFolder(const QString &path) {
  QDir dir(path);
  // An existing folder keeps its permissions; only a new one is restricted to its owner.
  if (dir.exists()) {
    return true;
  }
  if (!QDir().mkpath(path)) {
    return false;
  }
  ::chmod(QFile::encodeName(path).constData(), 0700);
  return true;
}

int streamBufferSizeFor(int blockSize) {
  if (blockSize <= 0) {
    blockSize = 2048;
  }
  // Rounds up to the first multiple of blockSize that is at least 32768: 4096 gives 8 * 4096 =
  // 32768, 3000 gives 11 * 3000 = 33000.
  return (32767 / blockSize + 1) * blockSize;
}

bool applyDataFolder(const DataFolderChoice &choice) {
  DataDir = choice.dataDir;
  ProgramFolderIsDataFolder = choice.programFolderIsDataFolder;
  DefaultDownloadBase = choice.defaultDownloadBase;
  bool ok = createPrivateFolder(DataDir);
  for (const char *sub : {"misc", "queue", "log"}) {
    // The call stands left of && so that the remaining folders are still created after a failure.
    ok = createPrivateFolder(DataDir + QLatin1String(sub)) && ok;
  }
  // Comes after the folders are made, since the volume is looked up through DataDir.
  StreamBufferSize = streamBufferSizeFor(QStorageInfo(DataDir).blockSize());
  return ok;
}
