#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QtGlobal>

// The main timer's time sources: a 32-bit millisecond tick count that may wrap
// (measured tick time drives every per-second and per-minute count) and the
// local wall clock. Tests replace both.
class TickClock {
public:
  virtual ~TickClock() = default;
  virtual quint32 tickCount() = 0;
  virtual QDateTime now() = 0;
};

// The monotonic clock of the process and the system's wall clock.
class SystemTickClock : public TickClock {
public:
  SystemTickClock() { m_started.start(); }
  quint32 tickCount() override { return quint32(m_started.elapsed() & 0xffffffffu); }
  QDateTime now() override { return QDateTime::currentDateTime(); }

private:
  QElapsedTimer m_started;
};

// Milliseconds from `last` to `current` on a 32-bit counter that wraps past
// 2^32 - 1.
inline quint32 elapsedTicks(quint32 last, quint32 current) {
  return current >= last ? current - last : (0xffffffffu - last) + current + 1;
}
