#pragma once

#include <QDateTime>

class Clock;

// TDateTime values as the queue and history files store them: days since
// 1899-12-30 00:00 in local wall-clock time, the fraction being the time of day.
double DateTimeToTDateTime(const QDateTime &dateTime);
QDateTime TDateTimeToDateTime(double value);
// The clock's wall time as a TDateTime.
double NowAsTDateTime(const Clock &clock);

// Seconds since 1970 of the clock's local wall time, read as if it were UTC
// (no time zone correction): the time part of node ids.
qint64 LocalUnixTime(const Clock &clock);
