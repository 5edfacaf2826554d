/*
 * Checks the conversion of article dates and Unix seconds to local time, and the texts shown for
 * ages, sizes and durations. Most tests run a table of inputs against exact results. Parsed dates
 * are compared in UTC, so the time zone of the machine does not matter, and "now" is passed in
 * where a result depends on it. Locales are switched explicitly, for a block or in a child
 * process.
 */
#include "foundation/DateUtils.h"
#include "foundation/DisplayFormats.h"
#include "support/SystemLocale.h"

#include <QLocale>

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Runs a block with another default locale, then restores it.
class LocaleGuard {
public:
  // The old default is stored before the body replaces it. Guards may be nested, since they are
  // undone in reverse order.
  explicit LocaleGuard(const QLocale &locale) : m_saved(QLocale()) { QLocale::setDefault(locale); }
  ~LocaleGuard() { QLocale::setDefault(m_saved); }

private:
  QLocale m_saved;
};

QDateTime utc(int y, int mo, int d, int h, int mi, int s = 0) {
  return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

} // namespace

TEST(DateUtils, Rfc822ZonesGiveTheSameInstant) {
  const QDateTime expected = utc(2026, 12, 14, 15, 0);
  // Every sample means 15:00 UTC: 10:00 at -0500, 16:30 at +0130, 07:00 in PST, which is eight
  // hours behind. The letter N lies one hour behind UTC and A one hour ahead. A missing zone
  // counts as UTC, and the year 26 as 2026.
  const QString samples[] = {
      "Mon, 14 Dec 2026 10:00:00 -0500", "Mon, 14 Dec 2026 10:00:00 EST",
      "Mon, 14 Dec 2026 11:00:00 EDT",   "14 Dec 2026 15:00:00 GMT",
      "Mon, 14 Dec 2026 15:00:00",       "Mon, 14 Dec 2026 16:30:00 +0130",
      "Mon, 14 dec 2026 15:00:00 Z",     "Mon, 14 Dec 2026 07:00:00 pst",
      "Mon, 14 Dec 2026 14:00:00 N",     "Mon, 14 Dec 2026 16:00:00 A",
      "Mon, 14 Dec 26 15:00:00 UT",      "Mon,14 Dec 2026 15:00 UT",
  };
  for (const QString &s : samples) {
    // The fallback is an empty date, so a sample that cannot be read does not pass by accident.
    EXPECT_EQ(Rfc822ToLocalDateTime(s, {}).toUTC(), expected) << s.toStdString();
  }
}

