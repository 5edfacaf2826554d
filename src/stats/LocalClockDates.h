#pragma once

#include <QDate>
#include <QDateTime>
#include <QtGlobal>

// Calendar steps on local-clock Unix times (see TSessionStats.h): the local
// date and time counted as if they were UTC, so an hour or a day starts at a
// multiple of 3600 or 86400 and no time-zone rule takes part.
namespace localclock {

constexpr qint64 SecondsPerHour = 3600;
constexpr qint64 SecondsPerDay = 86400;

qint64 startOfHour(qint64 time);
qint64 startOfDay(qint64 time);
int hourOf(qint64 time);

// The local date and time that a stored value stands for, and back.
QDateTime toDateTime(qint64 time);
qint64 fromDate(const QDate &date);
QDate dateOf(qint64 time);

// The first day of the month of the date, and of the month after it.
qint64 startOfMonth(const QDate &date);
qint64 startOfNextMonth(const QDate &date);

} // namespace localclock
