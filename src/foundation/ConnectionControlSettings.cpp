/*
 * Copies four settings by position, so their order must match the struct's.
 */
#include "foundation/ConnectionControlSettings.h"

#include "foundation/Options.h"

TConnectionControlSettings TConnectionControlSettings::fromOptions(const TOptions &o) {
  return {o.StatusXML, o.DownloadThreadPriority, o.MaxSpeed, o.WeekSchedule};
}
