#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// Date conversions. Parsing never depends on the user's locale.

// S is a decimal count of seconds since 1970-01-01 00:00 UTC (32-bit); the
// result is that instant in local time. Empty when S is not such a number.
std::optional<QDateTime> UnixStrToLocalDateTime(const QString &S);

// Short date and long time in the user's locale, read at each call.
QString DateTimeToLocaleStr(const QDateTime &DateTime);

// An RFC 822 date ("Mon, 14 Dec 2026 10:00:00 -0500") as local time; `now`
// when it cannot be read. Two-digit years are read as RFC 2822 says (00-49
// 20xx, 50-99 19xx); an unknown month counts as January.
QDateTime Rfc822ToLocalDateTime(const QString &S, const QDateTime &now);

// The age of DateTime against now: "59m", "1.5h", "1.9d" (truncated).
QString FormatAge(const QDateTime &DateTime, const QDateTime &now);
