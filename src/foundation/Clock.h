#pragma once

#include <QDateTime>
#include <QtGlobal>

// The program's one source of time. Owners that read the time (the main
// timer, the article cache, the hand-out, the results, connection control, the
// workers, the log book, the statistics, the feeds) take a Clock, so tests can
// move time by hand; one that was handed none reads the system clock.
// A Clock is read from any thread.
class Clock {
public:
  virtual ~Clock() = default;
  // Milliseconds on a monotonic count from an arbitrary start: time-outs,
  // ages, rates. Never goes back.
  virtual qint64 monotonicMs() const = 0;
  // The local wall clock: dates, schedules, times stored or shown.
  virtual QDateTime now() const = 0;

  // The monotonic count as the main timer's 32-bit tick that wraps.
  quint32 tickCount() const { return quint32(quint64(monotonicMs()) & 0xffffffffu); }

  // The process's monotonic clock and the system's wall clock.
  static const Clock &system();
};

// Milliseconds from `last` to `current` on a 32-bit tick count that wraps past
// 2^32 - 1.
inline quint32 elapsedTicks(quint32 last, quint32 current) {
  return current >= last ? current - last : (0xffffffffu - last) + current + 1;
}
