#pragma once

#include <QtGlobal>

struct TOptions;

// Learns the line's maximum speed (TOptions::MaxSpeed, kB/s) while the
// settings file holds none: the load starts it, and the main window's
// one-second tick feeds it the last second's bytes. The main window owns one.
class MaxSpeedLearner {
public:
  // The load found 0 (or nothing): MaxSpeed becomes 1, "still to be learned".
  void Start(TOptions &options);
  // One second with `bytes` received. A faster second raises MaxSpeed to its
  // speed in kB/s (rounded); after more than 60 seconds with traffic the
  // learning ends. Seconds without traffic do not count.
  void Tick(qint64 bytes, TOptions &options);

  bool MaxSpeedLearning = false;
  quint8 MaxSpeedLearnSeconds = 0;
};
