/*
 * Starts a sound file in a detached player process, trying three programs in a fixed order and
 * moving on when one is missing or fails to start.
 */
#include "foundation/SoundFile.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

SoundFilePlay PlaySoundFile(const QString &file) {
  if (file.isEmpty() || !QFileInfo(file).isFile()) {
    return SoundFilePlay::NoFile;
  }
  for (const char *player : {"paplay", "pw-play", "aplay"}) {
    const QString program = QStandardPaths::findExecutable(QString::fromLatin1(player));
    if (!program.isEmpty() && QProcess::startDetached(program, {file})) {
      return SoundFilePlay::Started;
    }
  }
  return SoundFilePlay::NoPlayer;
}
