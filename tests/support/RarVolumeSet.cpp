/*
 * Makes a multi-volume archive by running the real rar program on a generated data file.
 * MakeRarVolumeSet() writes that file, runs rar inside the folder, deletes the file and lists the
 * volumes that came out. Each failure sets error and returns an empty list.
 */
#include "support/RarVolumeSet.h"

#include "support/TestWaits.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace testsupport {

bool RarProgramAvailable() {
  return !QStandardPaths::findExecutable(QStringLiteral("rar")).isEmpty();
}

QStringList MakeRarVolumeSet(const QString &folder, const RarVolumeSetSpec &spec, QString *error) {
  QDir().mkpath(folder);
  const QString dataName = spec.baseName + QStringLiteral(".bin");
  {
    QByteArray data(spec.dataSize, Qt::Uninitialized);
    QRandomGenerator gen(spec.seed);
    for (qint64 i = 0; i < data.size(); ++i) {
      data[i] = char(gen.generate());
    }
    // The file closes at the end of this block, which writes out buffered bytes before rar reads
    // it.
    QFile file(folder + QLatin1Char('/') + dataName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size()) {
      *error = QStringLiteral("cannot write ") + file.fileName();
      return {};
    }
  }
  // Storing with -m0 ties the number of volumes to the data size: 200000 bytes at 64 KB each need
  // four.
  QStringList arguments{QStringLiteral("a"),    QStringLiteral("-idq"),
                        QStringLiteral("-ma5"), QStringLiteral("-m0"),
                        QStringLiteral("-ep"),  QStringLiteral("-v%1k").arg(spec.volumeKB)};
  if (!spec.password.isEmpty()) {
    // The password is joined to its switch, since rar asks for one at the prompt after a bare -p.
    arguments << (spec.encryptHeaders ? QStringLiteral("-hp") : QStringLiteral("-p")) +
                     spec.password;
  }
  arguments << spec.baseName + QStringLiteral(".rar") << dataName;
  QProcess rar;
  rar.setWorkingDirectory(folder);
  rar.setProcessChannelMode(QProcess::MergedChannels);
  rar.start(QStringLiteral("rar"), arguments);
  if (!rar.waitForFinished(testWaitMs(60000)) || rar.exitCode() != 0) {
    *error = QStringLiteral("rar failed: ") + QString::fromUtf8(rar.readAll());
    return {};
  }
  QFile::remove(folder + QLatin1Char('/') + dataName);
  QStringList volumes;
  for (const QString &name : QDir(folder).entryList({spec.baseName + QStringLiteral(".part*.rar")},
                                                    QDir::Files, QDir::Name)) {
    volumes << folder + QLatin1Char('/') + name;
  }
  // A single archive isn't named ".partN.rar" and so isn't found here; dataSize must be large
  // enough to fill more than one volume.
  if (volumes.size() < 2) {
    *error = QStringLiteral("rar made %1 volumes").arg(volumes.size());
    return {};
  }
  return volumes;
}

} // namespace testsupport
