// NZBKing's requests and pages: the addresses of each request, the rows,
// token and pager links of result pages, a collection's files and the group
// list, read from pages built from the service's markers; broken rows and
// pages.
#include "search/NzbKingPage.h"
#include "search/NzbKingQuery.h"
#include "support/SearchServicePages.h"

#include <gtest/gtest.h>

using SearchServicePages::NzbKingRow;

namespace {

// The bool of pagePath() picks the joining sign: true for an address that already has a query,
// which gets "&", and false for a group address, which gets "?". groupListPath() turns a page
// number counted from 0 into an offset of 500 per page, so 7 gives 3500.
TEST(NzbKingQuery, AddressesOfEachRequest) {
  const struct {
    // Search text is encoded, but a group name goes into the path as it is, blank included.
    QString got;
    const char *want;
  } cases[] = {
      {NzbKingQuery::searchPath(QString()), "/search/?q="},
      {NzbKingQuery::searchPath(QStringLiteral("big buck & bunny")),
       "/search/?q=big+buck+%26+bunny"},
      {NzbKingQuery::browsePath(QStringLiteral("alt.binaries.some group")),
       "/group/alt.binaries.some group/"},
      {NzbKingQuery::pagePath(QStringLiteral("/search/?q=a"), true, QStringLiteral("dl=X1"), 50),
       "/search/?q=a&dl=X1&o=50"},
      {NzbKingQuery::pagePath(QStringLiteral("/group/g/"), false, QStringLiteral("dg=Y"), 0),
       "/group/g/?dg=Y&o=0"},
      {NzbKingQuery::groupListPath(0), "/groups/?o=0"},
      {NzbKingQuery::groupListPath(7), "/groups/?o=3500"},
      {NzbKingQuery::collectionPath(QStringLiteral("/details:1/?a=1&amp;b=2")),
       "/details:1/?a=1&b=2"},
      {NzbKingQuery::nzbPath(), "/nzb/"},
      {NzbKingQuery::nzbPath(QStringLiteral("/details:1/?a=1")), "/details:1/?a=1&action=nzb"},
      {QString::fromLatin1(NzbKingQuery::nzbBody(QStringLiteral("tok"), QStringLiteral("k1"))),
       "csrfmiddlewaretoken=tok&nzb=k1"},
      {QString::fromLatin1(NzbKingQuery::nzbBody(QString(), QStringLiteral("k1"))),
       "csrfmiddlewaretoken=&nzb=k1"},
      {QString::fromLatin1(NzbKingQuery::tokenCookie(QStringLiteral("tok"))), "csrftoken=tok"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(c.got, QString::fromLatin1(c.want));
  }
}

// Units are powers of 1024, unlike the decimal sizes expected of NZBClub, NZBSearch and NZBIndex:
// 700 * 1048576 = 734003200. The letter case of the unit does not matter. A text without a
// readable number and one of KB, MB or GB gives 1, which is also what "512 B" gets.
TEST(NzbKingDetails, SizesInBinaryUnits) {
  const struct {
    const char *text;
    qint64 bytes;
  } cases[] = {{"700 MB", 734003200}, {"1.5 GB", 1610612736}, {"3 KB", 3072},
               {"512 B", 1},          {"many MB", 1},         {"", 1},
               {"0.5 mb", 524288}};
  for (const auto &c : cases) {
    EXPECT_EQ(NzbKingPage::sizeFromText(QString::fromLatin1(c.text)), c.bytes) << c.text;
  }
}

// The percentage is the first count over the second, so 49/50 gives 98. A total of 0 works as if
// it were 1: 12/0 gives 1200 and the row is not incomplete. Blanks and line ends before the counts
// are skipped.
TEST(NzbKingDetails, PartCountsLinksAndSize) {
  const struct {
    const char *details;
    float percent;
    bool incomplete;
    const char *sizeText;
  } cases[] = {
      {"size: 700 MB\nparts: 50/50\n", 100.0f, false, "700 MB"},
      {"size: 700 MB<br>\nparts: 49/50\n", 98.0f, true, "700 MB"},
      {"size: 1 GB\nparts: 12/0\n", 1200.0f, false, "1 GB"},
      {"size: 1 GB\nparts: 0/12\n", 0.0f, true, "1 GB"},
      {"size: 1 GB\nparts: \n  7/8\n", 87.5f, true, "1 GB"},
      // No readable counts: the row keeps its defaults and reading goes on.
      {"size: 1 GB\nparts: many\n", 100.0f, false, "1 GB"},
      {"size: 2 GB\n", 100.0f, false, "2 GB"},
      // Counts without a size are not read.
      {"parts: 1/4\n", 100.0f, false, ""},
  };
  for (const auto &c : cases) {
    // A fresh row for each case, because unreadable counts leave Percent and Incomplete untouched
    // and the cases expect their defaults.
    TNZBKingResult row;
    NzbKingPage::readDetails(QString::fromLatin1(c.details), row);
    EXPECT_FLOAT_EQ(row.Percent, c.percent) << c.details;
    EXPECT_EQ(row.Incomplete, c.incomplete) << c.details;
    EXPECT_EQ(row.SizeText, QString::fromLatin1(c.sizeText)) << c.details;
  }
  // Links are found whatever their letter case, and also when the details name no size. The
  // collection link keeps its "&amp;" in the row; collectionPath() is what decodes it.
  TNZBKingResult row;
  NzbKingPage::readDetails(
      QStringLiteral("<a href=\"/details:77/?x=1&amp;y=2\">c</a> <A HREF=\"/NFO:77/\">n</A>"), row);
  EXPECT_EQ(row.CollectionLink, "/details:77/?x=1&amp;y=2");
  EXPECT_EQ(row.NfoLink, "/NFO:77/");
  EXPECT_EQ(row.Size, 0); // without "size: " nothing of it
}

// An age without a known unit gets 142560 minutes, which is 99 days of 1440. A known unit with an
// unreadable number, as in "xd", gives 1 minute instead. With seconds allowed, "3 sek" is shown as
// "0h" and also counts as 1 minute.
TEST(NzbKingDetails, AgesAndTheirMinutes) {
  const struct {
    const char *text;
    const char *shown;
    int minutes;
    bool withSeconds;
  } cases[] = {
      {"3 sek", "0h", 1, true},          {"2d", "2d", 2880, true}, {"5h", "5h", 300, true},
      {"20m", "20m", 20, true},          {"xd", "xd", 1, true},    {"soon", "soon", 142560, true},
      {"3 sek", "3 sek", 142560, false}, // collection pages know no seconds
  };
  for (const auto &c : cases) {
    TNZBKingResult row;
    // readAge() takes its input from AgeText and may overwrite it, so the text has to be in the
    // row before the call.
    row.AgeText = QString::fromLatin1(c.text);
    NzbKingPage::readAge(row, c.withSeconds);
    EXPECT_EQ(row.AgeText, QString::fromLatin1(c.shown)) << c.text;
    EXPECT_EQ(row.AgeMinutes, c.minutes) << c.text;
  }
}

TEST(NzbKingPageRead, SearchPageGivesRowsTokenAndPager) {
  NzbKingRow second;
  second.Id = QStringLiteral("k200");
  second.Subject = QStringLiteral("Second &amp; Last");
  // These details hold no links, so the NfoLink of this row is expected to be empty although the
  // row before it has one.
  second.Details = QStringLiteral("size: 1.5 GB\nparts: 0/12\n");
  second.Age = QStringLiteral("3 sek");
  const NzbKingPage::Parsed p = NzbKingPage::parse(
      SearchServicePages::nzbKingPage({NzbKingRow(), second}, false, QStringLiteral("T0K3n"),
                                      QStringLiteral("dg=PREV123"), QStringLiteral("dl=NEXT456")),
      false);
  EXPECT_FALSE(p.Unreadable);
  ASSERT_EQ(p.Rows.size(), 2);
  const TNZBKingResult &a = p.Rows.at(0);
  EXPECT_EQ(a.Id, "k100");
  EXPECT_EQ(a.Subject, "King.Release [01/20] - \"a.rar\"");
  EXPECT_EQ(a.Poster, "king&co@example.invalid");
  EXPECT_EQ(a.Group, "alt.binaries.king");
  EXPECT_EQ(a.AgeText, "2d");
  EXPECT_EQ(a.AgeMinutes, 2880);
  EXPECT_EQ(a.SizeText, "700 MB");
  EXPECT_EQ(a.Size, 734003200);
  EXPECT_EQ(a.CollectionLink, "/details:k100/?a=1&amp;b=2");
  EXPECT_EQ(a.NfoLink, "/nfo:k100/");
  EXPECT_FLOAT_EQ(a.Percent, 100.0f);
  const TNZBKingResult &b = p.Rows.at(1);
  EXPECT_EQ(b.Subject, "Second & Last");
  EXPECT_EQ(b.Size, 1610612736);
  EXPECT_TRUE(b.Incomplete);
  EXPECT_EQ(b.AgeText, "0h");
  EXPECT_EQ(b.AgeMinutes, 1);
  EXPECT_TRUE(b.NfoLink.isEmpty());
  EXPECT_TRUE(p.HasToken);
  EXPECT_EQ(p.Token, "T0K3n");
  EXPECT_TRUE(p.PrevEnabled);
  EXPECT_TRUE(p.NextEnabled);
  EXPECT_EQ(p.PrevMarker, "dg=PREV123"); // cut before the "&amp;" that follows
  EXPECT_EQ(p.NextMarker, "dl=NEXT456");
}

TEST(NzbKingPageRead, PagerTokenAndMarkersEdgeCases) {
  // The first page: no "previous", no token on the page.
  NzbKingPage::Parsed p = NzbKingPage::parse(
      SearchServicePages::nzbKingPage({NzbKingRow()}, false, {}, {}, QStringLiteral("dl=N")),
      false);
  EXPECT_FALSE(p.PrevEnabled);
  EXPECT_TRUE(p.NextEnabled);
  EXPECT_FALSE(p.HasToken);
  // A marker is at most 25 characters from its key.
  p = NzbKingPage::parse(SearchServicePages::nzbKingPage({NzbKingRow()}, false, {}, {},
                                                         QStringLiteral("dl=") + QString(40, 'x')),
                         false);
  // The limit of 25 includes the key: 3 characters of "dl=" and 22 of the 40 that follow.
  EXPECT_EQ(p.NextMarker, QStringLiteral("dl=") + QString(22, 'x'));
  // A token whose quote is not among the next 100 characters is empty.
  p = NzbKingPage::parse(SearchServicePages::nzbKingPage({NzbKingRow()}, false, QString(100, 'a')),
                         false);
  // The token field was found although its value is unusable, so HasToken alone does not promise a
  // token. With 100 letters the closing quote is the 101st character; with 99 it is the 100th and
  // still within reach.
  EXPECT_TRUE(p.HasToken);
  EXPECT_TRUE(p.Token.isEmpty());
  p = NzbKingPage::parse(SearchServicePages::nzbKingPage({NzbKingRow()}, false, QString(99, 'a')),
                         false);
  EXPECT_EQ(p.Token, QString(99, 'a'));
  // A token that would break the Cookie header is not believed, also one
  // that ends in a line end.
  for (const QString &token : {QStringLiteral("a;b=c"), QStringLiteral("ab\n"),
                               QStringLiteral("ab\r\n"), QStringLiteral("a b")}) {
    // Names the token in a failure message. In a Cookie header ";" starts another pair and a line
    // end closes the header line; the blank is refused as well.
    SCOPED_TRACE(token.toStdString());
    p = NzbKingPage::parse(SearchServicePages::nzbKingPage({NzbKingRow()}, false, token), false);
    EXPECT_TRUE(p.HasToken);
    EXPECT_TRUE(p.Token.isEmpty());
  }
}

// The second argument of parse() chooses the start marker to look for, so it has to match the kind
// of page requested. A page that says nothing was found is readable and has no rows, while a page
// without the expected markers is Unreadable. Callers can thus tell an empty result from a failed
// one.
TEST(NzbKingPageRead, BrowsePagesAndPagesThatAreNotResults) {
  EXPECT_EQ(NzbKingPage::parse(SearchServicePages::nzbKingPage({NzbKingRow()}, true, {}), true)
                .Rows.size(),
            1);
  // A search page read as a browse page lacks its start marker.
  EXPECT_TRUE(NzbKingPage::parse(SearchServicePages::nzbKingPage({NzbKingRow()}, false, {}), true)
                  .Unreadable);
  const NzbKingPage::Parsed nothing =
      NzbKingPage::parse(SearchServicePages::nzbKingNothingFoundPage(), false);
  EXPECT_FALSE(nothing.Unreadable);
  EXPECT_TRUE(nothing.Rows.isEmpty());
  // Cutting this page at the footer shows that the end marker is needed too: no row from before
  // the cut is returned.
  const QByteArray whole = SearchServicePages::nzbKingPage({NzbKingRow()}, false, {});
  const QByteArray cases[] = {
      QByteArrayLiteral("<html><body>Service unavailable</body></html>"),
      whole.left(whole.indexOf("<div id=\"footer-spacer\">")), // cut off before the footer
      QByteArray(),
  };
  for (const QByteArray &page : cases) {
    const NzbKingPage::Parsed p = NzbKingPage::parse(page, false);
    EXPECT_TRUE(p.Unreadable) << page.constData();
    EXPECT_TRUE(p.Rows.isEmpty());
  }
  // Without the result table there are no rows and no pager.
  QByteArray noTable = SearchServicePages::nzbKingPage({NzbKingRow()}, false, {}, {}, "dl=x");
  // The page was built with a next marker of "dl=x", so NextEnabled would be true if the pager
  // were still looked for.
  noTable.replace("class=\"xMenuT\"", "class=\"other\"");
  const NzbKingPage::Parsed p = NzbKingPage::parse(noTable, false);
  EXPECT_FALSE(p.Unreadable);
  EXPECT_TRUE(p.Rows.isEmpty());
  EXPECT_FALSE(p.NextEnabled);
}

// Reading goes on after a broken row, where NZBClub and NZBIndex stop. The row with neither id nor
// subject is dropped and counted; the row whose size, counts and age are unreadable stays, with
// substitute values.
TEST(NzbKingPageRead, BrokenRowsAreCountedAndTheRestIsRead) {
  NzbKingRow broken;
  broken.Id.clear();
  broken.Subject.clear();
  broken.Details = QStringLiteral("size: <<<\nparts: /\n");
  NzbKingRow odd; // a size without a unit, an age without a number
  odd.Id = QStringLiteral("k300");
  odd.Details = QStringLiteral("size: lots\nparts: 3/x\n");
  odd.Age = QStringLiteral("d");
  const NzbKingPage::Parsed p = NzbKingPage::parse(
      SearchServicePages::nzbKingPage({NzbKingRow(), broken, odd}, false, {}), false);
  EXPECT_EQ(p.BrokenRows, 1);
  ASSERT_EQ(p.Rows.size(), 2);
  EXPECT_EQ(p.Rows.at(1).Id, "k300");
  // 1 marks a size that was named but could not be read; details without "size: " leave Size at 0.
  EXPECT_EQ(p.Rows.at(1).Size, 1);
  EXPECT_EQ(p.Rows.at(1).AgeMinutes, 1);
  EXPECT_FLOAT_EQ(p.Rows.at(1).Percent, 100.0f);
}

// Files of a collection have their counts in brackets, not after "parts: ", and no size, so
// SizeText stays empty and Size 0. Counts that cannot be read give 99 percent here, where a result
// page keeps 100.
TEST(NzbKingPageRead, CollectionFiles) {
  NzbKingRow file;
  file.Id = QStringLiteral("f1");
  file.Subject = QStringLiteral("King.Release.part01.rar");
  file.Details = QStringLiteral("( 49 / 50 )");
  // The poster is percent-encoded on this page; %40 is read back as "@".
  file.Poster = QStringLiteral("king%40example.invalid");
  file.Age = QStringLiteral("3 sek");
  // Copied from the finished file, so the two rows differ in id and counts alone.
  NzbKingRow unreadable = file;
  unreadable.Id = QStringLiteral("f2");
  unreadable.Details = QStringLiteral("(?/50)");
  const NzbKingPage::Parsed p =
      NzbKingPage::parseCollection(SearchServicePages::nzbKingCollectionPage({file, unreadable}));
  ASSERT_EQ(p.Rows.size(), 2);
  EXPECT_EQ(p.Rows.at(0).Id, "f1");
  EXPECT_EQ(p.Rows.at(0).Subject, "King.Release.part01.rar");
  EXPECT_EQ(p.Rows.at(0).Poster, "king@example.invalid");
  EXPECT_FLOAT_EQ(p.Rows.at(0).Percent, 98.0f);
  EXPECT_TRUE(p.Rows.at(0).Incomplete);
  EXPECT_TRUE(p.Rows.at(0).SizeText.isEmpty());
  EXPECT_EQ(p.Rows.at(0).Size, 0);
  EXPECT_EQ(p.Rows.at(0).AgeMinutes, 142560); // no "sek" on collection pages
  EXPECT_FLOAT_EQ(p.Rows.at(1).Percent, 99.0f);
  EXPECT_TRUE(NzbKingPage::parseCollection("<html>no results</html>").Rows.isEmpty());
}

// Names come back in page order. In the last case the second link has no end, and the name read
// before it is kept.
TEST(NzbKingPageRead, GroupListNames) {
  EXPECT_EQ(NzbKingPage::groupNames(SearchServicePages::nzbKingGroupList(
                {QStringLiteral("alt.binaries.a"), QStringLiteral("alt.binaries.b")})),
            QStringList({"alt.binaries.a", "alt.binaries.b"}));
  // Without its heading the whole page is read; without the table's end
  // nothing is.
  EXPECT_EQ(NzbKingPage::groupNames("<table><td><a href=\"/group/x.y/\">x.y</a></td></table>"),
            QStringList({"x.y"}));
  EXPECT_TRUE(
      NzbKingPage::groupNames("<h1>All groups:</h1><table><td><a href=\"/group/x.y/\">").isEmpty());
  // A link without its end closes the page.
  EXPECT_EQ(
      NzbKingPage::groupNames("<table><td><a href=\"/group/a/\">a<td><a href=\"/group/b</table>"),
      QStringList({"a"}));
}

} // namespace
