// The pinned time zone is the zone the program had without it: Qt and the C
// library read the same zone from TZ=":/etc/localtime" as from no TZ, and a
// TZ the user set is left alone.
#include "foundation/LocalTimeZone.h"

#include <QDateTime>
#include <QTimeZone>

#include <cstdlib>
#include <ctime>
#include <vector>
#include <gtest/gtest.h>

namespace {

// Seconds east of UTC of a few local times across the year (both sides of
// a summer-time change where the zone has one).
std::vector<long> offsets() {
  std::vector<long> out;
  for (int month = 1; month <= 12; month += 3) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = 15;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    std::mktime(&t);
    out.push_back(t.tm_gmtoff);
  }
  return out;
}

} // namespace

TEST(LocalTimeZone, PinnedZoneIsTheZoneWithoutTzAndASetTzStays) {
  const char *was = std::getenv("TZ");
  const std::string saved = was ? was : "";
  ::unsetenv("TZ");
  ::tzset();
  const std::vector<long> before = offsets();
  const QByteArray qtBefore = QTimeZone::systemTimeZoneId();

  pinLocalTimeZone();
  EXPECT_STREQ(std::getenv("TZ"), ":/etc/localtime");
  EXPECT_EQ(offsets(), before);
  EXPECT_EQ(QTimeZone::systemTimeZoneId(), qtBefore);

  ::setenv("TZ", "UTC", 1);
  pinLocalTimeZone();
  EXPECT_STREQ(std::getenv("TZ"), "UTC");

  if (was) {
    ::setenv("TZ", saved.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}
