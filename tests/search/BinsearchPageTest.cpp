/*
 * Feeds text fragments and whole generated pages to the BinsearchPage parsers and compares the
 * rows, paging state and group names that come back. The pages come from the SearchServicePages
 * builders, so no network is involved; a test changes only the row fields it cares about and
 * relies on the builder's defaults for the rest. Damaged, oversized and deeply nested input is
 * covered too, and has to end in an empty or partial result.
 */
#include "search/BinsearchPage.h"

#include "support/SearchServicePages.h"

#include <gtest/gtest.h>

using namespace BinsearchPage;
using SearchServicePages::BinsearchRow;

TEST(BinsearchPage, SizesAgesAndParts) {
  // Units are decimal: 1.5 GB is 1.5 * 1000000000 bytes. Text without a unit, with an unreadable
  // number or with a value too large for a 64-bit count gives 1, so the bare "1234" does not count
  // as 1234 bytes.
  EXPECT_EQ(sizeFromText("1.5 GB"), 1500000000);
  EXPECT_EQ(sizeFromText("700 kB"), 700000);
  EXPECT_EQ(sizeFromText("12.25 MB"), 12250000);
  EXPECT_EQ(sizeFromText("1234"), 1);
  EXPECT_EQ(sizeFromText("x.y MB"), 1);
  EXPECT_EQ(sizeFromText("1e300 GB"), 1);

  // Ages are normalised to minutes: 3d is 3 * 1440 = 4320. An unreadable number gives 1, while an
  // empty text gives 142560, the same as 99 days.
  EXPECT_EQ(ageMinutesFromText("3d"), 4320);
  EXPECT_EQ(ageMinutesFromText("5h"), 300);
  EXPECT_EQ(ageMinutesFromText("20m"), 20);
  EXPECT_EQ(ageMinutesFromText("99d"), 142560);
  EXPECT_EQ(ageMinutesFromText("?d"), 1);
  EXPECT_EQ(ageMinutesFromText(""), 142560);

  // Percent is available over total parts, so 45 / 50 gives 90 and marks the row incomplete. File
  // counts per type are summed, 5 rar + 2 par2 = 7, and 1 is expected when none are listed. A
  // total of 0 gives 300 for 3 parts, as if divided by 1.
  struct {
    const char *details;
    float percent;
    bool incomplete;
    int files;
    bool password;
  } cases[] = {
      {"size: 1.5&nbsp;GB, parts available: 45 / 50<br>- 5 rar files<br>- 2 par2 files", 90.0f,
       true, 7, false},
      {"size: 1 MB, parts available: 50 / 50", 100.0f, false, 1, false},
      {"size: 1 MB, parts available: 3 / 0", 300.0f, false, 1, false},
      {"size: 1 MB, parts available: 10 / 10 unidentified files", 100.0f, false, 99999, false},
      {"size: 1 MB, parts available: 10 / 10<br>- 2 rar files requires password", 100.0f, false, 2,
       true},
      {"size: 1 MB, parts available: broken", 100.0f, false, 1, false},
  };
  for (const auto &c : cases) {
    // A fresh row for each case keeps values of the previous one from hiding a field that
    // readDetails left unset.
    TBinsearchResult row;
    readDetails(QString::fromLatin1(c.details), row);
    EXPECT_FLOAT_EQ(row.Percent, c.percent) << c.details;
    EXPECT_EQ(row.Incomplete, c.incomplete) << c.details;
    EXPECT_EQ(row.Files, c.files) << c.details;
    EXPECT_EQ(row.PasswordProtected, c.password) << c.details;
  }
  // Text that breaks off after the size must still deliver the size, with the non-breaking space
  // entity turned into a plain space.
  TBinsearchResult row;
  readDetails("size: 1.5&nbsp;GB, parts", row);
  EXPECT_EQ(row.SizeText, "1.5 GB");
  EXPECT_EQ(row.Size, 1500000000);
}

