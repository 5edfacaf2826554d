/*
 * Converts each tick's bytes to a rate, capped to 32 bits, and averages it over a ring of four
 * samples.
 */
#include "shell/SpeedMeter.h"

#include <cmath>

quint32 SpeedMeter::addSecond(qint64 bytes, quint32 secondAccuMs) {
  const quint32 previous = CurrentSpeed;
  const double seconds = qMax<quint32>(secondAccuMs, 1) / 1000.0;
  const double perSecond = std::round(double(qMax<qint64>(bytes, 0)) / seconds);
  const quint32 sample = perSecond > 4294967295.0 ? 4294967295u : quint32(perSecond);
  if (SpeedSampleIndex > 3) {
    SpeedSampleIndex = 0;
  }
  SpeedSamples[SpeedSampleIndex] = sample;
  ++SpeedSampleIndex;
  if (sample == 0) {
    CurrentSpeed = 0;
    return CurrentSpeed;
  }
  // After an idle second, 400 fills all four samples and shows 400; a following 800 then shows
  // 500.
  if (previous == 0) {
    SpeedSamples.fill(sample);
  }
  quint64 sum = 0;
  for (quint32 s : SpeedSamples) {
    sum += s;
  }
  CurrentSpeed = quint32(std::llround(double(sum) / 4.0));
  return CurrentSpeed;
}
