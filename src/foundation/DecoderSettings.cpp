/*
 * Takes the decoder's settings out of the full record by value, so the result does not refer back
 * to it.
 */
#include "foundation/DecoderSettings.h"

#include "foundation/Options.h"

TDecoderSettings TDecoderSettings::fromOptions(const TOptions &o) {
  TDecoderSettings s;
  s.CorrectPartOffset = o.CorrectPartOffset;
  s.LowercaseOKfile = o.LowercaseOKfile;
  s.Uppercasebrokenfile = o.Uppercasebrokenfile;
  s.SleepLines = o.DecoderSleepCycleLines;
  s.SleepMs = o.DecoderSleepCycle;
  s.DownloadDir = o.DownloadDir;
  return s;
}