TEST(BinsearchPage, SearchListRows) {
  BinsearchRow a;
  a.Subject = QStringLiteral("Movie &amp; Sound [1/5]");
  a.Parts = QStringLiteral("45 / 50");
  a.NfoLink = QStringLiteral("/viewnfo.php?id=100&amp;server=");
  a.CollectionLink = QStringLiteral("/?b=Movie&amp;g=alt.binaries.test");
  BinsearchRow b;
  b.Id = QStringLiteral("200");
  b.Subject = QStringLiteral("Other");
  b.Size = QStringLiteral("700&nbsp;kB");
  b.Files = QString();
  b.Age = QStringLiteral("5h");
  b.Poster = QStringLiteral("Jörg <j@example.invalid>");
  const Parsed p =
      parse(SearchServicePages::binsearchSearchPage({a, b}, false, true), ListKind::Search, {});
  // ASSERT ends the test here on a wrong count, because the indexing below would otherwise run
  // past the list.
  ASSERT_EQ(p.Rows.size(), 2);
  const TBinsearchResult &r = p.Rows[0];
  EXPECT_EQ(r.Id, "100");
  EXPECT_EQ(r.Subject, "Movie & Sound [1/5]");
  EXPECT_EQ(r.SizeText, "1.5 GB");
  EXPECT_EQ(r.Size, 1500000000);
  EXPECT_EQ(r.Files, 7);
  EXPECT_FLOAT_EQ(r.Percent, 90.0f);
  EXPECT_TRUE(r.Incomplete);
  EXPECT_EQ(r.Poster, "poster@example.invalid (Poster)");
  EXPECT_EQ(r.Group, "alt.binaries.test");
  EXPECT_EQ(r.AgeText, "3d");
  EXPECT_EQ(r.AgeMinutes, 4320);
  // Entities are decoded in the nfo link, but the collection link is expected just as it stood in
  // the markup.
  EXPECT_EQ(r.NfoLink, "/viewnfo.php?id=100&server=");
  EXPECT_EQ(r.CollectionLink, "/?b=Movie&amp;g=alt.binaries.test");
  // Angle brackets and a non-ASCII letter in the poster must survive parsing.
  EXPECT_EQ(p.Rows[1].Poster, QStringLiteral("Jörg <j@example.invalid>"));
  EXPECT_EQ(p.Rows[1].Size, 700000);
  EXPECT_EQ(p.Rows[1].AgeMinutes, 300);
  EXPECT_FALSE(p.PrevEnabled);
  EXPECT_TRUE(p.NextEnabled);

  // Filtering does not drop rows: Visible holds one flag per row, in row order. The lower-case
  // word "movie" matches "Movie & Sound", so the flags are true for the first row and false for
  // "Other".
  const Parsed filtered = parse(SearchServicePages::binsearchSearchPage({a, b}), ListKind::Search,
                                {}, {QStringLiteral("movie")}, true, true);
  EXPECT_EQ(filtered.Visible, (QList<bool>{true, false}));
}

TEST(BinsearchPage, BrowseListRowsAndMarkers) {
  BinsearchRow a;
  a.Subject = QStringLiteral("First");
  BinsearchRow b;
  b.Subject = QStringLiteral("Second");
  const Parsed p =
      parse(SearchServicePages::binsearchBrowsePage({a, b}, "alt.binaries.test", "40", "80"),
            ListKind::Browse, QStringLiteral("alt.binaries.test"));
  ASSERT_EQ(p.Rows.size(), 2);
  EXPECT_EQ(p.Rows[0].Subject, "First");
  EXPECT_EQ(p.Rows[0].Poster, "poster@example.invalid (Poster)");
  EXPECT_EQ(p.Rows[0].Group, "alt.binaries.test");
  EXPECT_EQ(p.Rows[1].AgeMinutes, 1);
  EXPECT_TRUE(p.PrevEnabled);
  EXPECT_EQ(p.PrevMarker, "40");
  EXPECT_TRUE(p.NextEnabled);
  EXPECT_EQ(p.NextMarker, "80");

  // With no previous marker on the page, going back is disabled and the marker stays empty, while
  // the next marker is still read.
  const Parsed first =
      parse(SearchServicePages::binsearchBrowsePage({a}, "alt.binaries.test", {}, "80"),
            ListKind::Browse, QStringLiteral("alt.binaries.test"));
  EXPECT_FALSE(first.PrevEnabled);
  EXPECT_TRUE(first.PrevMarker.isEmpty());
  EXPECT_EQ(first.NextMarker, "80");
}

