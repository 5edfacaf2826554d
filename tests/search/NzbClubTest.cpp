// The queries and result pages of the NZBClub and NZBSearch services.
#include "search/NzbClubPage.h"
#include "search/NzbClubQuery.h"
#include "search/NzbSearchPage.h"
#include "support/SearchServicePages.h"

#include <gtest/gtest.h>

using SearchServicePages::NzbClubRow;
using SearchServicePages::NzbSearchRow;

namespace {

// The arguments are positions in the size and age boxes, not sizes or days. Position 0 sends no
// parameter: withBoxes(0, 15, 0, 0) adds only sze=22.
NzbClubFilters withBoxes(int minSize, int maxSize, int minAge, int maxAge) {
  NzbClubFilters f;
  f.MinSize = minSize;
  f.MaxSize = maxSize;
  f.MinAge = minAge;
  f.MaxAge = maxAge;
  return f;
}

// NZBClub sends the size positions of these cases shifted by 7 (1 as 8, 15 as 22, 33 as 40) and
// the ages unchanged, while NZBSearch has its own letters and numbers for the positions. The sort
// parameter is the position plus one for both services: 0 gives st=1 and 4 gives st=5.
TEST(NzbClubQuery, QueriesOfBothServices) {
  NzbClubFilters flags;
  flags.Nfo = flags.Pass = flags.Spam = flags.Adult = true;
  flags.SortIndex = 4;
  // NZBClub queries carry this as rpp. The NZBSearch browse case below uses the same flags and
  // sends no rpp.
  flags.ResultsPerPage = QStringLiteral("100");
  NzbClubFilters passSpam;
  // The two services treat these flags in opposite ways. NZBClub adds sp=1 and ns=1 when they are
  // set; NZBSearch adds them when they are clear, so setting both shortens its query to q and st.
  passSpam.Pass = passSpam.Spam = true;
  const struct {
    QString got;
    const char *expected;
  } cases[] = {
      {NzbClubQuery::search(QStringLiteral("foo bar"), {}), "/search.aspx?q=foo+bar&st=1&rpp=25"},
      {NzbClubQuery::search(QString(), {}), "/search.aspx?q=&st=1&rpp=25"},
      {NzbClubQuery::search(QStringLiteral(" ä&"), withBoxes(1, 33, 1, 27)),
       "/search.aspx?q=+%C3%A4%26&st=1&szs=8&sze=40&ds=1&de=27&rpp=25"},
      {NzbClubQuery::search(QStringLiteral("x"), flags),
       "/search.aspx?q=x&st=5&nfo=1&sp=1&ns=1&ig=1&rpp=100"},
      {NzbClubQuery::browse(QStringLiteral("/search.aspx?gid=44"), withBoxes(0, 15, 0, 0)),
       "/search.aspx?gid=44&sze=22&rpp=25"},
      {NzbClubQuery::page(QStringLiteral("/search.aspx?q=foo+bar&st=1&rpp=25"), 2),
       "/search.aspx?q=foo+bar&st=1&rpp=25&page=2"},
      {NzbSearchQuery::search(QStringLiteral("foo bar"), {}),
       "/search.aspx?q=foo+bar&st=1&sp=1&ns=1"},
      {NzbSearchQuery::search(QStringLiteral("foo bar"), passSpam), "/search.aspx?q=foo+bar&st=1"},
      // "1G" sends M, "20G" 14, "2 months" C, "17 months" R.
      {NzbSearchQuery::search(QStringLiteral("a"), withBoxes(15, 33, 12, 27)),
       "/search.aspx?q=a&st=1&ss=M&se=14&ds=C&de=R&sp=1&ns=1"},
      {NzbSearchQuery::browse(QStringLiteral("/search.aspx?pid=5"), flags),
       "/search.aspx?pid=5&st=5&nfo=1&ig=1"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.got, QString::fromUtf8(c.expected));
  }
}

// A started page counts as a whole one: 51 results at 25 each need 3 pages, 50 need 2, and 0 need
// none. A page size that is no number gives the same 4 pages for 35 results as a size of 10.
TEST(NzbClubQuery, PageCounts) {
  const struct {
    int count;
    const char *perPage;
    int pages;
  } cases[] = {{51, "25", 3}, {50, "25", 2}, {0, "25", 0}, {250, "100", 3},
               {35, "10", 4}, {40, "10", 4}, {35, "x", 4}, {1, "50", 1}};
  for (const auto &c : cases) {
    EXPECT_EQ(NzbClubQuery::pageCount(c.count, QString::fromLatin1(c.perPage)), c.pages)
        << c.count << " " << c.perPage;
  }
}

// Units are decimal here, so "1024 MB" is 1024 * 1000000 bytes. The blank before the unit is
// required, an empty text is accepted as 0, and 99999999999999 GB is refused because about 10^23
// bytes do not fit in qint64.
TEST(NzbClubPage, SizeTexts) {
  const struct {
    const char *text;
    bool ok;
    qint64 bytes;
  } cases[] = {
      {"700 MB", true, 700000000},   {"1.25 GB", true, 1250000000},
      {"1.5 GB", true, 1500000000},  {"12 KB", true, 12000},
      {"512 B", true, 512},          {"1024 MB", true, 1024000000},
      {"1.05 GB", true, 1050000000}, {"", true, 0},
      {"1.5GB", false, 0},           {"700MB", false, 0},
      {"lots B", false, 0},          {"99999999999999 GB", false, 0},
  };
  for (const auto &c : cases) {
    qint64 bytes = 0;
    EXPECT_EQ(NzbClubPage::sizeBytes(QString::fromLatin1(c.text), bytes), c.ok) << c.text;
    // After a refusal only the return value matters; the byte count is not compared.
    if (c.ok) {
      EXPECT_EQ(bytes, c.bytes) << c.text;
    }
  }
}

// Bracket groups add up: "[40 files] [x 40 -2 y]" finds 40 + 40 = 80 parts and misses -2, so
// missing parts are kept as a negative number. A second group of five words discards even the 40
// found in the first.
TEST(NzbClubPage, PartCounts) {
  const struct {
    const char *stats;
    int found;
    // The lowest value below is written as minus 2147483648, a literal too large for int and so of
    // a wider type. The braces still accept it, because the constant result fits in int.
    int missing;
  } cases[] = {
      {"[40 files] [x 40 -2 y]", 80, -2},
      {"no brackets", 0, 0},
      {"[7 NFO]", 7, 0},
      {"[a 40 b]", 40, 0},
      {"[40 files] [a b c d e]", 0, 0},
      {"[999999 files]", 0, 0},
      {"] [3 x]", 0, 0},
      {"[x 10 5 y]", 0, 0},
      // Sums past the ends of int stop there.
      {"[2147483000 files] [2147483000 files]", 2147483647, 0},
      {"[x 2147483000 -2147483000 y] [x 2147483000 -2147483000 y]", 2147483647, -2147483648}};
  for (const auto &c : cases) {
    // Both start at -1, which no case expects, so an output that readPartCounts() leaves unset
    // fails even where 0 is right.
    int found = -1;
    int missing = -1;
    NzbClubPage::readPartCounts(QString::fromLatin1(c.stats), found, missing);
    EXPECT_EQ(found, c.found) << c.stats;
    EXPECT_EQ(missing, c.missing) << c.stats;
  }
}

// The first row is the builder's default; the second changes the fields that lead to other icons,
// units and counts. The 51 is the total named by the page and does not depend on the two rows it
// holds.
TEST(NzbClubPage, RowsOfAResultPage) {
  NzbClubRow second;
  second.Subject = QStringLiteral("Locked");
  second.Icons = QStringLiteral("<img src=\"/i/password.png\"><img src=\"/i/warning.png\">");
  second.Stats = QStringLiteral("[3 NFO]  [ignored 1 -1 x]");
  second.Size = QStringLiteral("512 B");
  second.Files = QStringLiteral("[1]");
  second.Age = QStringLiteral("5 h");
  const NzbClubPage::Parsed p =
      NzbClubPage::parse(SearchServicePages::nzbClubPage({NzbClubRow(), second}, 51), false);
  // The assertions end the test early on a bad page, since Rows.at() below needs two rows and the
  // references a and b point into p.
  ASSERT_EQ(p.Result, NzbClubPage::Parsed::Listed);
  EXPECT_EQ(p.ResultCount, 51);
  EXPECT_FALSE(p.RowError);
  ASSERT_EQ(p.Rows.size(), 2);
  const TNZBClubResult &a = p.Rows.at(0);
  EXPECT_EQ(a.Subject, "Some.Show.S01E01 [1/9]");
  EXPECT_EQ(a.ViewLink, "/nzb_view/900");
  EXPECT_EQ(a.Group, "alt.binaries.test");
  EXPECT_EQ(a.GroupLink, "/search.aspx?gid=44");
  EXPECT_EQ(a.Poster, "po&ster@example.invalid");
  EXPECT_EQ(a.PosterLink, "/search.aspx?pid=77");
  EXPECT_EQ(a.SizeText, "1024 MB");
  EXPECT_EQ(a.Size, 1024000000);
  EXPECT_EQ(a.Files, 12);
  EXPECT_EQ(a.AgeText, "3d");
  // Three days of 1440 minutes each; the "5 h" of the second row gives 5 * 60 = 300.
  EXPECT_EQ(a.AgeMinutes, 4320);
  EXPECT_FLOAT_EQ(a.Percent, 97.5f);
  EXPECT_TRUE(a.Incomplete);
  EXPECT_FALSE(a.HasNfo);
  EXPECT_EQ(a.NzbLink, "/nzb_get/900/Some.Show.nzb");
  const TNZBClubResult &b = p.Rows.at(1);
  // The row was given password.png and warning.png and no other icon, so of the three icon flags
  // just Problem stays false.
  EXPECT_TRUE(b.PasswordProtected);
  EXPECT_TRUE(b.Warning);
  EXPECT_FALSE(b.Problem);
  EXPECT_TRUE(b.HasNfo);      // the text is cut after "NFO]" before the two blanks
  EXPECT_FALSE(b.Incomplete); // so the second group is not read
  EXPECT_FLOAT_EQ(b.Percent, 100.0f);
  EXPECT_EQ(b.Size, 512);
  EXPECT_EQ(b.Files, 1);
  EXPECT_EQ(b.AgeMinutes, 300);
}

// A row that cannot be read ends the reading but does not spoil the page: the outcome is still
// Listed, RowError is set and the good third row is not reached. The page as a whole is Unreadable
// when its frame fails, as with a missing tbody end or a total that is no number.
TEST(NzbClubPage, BrokenRowsAndPages) {
  const auto rowWith = [](auto change) {
    NzbClubRow r;
    change(r);
    return r;
  };
  // Each list puts one broken row between two good ones, so stopping at it (1 row) can be told
  // from skipping it (2 rows). In the last list 6666666666666666 * 1440 is about 9.6e18, above the
  // qint64 limit of about 9.2e18.
  const QList<NzbClubRow> brokenRows[] = {
      {NzbClubRow(), rowWith([](NzbClubRow &r) { r.Age = QStringLiteral("2 w"); }), NzbClubRow()},
      {NzbClubRow(), rowWith([](NzbClubRow &r) { r.Size = QStringLiteral("700MB"); }),
       NzbClubRow()},
      {NzbClubRow(), rowWith([](NzbClubRow &r) { r.NoStatsSpan = true; }), NzbClubRow()},
      // An age whose minutes do not fit in 64 bits.
      {NzbClubRow(), rowWith([](NzbClubRow &r) { r.Age = QStringLiteral("6666666666666666 d"); }),
       NzbClubRow()},
  };
  for (const auto &rows : brokenRows) {
    const NzbClubPage::Parsed p =
        NzbClubPage::parse(SearchServicePages::nzbClubPage(rows, 3), false);
    EXPECT_EQ(p.Result, NzbClubPage::Parsed::Listed);
    EXPECT_TRUE(p.RowError);
    EXPECT_EQ(p.Rows.size(), 1); // the rows before the broken one stay
  }

  // Stays const and is copied for each damaged variant, because replace() changes the array it is
  // called on.
  const QByteArray good = SearchServicePages::nzbClubPage({NzbClubRow()}, 3);
  // The same bytes have two outcomes below: as the answer to a search they are Listed with no
  // known total (-1), as the answer to a page request they are Unreadable.
  const QByteArray single = SearchServicePages::nzbClubPage({NzbClubRow()}, -1);
  const struct {
    QByteArray body;
    bool pageRequest;
    NzbClubPage::Parsed::Outcome outcome;
    int count;
  } pages[] = {
      {SearchServicePages::nzbClubNoResultsPage(), false, NzbClubPage::Parsed::NoResults, -1},
      {single, false, NzbClubPage::Parsed::Listed, -1},
      {single, true, NzbClubPage::Parsed::Unreadable, -1},
      {QByteArray(good).replace("of 3 results", "of many results"), false,
       NzbClubPage::Parsed::Unreadable, -1},
      {QByteArray(good).replace("</tbody>", ""), false, NzbClubPage::Parsed::Unreadable, 3},
      {good.left(good.size() / 2), false, NzbClubPage::Parsed::Unreadable, -1},
      {QByteArray(), true, NzbClubPage::Parsed::Unreadable, -1},
      {QByteArray(4 * 1024 * 1024, '<'), false, NzbClubPage::Parsed::Unreadable, -1},
      {QByteArray("\xff\xfe<tbody>\x80\x81</tbody>"), false, NzbClubPage::Parsed::Listed, -1},
  };
  for (const auto &c : pages) {
    const NzbClubPage::Parsed p = NzbClubPage::parse(c.body, c.pageRequest);
    // The message is cut to 80 bytes, as one of the bodies is 4 MiB long.
    EXPECT_EQ(p.Result, c.outcome) << c.body.left(80).constData();
    // The total is compared for listed pages alone; the count column of the other outcomes takes
    // no part.
    if (p.Result == NzbClubPage::Parsed::Listed) {
      EXPECT_EQ(p.ResultCount, c.count);
    }
  }
}

// Ages are shortened to the number and the first letter of the unit, so minutes and months both
// end in "m". AgeMinutes tells them apart: "20 minutes" is 20, "2 months" is 2 * 30 * 1440 =
// 86400. A month counts as 30 days and a week as 7.
TEST(NzbSearchPage, RowsAndAges) {
  // Goes second on both kinds of page in this test, with its own flags and size, so that values
  // carried over from the first row would show.
  NzbSearchRow locked;
  locked.Password = true;
  locked.Files = QStringLiteral("3 files");
  locked.Size = QStringLiteral("12 KB");
  const struct {
    const char *age;
    const char *text;
    qint64 minutes;
  } ages[] = {{"3 hours", "3h", 180},
              {"20 minutes", "20m", 20},
              {"5 days", "5d", 7200},
              {"2 weeks", "2w", 20160},
              {"2 months", "2m", 86400}};
  for (const auto &a : ages) {
    NzbSearchRow r;
    r.Age = QString::fromLatin1(a.age);
    const NzbSearchPage::Parsed p =
        NzbSearchPage::parse(SearchServicePages::nzbSearchPage({r, locked}, 35), false);
    ASSERT_EQ(p.Result, NzbSearchPage::Parsed::Listed);
    ASSERT_EQ(p.Rows.size(), 2);
    EXPECT_EQ(p.Rows.at(0).AgeText, QString::fromLatin1(a.text));
    EXPECT_EQ(p.Rows.at(0).AgeMinutes, a.minutes) << a.age;
  }
  const NzbSearchPage::Parsed p =
      NzbSearchPage::parse(SearchServicePages::nzbSearchPage({NzbSearchRow(), locked}, 35), false);
  EXPECT_EQ(p.ResultCount, 35);
  const TNZBSearchResult &a = p.Rows.at(0);
  EXPECT_EQ(a.Subject, "Other.Film.2020");
  EXPECT_EQ(a.NzbLink, "/nzb.aspx?id=31");
  EXPECT_EQ(a.Poster, "Po <ster>");
  EXPECT_EQ(a.PosterLink, "/search.aspx?pid=5");
  EXPECT_EQ(a.Group, "alt.binaries.film");
  EXPECT_EQ(a.GroupLink, "/search.aspx?gid=6");
  EXPECT_EQ(a.Files, 12);
  EXPECT_TRUE(a.Incomplete);
  EXPECT_FALSE(a.PasswordProtected);
  EXPECT_EQ(a.SizeText, "1400 MB");
  EXPECT_EQ(a.Size, 1400000000);
  EXPECT_TRUE(p.Rows.at(1).PasswordProtected);
  EXPECT_FALSE(p.Rows.at(1).Incomplete);
  EXPECT_EQ(p.Rows.at(1).Size, 12000);
}

// Broken rows have two effects here. An unreadable file count or age makes the whole page
// Unreadable and drops even the good first row. A row built with NoSpan leaves the page Listed,
// keeps the row before it and sets RowError.
TEST(NzbSearchPage, EmptySingleAndBrokenPages) {
  NzbSearchRow badCount;
  badCount.Files = QStringLiteral("many files");
  NzbSearchRow badAge;
  badAge.Age = QStringLiteral("old days");
  NzbSearchRow noSpan;
  noSpan.NoSpan = true;
  // An age whose minutes do not fit in 64 bits.
  NzbSearchRow endlessAge;
  endlessAge.Age = QStringLiteral("6666666666666666 days");
  // Read as a page request this body gives NoResults, where the single NZBClub page above gives
  // Unreadable.
  const QByteArray single = SearchServicePages::nzbSearchPage({NzbSearchRow()}, -1);
  const struct {
    QByteArray body;
    bool pageRequest;
    NzbSearchPage::Parsed::Outcome outcome;
    int rows;
    bool rowError;
  } cases[] = {
      {SearchServicePages::nzbSearchNoRecordsPage(), false, NzbSearchPage::Parsed::NoResults, 0,
       false},
      {single, false, NzbSearchPage::Parsed::Listed, 1, false},
      {single, true, NzbSearchPage::Parsed::NoResults, 0, false},
      {SearchServicePages::nzbSearchPage({NzbSearchRow(), badCount}, 20), false,
       NzbSearchPage::Parsed::Unreadable, 0, false},
      {SearchServicePages::nzbSearchPage({NzbSearchRow(), badAge}, 20), true,
       NzbSearchPage::Parsed::Unreadable, 0, false},
      {SearchServicePages::nzbSearchPage({NzbSearchRow(), endlessAge}, 20), true,
       NzbSearchPage::Parsed::Unreadable, 0, false},
      {SearchServicePages::nzbSearchPage({NzbSearchRow(), noSpan, NzbSearchRow()}, 20), false,
       NzbSearchPage::Parsed::Listed, 1, true},
      {QByteArray(SearchServicePages::nzbSearchPage({NzbSearchRow()}, 20)).replace("of 20", "of x"),
       false, NzbSearchPage::Parsed::Unreadable, 0, false},
      {QByteArray(SearchServicePages::nzbSearchPage({NzbSearchRow()}, 20)).replace("</tbody>", ""),
       false, NzbSearchPage::Parsed::Unreadable, 0, false},
      {QByteArray(3 * 1024 * 1024, 'a'), false, NzbSearchPage::Parsed::Unreadable, 0, false},
  };
  for (const auto &c : cases) {
    const NzbSearchPage::Parsed p = NzbSearchPage::parse(c.body, c.pageRequest);
    EXPECT_EQ(p.Result, c.outcome) << c.body.left(120).constData();
    // Checked for every outcome, so rows read before a failure must not be left in an Unreadable
    // result.
    EXPECT_EQ(p.Rows.size(), c.rows) << c.body.left(120).constData();
    EXPECT_EQ(p.RowError, c.rowError);
  }
}

} // namespace
