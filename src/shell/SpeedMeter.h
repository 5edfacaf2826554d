#pragma once

#include <QtGlobal>

#include <array>

// The displayed download speed: the rounded mean of the last four one-second
// samples. A second without bytes shows 0 at once, and the first second with
// bytes after it fills all four samples with its own value, so a burst after
// an idle spell shows its real speed straight away.
class SpeedMeter {
public:
  // One per-second tick: `bytes` received over `secondAccuMs` milliseconds of
  // measured tick time (at least 1000). Returns the new CurrentSpeed.
  quint32 addSecond(qint64 bytes, quint32 secondAccuMs);

  quint32 CurrentSpeed = 0;
  std::array<quint32, 4> SpeedSamples{};
  quint8 SpeedSampleIndex = 0;
};
