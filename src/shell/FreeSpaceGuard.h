#pragma once

#include <QString>

#include <functional>

// The free-space panels and the low-free-space guard, run every second and at
// first show. When the download drive holds less than LowFreeSpace megabytes
// the guard logs, releases the Scheduler button, presses Pause and waits for
// the space to come back (nothing is resumed automatically).
class FreeSpaceGuard {
public:
  // Free megabytes (10^6 bytes) of the drive of a folder; 0 when unknown.
  using Probe = std::function<qint64(const QString &folder)>;

  explicit FreeSpaceGuard(Probe probe = {});

  struct Buttons {
    std::function<bool()> schedulerDown;
    std::function<void()> releaseScheduler;
    std::function<bool()> pauseDown;
    std::function<void()> pressPause;
  };
  void setButtons(Buttons buttons) { m_buttons = std::move(buttons); }
  void setProbe(Probe probe) { m_probe = std::move(probe); }
  qint64 probe(const QString &folder) const { return m_probe(folder); }

  struct Folders {
    QString DownloadDir;
    QString UnrarDir; // UnrarDifferentDir when UnrarToDifferentDir is on, else DownloadDir
    int LowFreeSpace = 1000;
  };

  // SBdisplayfreespace's panels and guard; returns the download drive's free
  // megabytes.
  qint64 SBdisplayfreespace(const Folders &folders);

  // The real probe: statvfs of the folder, or of its nearest existing parent
  // while the folder does not exist yet.
  static qint64 freeMegabytes(const QString &folder);

  bool LowSpaceWarned = false;
  bool FreeSpaceLow = false; // the panel shows red
  qint64 FreeMegabytes = 0;
  qint64 UnrarFreeMegabytes = 0;
  QString FreeSpaceText;  // msb_freespace
  QString UnrarSpaceText; // msb_unrarspace
  QString FreeSpaceFormat = QStringLiteral(" Free: %s GB");
  QString UnrarSpaceFormat = QStringLiteral(" Free: %s GB");

private:
  Probe m_probe;
  Buttons m_buttons;
};
