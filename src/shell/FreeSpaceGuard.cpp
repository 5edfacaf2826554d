/*
 * Measures free space, latches a low-space state and fills the panel texts. Each call probes the
 * download folder, compares it with the limit, and acts on the buttons only when space first turns
 * low.
 */
#include "shell/FreeSpaceGuard.h"

#include "foundation/FileProbes.h"
#include "foundation/Log.h"
#include "shell/StatusTexts.h"

#include <QDir>
#include <QFileInfo>

FreeSpaceGuard::FreeSpaceGuard(Probe probe) : m_probe(std::move(probe)) {
  if (!m_probe) {
    m_probe = &FreeSpaceGuard::freeMegabytes;
  }
}

qint64 FreeSpaceGuard::freeMegabytes(const QString &folder) {
  QString path = QDir::cleanPath(QDir(folder).absolutePath());
  // For "/data/new/sub" with only "/data" existing, the walk ends at "/data"; the root is its own
  // parent, which stops the loop.
  while (!path.isEmpty() && !QFileInfo::exists(path)) {
    const QString parent = QFileInfo(path).path();
    if (parent == path) {
      break;
    }
    path = parent;
  }
  return DriveFreeSpace(path, 2);
}

qint64 FreeSpaceGuard::SBdisplayfreespace(const Folders &folders) {
  const qint64 f = m_probe(folders.DownloadDir);
  FreeMegabytes = f;
  if (f < folders.LowFreeSpace) {
    // One warning per shortage: the flag stays set until space is back at the limit or above, so a
    // user who resumes meanwhile is not paused again each time.
    if (!LowSpaceWarned) {
      transmitmsg(false,
                  QStringLiteral("Error! Free space on destination drive is under configured "
                                 "value. Downloading will be paused."),
                  2);
      if (m_buttons.schedulerDown && m_buttons.schedulerDown()) {
        transmitmsg(false, QStringLiteral("Sheduler disabled."), 2);
        if (m_buttons.releaseScheduler) {
          m_buttons.releaseScheduler();
        }
      }
      // Pause is pressed only when it is up; an unset hook skips the step.
      if (m_buttons.pauseDown && !m_buttons.pauseDown() && m_buttons.pressPause) {
        m_buttons.pressPause();
      }
      transmitmsg(false, QStringLiteral("Downloading paused."), 2);
      LowSpaceWarned = true;
    }
    FreeSpaceLow = true;
  } else {
    LowSpaceWarned = false;
    FreeSpaceLow = false;
  }
  FreeSpaceText = fillText(FreeSpaceFormat, twoDecimals(double(f) / 1000.0));
  // The same folder reuses the reading instead of probing twice.
  UnrarFreeMegabytes = folders.UnrarDir == folders.DownloadDir ? f : m_probe(folders.UnrarDir);
  UnrarSpaceText = fillText(UnrarSpaceFormat, twoDecimals(double(UnrarFreeMegabytes) / 1000.0));
  return f;
}