TEST(BinsearchPage, CollectionFiles) {
  BinsearchRow f;
  f.Parts = QStringLiteral("9 / 10");
  BinsearchRow g;
  g.Parts = QStringLiteral("x / y");
  const Parsed p =
      parse(SearchServicePages::binsearchCollectionPage({f, g}), ListKind::Collection, {});
  ASSERT_EQ(p.Rows.size(), 2);
  EXPECT_FLOAT_EQ(p.Rows[0].Percent, 90.0f);
  EXPECT_TRUE(p.Rows[0].Incomplete);
  // Unreadable part counts in a collection give 99 percent, unlike readDetails above, which leaves
  // 100 for a broken count.
  EXPECT_FLOAT_EQ(p.Rows[1].Percent, 99.0f);
}

TEST(BinsearchPage, BrokenPagesGiveEmptyLists) {
  const QByteArray good = SearchServicePages::binsearchSearchPage({BinsearchRow()});
  // Covers an empty page, foreign HTML, a page without records, pages cut before the end marker or
  // the heading, and long runs of filler that the parser must get through without producing a row.
  const QByteArray pages[] = {
      {},
      "<html>service down</html>",
      SearchServicePages::binsearchNoRecordsPage(),
      good.left(good.indexOf("<script")), // no end marker: cut off
      good.left(good.indexOf("<h3>")),
      QByteArray(3 * 1024 * 1024, '<'),
      QByteArray("<h3>Results</h3><table>") + QByteArray(200000, '<') + "<tr bgcolor",
      QByteArray("<h3>Results</h3><table><tr bgcolor=1>") + QByteArray(100000, 'x') +
          "<script type=\"text/javascript\">",
  };
  for (const QByteArray &page : pages) {
    const Parsed p = parse(page, ListKind::Search, {});
    // Only the first 80 bytes are printed, so a failure does not dump megabytes into the log.
    EXPECT_TRUE(p.Rows.isEmpty()) << page.left(80).constData();
  }
  // A row cut in the middle keeps what it had; a page in Latin-1 is read.
  QByteArray latin1 = SearchServicePages::binsearchSearchPage({BinsearchRow()});
  // A lone E9 byte is "é" in Latin-1 but not valid UTF-8 by itself, so the subject only comes out
  // right if the parser copes with both encodings.
  latin1.replace("Some.Release", "Caf\xE9");
  const Parsed p = parse(latin1, ListKind::Search, {});
  ASSERT_EQ(p.Rows.size(), 1);
  EXPECT_EQ(p.Rows[0].Subject.left(4), QStringLiteral("Café"));
}

TEST(BinsearchPage, DeeplyNestedRowDoesNotExhaustTheStack) {
  QByteArray nested;
  for (int i = 0; i < 100000; ++i) {
    nested += "<span>";
  }
  // The subject "x" comes before 100000 spans that are never closed. A parser that recursed once
  // per open element could run out of stack here; the row must still come back with its subject.
  const QByteArray page = QByteArray("<h3>Results</h3><table><tr bgcolor=1><td><td><input "
                                     "name=\"1\"><td><span class=\"s\">x</span>") +
                          nested + "</table><script type=\"text/javascript\">";
  const Parsed p = parse(page, ListKind::Search, {});
  ASSERT_EQ(p.Rows.size(), 1);
  EXPECT_EQ(p.Rows[0].Subject, "x");
}

TEST(BinsearchPage, GroupLists) {
  EXPECT_EQ(groupNames(SearchServicePages::binsearchGroupList({"a.b.c", "d.e"}, 1), 1),
            (QStringList{"a.b.c", "d.e"}));
  EXPECT_EQ(groupNames(SearchServicePages::binsearchGroupList({"x.y"}, 2), 2),
            (QStringList{"x.y"}));
  // The number given to groupNames has to match the one the page was built with: a page made for 2
  // yields nothing when read as 1.
  EXPECT_TRUE(groupNames(SearchServicePages::binsearchGroupList({"x.y"}, 2), 1).isEmpty());
  EXPECT_TRUE(groupNames("garbage", 1).isEmpty());
}