TEST(DateUtils, Rfc822DoesNotDependOnTheLocale) {
  // A locale whose time separator is not a colon must not change the result.
  LocaleGuard guard(QLocale(QLocale::Finnish, QLocale::Finland));
  EXPECT_EQ(Rfc822ToLocalDateTime("Tue, 15 Dec 2026 04:05:06 +0000", {}).toUTC(),
            utc(2026, 12, 15, 4, 5, 6));
  LocaleGuard german(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(Rfc822ToLocalDateTime("15 Dec 2026 04:05:06 GMT", {}).toUTC(),
            utc(2026, 12, 15, 4, 5, 6));
}

TEST(DateUtils, Rfc822UnreadableGivesNow) {
  // The fallback comes back unchanged for a day or hour out of range and also for a date without a
  // time.
  const QDateTime now(QDate(2026, 12, 15), QTime(8, 30));
  for (const char *s :
       {"garbage", "", "Mon, 32 Dec 2026 10:00:00", "14 Dec 2026 25:00:00", "14 Dec 2026"}) {
    EXPECT_EQ(Rfc822ToLocalDateTime(s, now), now) << s;
  }
  // An unknown month counts as January.
  EXPECT_EQ(Rfc822ToLocalDateTime("1 Foo 2026 00:00:00 GMT", {}).toUTC(), utc(2026, 1, 1, 0, 0));
}

TEST(DateUtils, UnixSecondsRoundTrip) {
  const auto dt = UnixStrToLocalDateTime("1765000000");
  ASSERT_TRUE(dt.has_value());
  EXPECT_EQ(dt->toSecsSinceEpoch(), 1765000000);
  EXPECT_FALSE(UnixStrToLocalDateTime("12ab").has_value());
  // Digits alone are not enough: this number is refused for its size, as it does not fit into 32
  // bits.
  EXPECT_FALSE(UnixStrToLocalDateTime("99999999999").has_value());
}

// The unit changes at exactly 60 minutes and 24 hours. Tenths are cut, not rounded: 47 hours are
// 1.96 days and show as "1.9d".
TEST(DateUtils, FormatAge) {
  const QDateTime now = utc(2026, 12, 15, 12, 0);
  const struct {
    qint64 minutesAgo;
    const char *text;
  } cases[] = {{0, "0m"},
               {59, "59m"},
               {60, "1.0h"},
               {90, "1.5h"},
               {23 * 60 + 59, "23.9h"},
               {24 * 60, "1.0d"},
               {47 * 60, "1.9d"},
               {10 * 24 * 60 + 12 * 60, "10.5d"}};
  for (const auto &c : cases) {
    EXPECT_EQ(FormatAge(now.addSecs(-c.minutesAgo * 60), now), c.text) << c.minutesAgo;
  }
}

// The user's short date and long time, without the zone the long format of
// some locales ends in.
TEST(DateUtilsDeathTest, DateTimeToLocaleStrIsTheShortDateAndTheLongTime) {
  const struct {
    const char *locale;
    const char *text;
  } cases[] = {
      {"en_US.UTF-8", "12/15/26 4:05:06 AM"},
      {"de_DE.UTF-8", "15.12.26 04:05:06"},
      {"C.UTF-8", "15 Dec 2026 04:05:06"},
  };
  for (const auto &c : cases) {
    SystemLocale locale(c.locale);
    // The statement runs in a child process, whose exit code carries the result of the comparison.
    // The text goes to stderr so that a failure shows what was produced; the empty pattern accepts
    // any output.
    EXPECT_EXIT(
        {
          const QString text = DateTimeToLocaleStr(QDateTime(QDate(2026, 12, 15), QTime(4, 5, 6)));
          std::fprintf(stderr, "%s\n", qPrintable(text));
          std::_Exit(text == QLatin1String(c.text) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << c.locale;
  }
}

// Modes 0 to 3 fix the unit from KB to TB, in steps of 1000, and mode 4 picks it by size: 1000000
// bytes are still "1,000 KB", one byte more gives MB. Halves round away from zero, so -1250 bytes
// become "-1.3 KB". An unknown mode or more than three decimals gives an empty text. The largest
// qint64 ends in 780 instead of 776 because only 15 significant digits are kept.
TEST(DisplayFormats, FormatByteSize) {
  TFormatSettings dot;
  TFormatSettings comma;
  comma.ThousandSeparator = ".";
  comma.DecimalSeparator = ",";
  const struct {
    quint8 mode, decimals;
    qint64 bytes;
    const TFormatSettings &settings;
    const char *text;
  } cases[] = {
      {4, 2, 1500000, dot, "1.50 MB"},
      {4, 0, 999, dot, "1 KB"},
      {4, 0, 1000000, dot, "1,000 KB"},
      {4, 1, 1000001, dot, "1.0 MB"},
      {4, 3, 2500000000LL, dot, "2.500 GB"},
      {4, 2, 3000000000000LL, dot, "3.00 TB"},
      {4, 0, -5000, dot, "-5 KB"},
      {0, 0, 1234567890, dot, "1,234,568 KB"},
      {1, 2, 1234567890, comma, "1.234,57 MB"},
      {2, 1, 0, dot, "0.0 GB"},
      {0, 0, 2500, dot, "3 KB"},
      {0, 2, 1005, dot, "1.01 KB"},
      {0, 0, 999999500, dot, "1,000,000 KB"},
      {3, 3, 1, dot, "0.000 TB"},
      {0, 1, -1250, dot, "-1.3 KB"},
      {0, 0, 9223372036854775807LL, dot, "9,223,372,036,854,780 KB"},
      {5, 2, 100, dot, ""},
      {1, 4, 100, dot, ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(FormatByteSize(c.mode, c.decimals, c.bytes, {}, c.settings), c.text)
        << int(c.mode) << "/" << int(c.decimals) << "/" << c.bytes;
  }
  TByteSizeTexts german;
  // The unit's text is a pattern in which the number replaces %s, so a translation can place it
  // freely.
  german.Mega = "%s MByte";
  EXPECT_EQ(FormatByteSize(1, 0, 2000000, german, comma), "2 MByte");
}

// Parts that are zero are left out, so 0 seconds give an empty text. Days are the largest unit:
// 90061 is 86400 + 3600 + 60 + 1.
TEST(DisplayFormats, FormatDuration) {
  const struct {
    int seconds;
    const char *text;
  } cases[] = {{0, ""},
               {5, "5s"},
               {3725, "1h 2m 5s"},
               {86400, "1d"},
               {90061, "1d 1h 1m 1s"},
               {3600, "1h"},
               {30 * 86400 + 60, "30d 1m"}};
  for (const auto &c : cases) {
    EXPECT_EQ(FormatDuration(c.seconds), c.text) << c.seconds;
  }
}
