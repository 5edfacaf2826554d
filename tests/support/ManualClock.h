/*
 * Keeps a millisecond counter and a wall time that stand still until a test sets or advances them.
 */
#pragma once

#include "foundation/Clock.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>

// A clock the test moves by hand; read from any thread.
class ManualClock : public Clock {
public:
  explicit ManualClock(const QDateTime &wall = QDateTime(QDate(2026, 12, 15), QTime(8, 0)),
                       qint64 ms = 1000)
      : m_ms(ms), m_wall(wall) {}

  qint64 monotonicMs() const override { return m_ms.load(); }
  QDateTime now() const override {
    QMutexLocker lock(&m_mutex);
    return m_wall;
  }
  // Moves both clocks on.
  void advance(qint64 ms) {
    // The two clocks move one after the other, so another thread may briefly see the counter ahead
    // of the wall time.
    m_ms += ms;
    QMutexLocker lock(&m_mutex);
    m_wall = m_wall.addMSecs(ms);
  }
  void setMonotonicMs(qint64 ms) { m_ms = ms; }
  void setNow(const QDateTime &wall) {
    QMutexLocker lock(&m_mutex);
    m_wall = wall;
  }

private:
  std::atomic<qint64> m_ms;
  // Mutable because now() is const and still has to lock.
  mutable QMutex m_mutex;
  QDateTime m_wall;
};
