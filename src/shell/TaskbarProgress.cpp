/*
 * Works out the taskbar button's overlay and percentage, and raises Changes when there is
 * something new to show. While Overlay is 0 or 1, update leaves the overlay and bar to the
 * post-processing.
 */
#include "shell/TaskbarProgress.h"

#include <cmath>

void TaskbarProgress::update(const Inputs &in) {
  const int before = Overlay;
  const bool visibleBefore = ProgressVisible;
  const int percentBefore = ProgressPercent;
  const bool shownBefore = ShowProgress;
  ShowProgress = in.ShowProgressTaskbar;
  // While the post-processing extracts or repairs, the bar is its progress.
  if (Overlay != 0 && Overlay != 1) {
    // Shutdown wins over scheduler, and scheduler over pause.
    Overlay = in.ShutdownDown ? 4 : in.SchedulerDown ? 3 : in.PauseDown ? 2 : -1;
    if (in.ShowProgressTaskbar && in.ConnectDown && in.CollectionRemaining > 0 &&
        in.CollectionTotal > 0) {
      ProgressVisible = true;
      // With 250 of 1000 bytes remaining this gives 75.
      ProgressPercent = int(
          std::lround((1.0 - double(in.CollectionRemaining) / double(in.CollectionTotal)) * 100.0));
    } else {
      ProgressVisible = false;
    }
  }
  if (before != Overlay || visibleBefore != ProgressVisible || percentBefore != ProgressPercent ||
      shownBefore != ShowProgress) {
    ++Changes;
  }
}

void TaskbarProgress::refresh() {
  const int overlay = Overlay;
  const int position = ProgressPercent;
  ProgressVisible = false;
  Overlay = -1;
  ProgressPercent = 0;
  if (overlay == 0 || overlay == 1) {
    ProgressVisible = true;
    ProgressPercent = position;
  }
  Overlay = overlay;
  // Counted even when the values are the same, so that the state is shown again.
  ++Changes;
}
