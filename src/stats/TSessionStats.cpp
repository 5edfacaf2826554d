/*
 * Holds the one session record and turns local wall-clock time into whole seconds.
 */
#include "stats/TSessionStats.h"

#include <QTimeZone>

TSessionStats SessionStats;

qint64 localClockUnixTime(const QDateTime &localNow) {
  const QDateTime local = localNow.toLocalTime();
  const QDateTime asUtc(local.date(), local.time(), QTimeZone::utc());
  return (asUtc.toMSecsSinceEpoch() + 500) / 1000;
}
