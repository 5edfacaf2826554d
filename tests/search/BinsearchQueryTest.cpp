/*
 * Pins the exact text of the paths and the request body that BinsearchQuery builds from a
 * BinsearchQueryInput. The search cases start from one default input, change some fields and
 * compare the whole path, so the order of the parameters and those sent empty count as well. The
 * second test reuses one input and changes it between calls, so its later browse path includes the
 * group set earlier.
 */
#include "search/BinsearchQuery.h"

#include <QStringList>

#include <functional>
#include <gtest/gtest.h>

namespace {

struct QueryCase {
  const char *name;
  BinsearchQueryInput input;
  const char *path;
};

// The default text has a blank, so each case that keeps it also checks that a blank is sent as
// "+". The change runs last and may replace the text.
BinsearchQueryInput with(std::function<void(BinsearchQueryInput &)> change) {
  BinsearchQueryInput in;
  in.Text = QStringLiteral("a b");
  change(in);
  return in;
}

TEST(BinsearchQuery, SearchPathsFollowTheToolbars) {
  const QueryCase cases[] = {
      {"defaults", with([](auto &) {}),
       "/index.php/?server=1&max=25&adv_age=14&q=a+b&m=&adv_sort=date&xminsize=&xmaxsize="},
      {"seven days", with([](auto &in) { in.AgeText = QStringLiteral("7 days"); }),
       "/index.php/?server=1&max=25&adv_age=7&q=a+b&m=&adv_sort=date&xminsize=&xmaxsize="},
      {"all ages", with([](auto &in) {
         in.AgeAll = true;
         in.AgeText = QStringLiteral("All");
       }),
       "/index.php/?server=1&max=25&adv_age=&q=a+b&m=&adv_sort=date&xminsize=&xmaxsize="},
      {"others with group, nfo search, oldest, sizes, both toggles", with([](auto &in) {
         in.Server = 2;
         in.Group = QStringLiteral("alt.binaries.x");
         in.ResultsPerPage = 100;
         in.SearchNfo = true;
         in.SortIndex = 1;
         in.MinSize = QStringLiteral("10");
         in.MaxSize = QStringLiteral("700");
         in.Collections = true;
         in.NfoOnly = true;
         // In UTF-8 "ä" is the two bytes C3 A4, and "&" has to become %26 or it would end the q
         // parameter early.
         in.Text = QStringLiteral("ä&x");
       }),
       "/index.php/?server=2&adv_g=alt.binaries.x&max=100&adv_age=14&q=%C3%A4%26x&m=n"
       "&adv_sort=asc_date&xminsize=10&xmaxsize=700&adv_col=on&adv_nfo=on"},
      {"poster sort", with([](auto &in) { in.SortIndex = 2; }),
       "/index.php/?server=1&max=25&adv_age=14&q=a+b&m=&adv_sort=poster&xminsize=&xmaxsize="},
      {"subject sort", with([](auto &in) { in.SortIndex = 3; }),
       "/index.php/?server=1&max=25&adv_age=14&q=a+b&m=&adv_sort=subject&xminsize=&xmaxsize="},
  };
  for (const QueryCase &c : cases) {
    EXPECT_EQ(BinsearchQuery::searchPath(c.input), QString::fromUtf8(c.path)) << c.name;
  }
}

TEST(BinsearchQuery, BrowseAndNzbRequests) {
  BinsearchQueryInput in;
  in.Group = QStringLiteral("alt.binaries.x");
  EXPECT_EQ(BinsearchQuery::browsePath(in), "/browse.php?bg=alt.binaries.x&adv_sort=date&max=25");
  // Server 1 was left out of the browse path above; server 2 adds its parameter between group and
  // sort.
  in.Server = 2;
  in.Collections = true;
  in.ResultsPerPage = 50;
  EXPECT_EQ(BinsearchQuery::browsePath(in),
            "/browse.php?bg=alt.binaries.x&server=2&adv_sort=date&max=50&adv_col=on");

  EXPECT_EQ(BinsearchQuery::nzbBody(QStringList() << "11"
                                                  << "7"),
            "action=nzb&11=on&7=on");
  // Without a link the server number completes the address, and server 1 is sent as an empty
  // value. With a link, "&amp;" is turned back into "&" and no server is added.
  EXPECT_EQ(BinsearchQuery::nzbPath({}, 1), "/fcgi/nzb.fcgi?server=");
  EXPECT_EQ(BinsearchQuery::nzbPath({}, 2), "/fcgi/nzb.fcgi?server=2");
  EXPECT_EQ(BinsearchQuery::nzbPath("/?b=x&amp;g=y", 1), "/?b=x&g=y&action=nzb");
}

} // namespace
