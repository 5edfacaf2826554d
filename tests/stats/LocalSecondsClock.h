#pragma once

#include "foundation/Clock.h"

#include <QTimeZone>

// Reads the test's `now`, a local-clock Unix time as the statistics store it,
// as the wall clock.
class LocalSecondsClock : public Clock {
public:
  explicit LocalSecondsClock(const qint64 &seconds) : m_seconds(seconds) {}
  qint64 monotonicMs() const override { return m_seconds * 1000; }
  QDateTime now() const override {
    const QDateTime asUtc = QDateTime::fromSecsSinceEpoch(m_seconds, QTimeZone::utc());
    return QDateTime(asUtc.date(), asUtc.time());
  }

private:
  const qint64 &m_seconds;
};
