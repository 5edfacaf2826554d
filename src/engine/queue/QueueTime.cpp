#include "engine/queue/QueueTime.h"

#include <cmath>

namespace {
constexpr double UnixEpochDays = 25569.0; // 1970-01-01 as a TDateTime
constexpr double MsecsPerDay = 86400000.0;
} // namespace

double DateTimeToTDateTime(const QDateTime &dateTime) {
  const QDateTime local = dateTime.toLocalTime();
  const QDateTime wall(local.date(), local.time(), Qt::UTC);
  return UnixEpochDays + double(wall.toMSecsSinceEpoch()) / MsecsPerDay;
}

QDateTime TDateTimeToDateTime(double value) {
  if (!std::isfinite(value)) {
    value = 0;
  }
  const qint64 msecs = qint64(std::llround((value - UnixEpochDays) * MsecsPerDay));
  const QDateTime wall = QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
  return QDateTime(wall.date(), wall.time());
}

double NowAsTDateTime() {
  return DateTimeToTDateTime(QDateTime::currentDateTime());
}

qint64 LocalUnixTime() {
  const QDateTime now = QDateTime::currentDateTime();
  return now.toSecsSinceEpoch() + now.offsetFromUtc();
}
