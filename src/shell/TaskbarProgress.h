#pragma once

#include <QtGlobal>

// The taskbar button's overlay icon and progress. Overlay indexes: 0 extract,
// 1 repair (both set by the post-processing), 2 paused, 3 scheduler,
// 4 shutdown when done, -1 none.
class TaskbarProgress {
public:
  struct Inputs {
    bool ShutdownDown = false;
    bool SchedulerDown = false;
    bool PauseDown = false;
    bool ConnectDown = false;
    bool ShowProgressTaskbar = true;
    qint64 CollectionRemaining = 0; // of the collection in progress
    qint64 CollectionTotal = 0;
  };

  // UpdateTaskbar (false): every second.
  void update(const Inputs &in);
  // UpdateTaskbar (true): when the window comes back from the tray.
  void refresh();
  // The post-processing's overlay while it extracts (0) or repairs (1), or -1.
  void setPostProcessingOverlay(int overlay) { Overlay = overlay; }

  // What the task bar shows: the progress only while the setting allows it.
  bool progressShown() const { return ProgressVisible && ShowProgress; }

  int Overlay = -1;
  bool ProgressVisible = false;
  bool ShowProgress = true; // ShowProgressTaskbar as the last second read it
  int ProgressPercent = 0;
  int Changes = 0; // counts real changes, so the platform is told only of those
};
