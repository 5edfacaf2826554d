#pragma once

#include <QDateTime>

// TDateTime values as the queue and history files store them: days since
// 1899-12-30 00:00 in local wall-clock time, the fraction being the time of day.
double DateTimeToTDateTime(const QDateTime &dateTime);
QDateTime TDateTimeToDateTime(double value);
double NowAsTDateTime();

// Seconds since 1970 of the local wall clock, read as if it were UTC (no time
// zone correction): the time part of node ids.
qint64 LocalUnixTime();
