/*
 * Gives each complete volume of a RAR set a second name in a temporary folder, so its data
 * outlives the deletion of the original name. Public methods take the lock and the "Locked"
 * helpers rely on it being held. The folder goes with the object.
 */
#include "postprocess/PlayVolumeKeeper.h"

#include "engine/archive/RarHeaderScan.h"
#include "postprocess/RarStreamExtractor.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

PlayVolumeKeeper::PlayVolumeKeeper(const QString &firstVolume)
    : m_first(firstVolume),
      m_partNaming(!nextRarVolumeName(firstVolume, true).endsWith(QLatin1String(".r00"))),
      m_own(QFileInfo(firstVolume).absolutePath() + QStringLiteral("/.zendrik-play-XXXXXX")),
      m_lastKept(firstVolume) {
  std::lock_guard lock(m_lock);
  m_firstKept = m_own.isValid() && keepLocked(firstVolume);
  keepArrivedLocked();
}

bool PlayVolumeKeeper::isValid() const {
  std::lock_guard lock(m_lock);
  return m_firstKept;
}

QString PlayVolumeKeeper::ownName(const QString &volume) const {
  return m_own.filePath(QFileInfo(volume).fileName());
}

bool PlayVolumeKeeper::keepLocked(const QString &volume) {
  const QString name = ownName(volume);
  // A hard link costs no extra space; the copy serves where linking fails.
  return QFileInfo::exists(name) ||
         ::link(QFile::encodeName(volume).constData(), QFile::encodeName(name).constData()) == 0 ||
         QFile::copy(volume, name);
}

void PlayVolumeKeeper::keepArrivedLocked() {
  if (!m_firstKept) {
    return;
  }
  // Stops at the first volume that is missing or incomplete; the next call goes on from
  // m_lastKept.
  for (QString next = nextRarVolumeName(m_lastKept, m_partNaming);
       !next.isEmpty() && RarStreamExtractor::volumeComplete(next) && keepLocked(next);
       next = nextRarVolumeName(next, m_partNaming)) {
    m_lastKept = next;
  }
}

bool PlayVolumeKeeper::keep(const QString &volume) {
  std::lock_guard lock(m_lock);
  if (!m_firstKept) {
    return false;
  }
  // The private name is checked first, because the original may be deleted by now.
  return QFileInfo::exists(ownName(volume)) ||
         (RarStreamExtractor::volumeComplete(volume) && keepLocked(volume));
}

void PlayVolumeKeeper::keepArrived() {
  std::lock_guard lock(m_lock);
  keepArrivedLocked();
}
