#pragma once

#include "foundation/WeekSchedule.h"

struct TOptions;

// The settings the connection control reads when it connects, shares the
// speed limit and follows the weekly scheduler.
struct TConnectionControlSettings {
  bool StatusXML = false; // a Connect removes the old status file
  int DownloadThreadPriority = 3;
  int MaxSpeed = 0; // kB/s, the top of the speed levels
  TWeekSchedule WeekSchedule = defaultWeekSchedule();

  // Copies the fields from the settings record (main thread).
  static TConnectionControlSettings fromOptions(const TOptions &options);
};
