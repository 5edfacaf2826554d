/*
 * Turns date texts into local times, and times into display texts. The RFC 822 path cuts the text
 * into words, builds date and clock as if they were UTC, then shifts them by the zone's
 * correction; the conversion to local time comes last, in the public function. Inside, a text that
 * can't be parsed is an empty optional, which that function replaces with the time its caller
 * passed.
 */
#include "foundation/DateUtils.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <cstdlib>

namespace {

// Hours and minutes to add to a zone's local time to reach UTC; empty for a
// zone that is not known (which counts as UTC).
int zoneCorrectionMinutes(const QString &zone) {
  const QString z = zone.toUpper();
  if (z.size() == 5 && (z.at(0) == QLatin1Char('+') || z.at(0) == QLatin1Char('-'))) {
    bool okH = false;
    bool okM = false;
    const int hh = z.mid(1, 2).toInt(&okH);
    const int mm = z.mid(3, 2).toInt(&okM);
    // toInt alone would take a sign inside a pair, as in "+-5+3", so each character must be a
    // digit as well.
    const bool digits = std::all_of(z.begin() + 1, z.end(), [](QChar c) { return c.isDigit(); });
    if (okH && okM && digits) {
      const int offset = hh * 60 + mm;
      // The sign flips because this is the way back to UTC: "-0530" gives 5 * 60 + 30 = 330, so
      // 10:00 becomes 15:30.
      return z.at(0) == QLatin1Char('+') ? -offset : offset;
    }
    return 0;
  }
  struct Zone {
    const char *name;
    int hours;
  };
  static const Zone zones[] = {{"EDT", 4}, {"EST", 5}, {"CDT", 5}, {"CST", 6},
                               {"MDT", 6}, {"MST", 7}, {"PDT", 7}, {"PST", 8},
                               {"A", -1},  {"M", -12}, {"N", 1},   {"Y", 12}};
  for (const Zone &entry : zones) {
    if (z == QLatin1String(entry.name)) {
      return entry.hours * 60;
    }
  }
  return 0;
}

int monthNumber(const QString &name) {
  static const char *months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  const QString upper = name.toUpper();
  for (int i = 0; i < 12; ++i) {
    if (upper == QLatin1String(months[i])) {
      return i + 1;
    }
  }
  // An unknown name counts as January, so it doesn't reject the date.
  return 1;
}

std::optional<QTime> parseClock(const QString &text) {
  static const QRegularExpression clock(QStringLiteral(R"(^(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?$)"));
  const QRegularExpressionMatch m = clock.match(text);
  if (!m.hasMatch()) {
    return std::nullopt;
  }
  const QTime time(m.captured(1).toInt(), m.captured(2).toInt(),
                   m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
  // The pattern lets 25:61 through; QTime's range check turns it away.
  if (!time.isValid()) {
    return std::nullopt;
  }
  return time;
}

std::optional<QDateTime> parseRfc822Utc(const QString &input) {
  QString s = input;
  const qsizetype comma = s.indexOf(QLatin1Char(','));
  if (comma >= 0) {
    s.remove(0, comma + 1); // the day name
  }
  const QStringList words = s.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // Day, month, year and clock are required; the zone may be absent and then counts as UTC.
  if (words.size() < 4) {
    return std::nullopt;
  }
  bool ok = false;
  const int day = words.at(0).toInt(&ok);
  if (!ok) {
    return std::nullopt;
  }
  const int month = monthNumber(words.at(1));
  int year = words.at(2).toInt(&ok);
  if (!ok || year < 0) {
    return std::nullopt;
  }
  // The number of characters decides, not the value: "49" gives 2049, "50" gives 1950, "103" gives
  // 2003, and four digits stay as written.
  if (words.at(2).size() <= 2) {
    year += year < 50 ? 2000 : 1900;
  } else if (words.at(2).size() == 3) {
    year += 1900;
  }
  const QDate date(year, month, day);
  const std::optional<QTime> time = parseClock(words.at(3));
  if (!date.isValid() || !time) {
    return std::nullopt;
  }
  const QString zone = words.size() > 4 ? words.at(4) : QString();
  QDateTime utc(date, *time, Qt::UTC);
  return utc.addSecs(qint64(zoneCorrectionMinutes(zone)) * 60);
}

} // namespace

std::optional<QDateTime> UnixStrToLocalDateTime(const QString &S) {
  bool ok = false;
  // Empty text fails here too, so it gives no date instead of the start of 1970.
  const int seconds = S.trimmed().toInt(&ok);
  if (!ok) {
    return std::nullopt;
  }
  return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
}

QString DateTimeToLocaleStr(const QDateTime &DateTime) {
  const QLocale locale = QLocale::system();
  QString timeFormat = locale.timeFormat(QLocale::LongFormat);
  // The long format may carry the zone; the program's texts never show it.
  timeFormat.remove(QRegularExpression(QStringLiteral("\\s*t+")));
  const QDateTime local = DateTime.toLocalTime();
  return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(local.time(), timeFormat.trimmed());
}

QDateTime Rfc822ToLocalDateTime(const QString &S, const QDateTime &now) {
  const std::optional<QDateTime> utc = parseRfc822Utc(S);
  return utc ? utc->toLocalTime() : now;
}

QString FormatAge(const QDateTime &DateTime, const QDateTime &now) {
  // The absolute value gives a date ahead of now the same age as one equally far behind.
  const qint64 minutes = std::llabs(DateTime.secsTo(now)) / 60;
  if (minutes < 60) {
    return QString::number(minutes) + QLatin1Char('m');
  }
  const qint64 hours = minutes / 60;
  if (hours < 24) {
    // Integer division cuts to tenths without rounding: 119 minutes give 1 and 59 * 10 / 60 = 9,
    // so "1.9h".
    return QStringLiteral("%1.%2h").arg(hours).arg((minutes % 60) * 10 / 60);
  }
  return QStringLiteral("%1.%2d").arg(hours / 24).arg((hours % 24) * 10 / 24);
}
