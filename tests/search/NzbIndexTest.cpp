/*
 * Checks the request texts of NzbIndexQuery and what NzbIndexPage reads from result pages and the
 * group list. queryText() turns the input into one query, and the search and paging calls build
 * their addresses from such a text. The page tests mostly take HTML from SearchServicePages, parse
 * it and compare rows, page count and flags, then damage pages to see what survives.
 */
#include "search/NzbIndexPage.h"
#include "search/NzbIndexQuery.h"
#include "support/SearchServicePages.h"

#include <gtest/gtest.h>

using SearchServicePages::NzbIndexRow;

namespace {

TEST(NzbIndexQuery, QueriesAndPages) {
  NzbIndexQueryInput in;
  in.Text = QStringLiteral("a b");
  in.ResultsPerPage = QStringLiteral("25");
  in.SortIndex = 0;
  // A size limit of "0" is sent as an empty maxsize, as the first query expects.
  in.MaxSize = QStringLiteral("0");
  const QString q = NzbIndexQuery::queryText(in);
  EXPECT_EQ(NzbIndexQuery::searchPath(q),
            "/search/?q=a+b&age=&max=25&sort=age_desc&minsize=&maxsize=&poster=&hidespam=0&more=1");

  in.AgeAll = false;
  // Just the number is sent, as age=30; the first query sent an empty age.
  in.AgeText = QStringLiteral("30 days");
  in.SortIndex = 2;
  in.MinSize = QStringLiteral("10");
  in.MaxSize = QStringLiteral("700");
  in.Complete = true;
  in.HideSpam = true;
  in.GroupId = QStringLiteral("42");
  // Kept as its own text because the paging calls only add to it. They take page numbers counted
  // from 1, while p counts from 0: next from page 1 is p=1, previous from page 3 is also p=1, and
  // previous from page 2 leaves p out.
  const QString g = NzbIndexQuery::queryText(in);
  EXPECT_EQ(g, "search/?q=a+b&age=30&max=25&sort=sizedesc&minsize=10&maxsize=700&poster="
               "&complete=1&hidespam=1&g[]=42");
  // The page requests carry the group, never "&more=1".
  EXPECT_EQ(NzbIndexQuery::nextPagePath(g, 1), "/" + g + "&p=1");
  EXPECT_EQ(NzbIndexQuery::previousPagePath(g, 2), "/" + g);
  EXPECT_EQ(NzbIndexQuery::previousPagePath(g, 3), "/" + g + "&p=1");
  EXPECT_EQ(NzbIndexQuery::directPagePath(g, 1), "/" + g + "&p=0");
  EXPECT_EQ(NzbIndexQuery::nzbBody(QStringList() << "1"
                                                 << "2"
                                                 << "3"),
            "n=zendrik&r%5B%5D=1&r%5B%5D=2&r%5B%5D=3");
  EXPECT_EQ(NzbIndexQuery::nzbPath(), "/download/");
}

TEST(NzbIndexPage, RowsCountsSizesAndAges) {
  NzbIndexRow a;
  a.Nfo = QStringLiteral("https://nzbindex.example.invalid/nfo/555/");
  NzbIndexRow b;
  b.Id = QStringLiteral("556");
  b.Subject = QStringLiteral("Single");
  b.Counts = QStringLiteral("1 file (40 parts)");
  b.Size = QStringLiteral("512 B");
  b.Age = QStringLiteral("5 hours");
  b.Password = true;
  const NzbIndexPage::Parsed p =
      NzbIndexPage::parse(SearchServicePages::nzbIndexPage({a, b}, 7, true));
  EXPECT_TRUE(p.HasResults);
  EXPECT_FALSE(p.ParseError);
  EXPECT_EQ(p.PageCount, 7);
  ASSERT_EQ(p.Rows.size(), 2);
  const TNZBIndexResult &r = p.Rows[0];
  EXPECT_EQ(r.Id, "555");
  EXPECT_EQ(r.Subject, "Some Show.S01E01 & more");
  EXPECT_EQ(r.Files, 3);
  EXPECT_FLOAT_EQ(r.Percent, 90.0f);
  EXPECT_TRUE(r.Incomplete);
  EXPECT_EQ(r.Poster, "po<st>er@example.invalid");
  EXPECT_EQ(r.SizeText, "1234.56 MB");
  // One decimal is used: 1234.56 MB counts as 1234.5 * 1000000 bytes, while SizeText keeps both
  // digits.
  EXPECT_EQ(r.Size, 1234500000);
  EXPECT_EQ(r.Group, "alt.binaries.test");
  EXPECT_EQ(r.AgeText, "2.5 days");
  // Ages are kept in whole hours: 2.5 * 24 = 60, and the "30 minutes" cell at the end of this test
  // gives 0.
  EXPECT_EQ(r.AgeHours, 60);
  EXPECT_EQ(r.NfoLink, "https://nzbindex.example.invalid/nfo/555/");
  EXPECT_FALSE(r.PasswordProtected);
  EXPECT_FLOAT_EQ(p.Rows[1].Percent, 100.0f);
  EXPECT_FALSE(p.Rows[1].Incomplete);
  EXPECT_EQ(p.Rows[1].Size, 512);
  EXPECT_EQ(p.Rows[1].AgeHours, 5);
  EXPECT_TRUE(p.Rows[1].PasswordProtected);
  EXPECT_TRUE(p.Rows[1].NfoLink.isEmpty());

  struct {
    const char *size;
    qint64 bytes;
  } sizes[] = {{"2.0 GB", 2000000000}, {"850.3 KB", 850300}, {"700 MB", 700000000}};
  for (const auto &s : sizes) {
    TNZBIndexResult row;
    // The cell reader is called directly, each time with a fresh row. ASSERT stops the test when a
    // cell is refused, since its Size would then mean nothing.
    ASSERT_TRUE(NzbIndexPage::readSizeCell(
        QStringLiteral("<td><div>%1</div></td>").arg(QLatin1String(s.size)), row));
    EXPECT_EQ(row.Size, s.bytes) << s.size;
  }
  TNZBIndexResult row;
  ASSERT_TRUE(NzbIndexPage::readAgeCell(QStringLiteral("<td>30 minutes</td>"), row));
  EXPECT_EQ(row.AgeHours, 0);
}

// Without a tbody HasResults is false; with one that never closes ParseError is set and no rows
// are kept.
TEST(NzbIndexPage, BrokenPagesAndRows) {
  EXPECT_FALSE(NzbIndexPage::parse("<html>maintenance</html>").HasResults);
  const NzbIndexPage::Parsed open = NzbIndexPage::parse("<tbody><tr><td>");
  EXPECT_TRUE(open.ParseError);
  EXPECT_TRUE(open.Rows.isEmpty());

  NzbIndexRow good;
  NzbIndexRow bad;
  bad.Counts = QStringLiteral("many files (lots of parts)");
  NzbIndexRow after;
  const NzbIndexPage::Parsed p =
      NzbIndexPage::parse(SearchServicePages::nzbIndexPage({good, bad, after}, 1));
  EXPECT_TRUE(p.ParseError);
  EXPECT_EQ(p.Rows.size(), 1); // the rows before the broken one stay

  QByteArray unreadableCount = SearchServicePages::nzbIndexPage({good}, 1);
  // replace() does nothing when the text is absent, so this wording has to match the page
  // builder's. An unreadable number, or one beyond 32 bits like 99999999999, counts as 1 page.
  unreadableCount.replace("on 1 pages", "on many pages");
  EXPECT_EQ(NzbIndexPage::parse(unreadableCount).PageCount, 1);
  QByteArray hugeCount = SearchServicePages::nzbIndexPage({good}, 1);
  hugeCount.replace("on 1 pages", "on 99999999999 pages");
  EXPECT_EQ(NzbIndexPage::parse(hugeCount).PageCount, 1);
}

// Each entry becomes a pair of the group's name and its input value, in page order.
TEST(NzbIndexPage, GroupList) {
  const auto groups = NzbIndexPage::groups(
      SearchServicePages::nzbIndexGroupList({{"alt.binaries.a", "11"}, {"alt.binaries.b", "12"}}));
  ASSERT_EQ(groups.size(), 2);
  EXPECT_EQ(groups[0].first, "alt.binaries.a");
  EXPECT_EQ(groups[0].second, "11");
  EXPECT_TRUE(NzbIndexPage::groups("<li><input value=\"1\"> a</label></li>").isEmpty());
}

} // namespace
