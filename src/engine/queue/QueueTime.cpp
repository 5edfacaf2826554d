/*
 * Converts between QDateTime and day-count doubles by way of the local wall-clock reading, so no
 * time zone is kept in the number.
 */
#include "engine/queue/QueueTime.h"

#include "foundation/Clock.h"

#include <cmath>

namespace {
constexpr double UnixEpochDays = 25569.0; // 1970-01-01 as a TDateTime
constexpr double MsecsPerDay = 86400000.0;
} // namespace

double DateTimeToTDateTime(const QDateTime &dateTime) {
  const QDateTime local = dateTime.toLocalTime();
  // Relabelled as UTC, so daylight saving cannot shift the count: 1970-01-02 06:00 local gives
  // 25570.25 in any zone.
  const QDateTime wall(local.date(), local.time(), Qt::UTC);
  return UnixEpochDays + double(wall.toMSecsSinceEpoch()) / MsecsPerDay;
}

QDateTime TDateTimeToDateTime(double value) {
  // NaN and infinities become day 0, as llround has no defined result for them.
  if (!std::isfinite(value)) {
    value = 0;
  }
  const qint64 msecs = qint64(std::llround((value - UnixEpochDays) * MsecsPerDay));
  const QDateTime wall = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
  return QDateTime(wall.date(), wall.time());
}

double NowAsTDateTime(const Clock &clock) {
  return DateTimeToTDateTime(clock.now());
}

qint64 LocalUnixTime(const Clock &clock) {
  const QDateTime now = clock.now();
  return now.toSecsSinceEpoch() + now.offsetFromUtc();
}
