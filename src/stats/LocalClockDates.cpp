/*
 * Does calendar arithmetic on second counts that hold local clock time as if it were UTC; every
 * conversion therefore names UTC explicitly, so that the system's zone cannot shift a value.
 */
#include "stats/LocalClockDates.h"

#include <QTimeZone>

namespace localclock {

namespace {

// Floor division, so that times before 1970 still fall into their hour.
qint64 floorTo(qint64 time, qint64 step) {
  // The remainder takes the sign of time: for -1 and 3600 it is -1, and the result is -3600, not
  // 0.
  const qint64 rest = time % step;
  return rest < 0 ? time - rest - step : time - rest;
}

} // namespace

qint64 startOfHour(qint64 time) {
  return floorTo(time, SecondsPerHour);
}

qint64 startOfDay(qint64 time) {
  return floorTo(time, SecondsPerDay);
}

int hourOf(qint64 time) {
  return int((time - startOfDay(time)) / SecondsPerHour);
}

// Reads the fields as UTC and builds a local QDateTime with the same clock reading.
QDateTime toDateTime(qint64 time) {
  const QDateTime utc = QDateTime::fromSecsSinceEpoch(time, QTimeZone::utc());
  return QDateTime(utc.date(), utc.time());
}

qint64 fromDate(const QDate &date) {
  return QDateTime(date, QTime(0, 0), QTimeZone::utc()).toSecsSinceEpoch();
}

QDate dateOf(qint64 time) {
  return QDateTime::fromSecsSinceEpoch(time, QTimeZone::utc()).date();
}

qint64 startOfMonth(const QDate &date) {
  return fromDate(QDate(date.year(), date.month(), 1));
}

qint64 startOfNextMonth(const QDate &date) {
  // Going from day 1 avoids clipped days, and December leads to January of the next year.
  return fromDate(QDate(date.year(), date.month(), 1).addMonths(1));
}

} // namespace localclock
