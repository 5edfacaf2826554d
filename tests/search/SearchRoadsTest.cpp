/*
 * Checks the parts of a search that need no network: the busy caption, the add choices, the search
 * history, the decoding of entities, and the storing of fetched NZB and NFO documents. The first
 * four are tested on plain values. The two store functions get a document as bytes plus naming
 * values or markers, write below a temporary folder, and return an outcome that the tests compare
 * with the files on disk. A failed store is told by a missing Job and a filled Error.
 */
#include "foundation/LangConsts.h"
#include "search/HtmlEntities.h"
#include "search/SearchAddChoice.h"
#include "foundation/SearchHistory.h"
#include "search/SearchNfoRoad.h"
#include "search/SearchNzbRoad.h"
#include "search/SearchSpinner.h"
#include "support/SearchServicePages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The spinner does the counting, while the caption is passed in and handed back. 35 steps leave
// "--" as it is and the 36th turns it to "\"; every further 36 steps move it on through "|" and
// "/" back to "--". A caption outside this cycle, such as "Search", comes back unchanged even on a
// 36th step.
TEST(SearchSpinner, StepsOnTheThirtySixthPiece) {
  SearchSpinner spinner;
  QString caption = SearchSpinner::busyCaption();
  for (int i = 0; i < 35; ++i) {
    caption = spinner.step(caption);
  }
  EXPECT_EQ(caption, "--");
  caption = spinner.step(caption);
  EXPECT_EQ(caption, "\\");
  for (const char *next : {"|", "/", "--"}) {
    for (int i = 0; i < 36; ++i) {
      caption = spinner.step(caption);
    }
    EXPECT_EQ(caption, QLatin1String(next));
  }
  for (int i = 0; i < 36; ++i) {
    EXPECT_EQ(spinner.step(QStringLiteral("Search")), "Search");
  }
}

TEST(SearchAddChoice, TagsGiveTheOptionLetters) {
  // The index is the tag. Tag 3, "fp", is the choice that the NZB test below sees arrive as First
  // and Paused.
  const char *letters[] = {"", "p", "f", "fp", "fn"};
  for (int tag = 0; tag < 5; ++tag) {
    EXPECT_EQ(SearchAddChoice::fromTag(tag).optionLetters(), QLatin1String(letters[tag])) << tag;
  }
  EXPECT_TRUE(SearchAddChoice::fromTag(4).Play);
}

// The match ignores case and the newly typed spelling wins, so "two" replaces "Two" at the top.
// Text of blanks only changes nothing. The last argument caps the list: with 2, adding "four" to
// two, one, three leaves four and two, and 0 empties it.
TEST(SearchHistory, TypedTextGoesToTheTop) {
  QStringList items{"one", "Two", "three"};
  ManageSearchCombos(items, QStringLiteral("two"), 10);
  EXPECT_EQ(items, (QStringList{"two", "one", "three"}));
  ManageSearchCombos(items, QStringLiteral("   "), 10);
  EXPECT_EQ(items.size(), 3);
  ManageSearchCombos(items, QStringLiteral("four"), 2);
  EXPECT_EQ(items, (QStringList{"four", "two"}));
  ManageSearchCombos(items, QStringLiteral("five"), 0);
  EXPECT_TRUE(items.isEmpty());
}

// Decimal 233 and hex E9 are the same letter. What cannot be decoded stays as typed: an unknown
// name, bad hex digits, code 0, a lone ampersand and an entity without its semicolon.
TEST(HtmlEntities, NamedAndNumeric) {
  EXPECT_EQ(DecodeHtmlEntities("a &amp; b &lt;c&gt; &quot;d&quot; &#233;&#xE9; &eacute;"),
            QStringLiteral("a & b <c> \"d\" éé é"));
  EXPECT_EQ(DecodeHtmlEntities("&bogus; &#xZZ; &#0; & alone &amp"),
            "&bogus; &#xZZ; &#0; & alone &amp");
}

class SearchRoads : public ::testing::Test {
protected:
  QTemporaryDir dir;
};

TEST_F(SearchRoads, NzbIsSavedAndQueuedWithTheNamingValues) {
  SearchNzbNaming naming;
  naming.Name = QStringLiteral("Some Release");
  naming.DownloadDir = QStringLiteral("/dl/Some Release");
  naming.UnrarDir = QStringLiteral("/un");
  naming.Password = QStringLiteral("pw");
  naming.Unpack = true;
  naming.Choice = SearchAddChoice::fromTag(3);
  naming.NoRefund = true;
  const QByteArray nzb = SearchServicePages::nzbDocument();
  // A file already holding the wanted name, to show that the new NZB gets that name and the older
  // content is not overwritten.
  QFile old(dir.filePath("Some Release.nzb"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("older");
  old.close();
  const SearchNzbOutcome out = storeSearchNzb(nzb, naming, dir.path());
  ASSERT_TRUE(out.Job.has_value()) << out.Error.toStdString();
  EXPECT_EQ(out.Path, dir.filePath("Some Release.nzb"));
  EXPECT_EQ(out.Job->Name, "Some Release");
  EXPECT_TRUE(out.Job->First);
  EXPECT_TRUE(out.Job->Paused);
  EXPECT_FALSE(out.Job->Play);
  EXPECT_EQ(out.Job->DownloadDir, "/dl/Some Release");
  EXPECT_EQ(out.Job->UnrarDir, "/un");
  EXPECT_EQ(out.Job->Password, "pw");
  EXPECT_TRUE(out.Job->Unpack);
  EXPECT_TRUE(out.Job->NoRefund);
  EXPECT_FALSE(out.Job->FileIntoNzbDir);
  QFile saved(out.Path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), nzb);
  EXPECT_TRUE(QFile::exists(dir.filePath("Some Release.1.nzb"))); // the older file moved aside
}

TEST_F(SearchRoads, LongNamesAreShortenedButTheJobKeepsTheFullName) {
  SearchNzbNaming naming;
  naming.Name = QString(300, QLatin1Char('n'));
  const SearchNzbOutcome out =
      storeSearchNzb(SearchServicePages::nzbDocument(), naming, dir.path());
  ASSERT_TRUE(out.Job.has_value());
  // The limit covers the whole path, folder and extension included, so the 300 letters are cut
  // only for the file.
  EXPECT_EQ(out.Path.size(), MaxSearchNzbPathChars);
  EXPECT_EQ(out.Job->Name.size(), 300);

  // The folder's own name uses up the room, so nothing but the extension is left of the file name.
  const QString deep = dir.filePath(QString(260, QLatin1Char('d')));
  const SearchNzbOutcome none = storeSearchNzb(SearchServicePages::nzbDocument(), naming, deep);
  EXPECT_TRUE(none.Path.endsWith("/.nzb"));
}

TEST_F(SearchRoads, AnErrorPageIsNeverQueued) {
  SearchNzbNaming naming;
  naming.Name = QStringLiteral("x");
  const SearchNzbOutcome out =
      storeSearchNzb("<html><body>Daily limit reached</body></html>", naming, dir.path());
  EXPECT_FALSE(out.Job.has_value());
  EXPECT_FALSE(out.Error.isEmpty());
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

  // A plain file where a folder is needed makes the store fail whatever rights the test runs with.
  QFile blocker(dir.filePath("file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  const SearchNzbOutcome unwritable =
      storeSearchNzb(SearchServicePages::nzbDocument(), naming, dir.filePath("file/below"));
  EXPECT_FALSE(unwritable.Job.has_value());
  EXPECT_FALSE(unwritable.Error.isEmpty());
}

TEST_F(SearchRoads, NfoIsSavedInCodePage437AndShown) {
  SearchNfoMarkers markers;
  markers.TitleStart = QStringLiteral("<title>");
  markers.TitleEnd = QStringLiteral("</title>");
  const QByteArray page = SearchServicePages::nfoPage(
      QStringLiteral("release.nfo"),
      QStringLiteral("█ art &amp; <a href=\"http://x\">link</a> € end"));
  const SearchNfoOutcome out = storeSearchNfo(
      QString::fromUtf8(page).toUtf8(), QStringLiteral("fallback"), markers, dir.filePath("NFO"));
  ASSERT_FALSE(out.Path.isEmpty()) << out.Error.toStdString();
  EXPECT_EQ(out.Caption, "release.nfo");
  EXPECT_EQ(QFileInfo(out.Path).fileName(), "release.nfo");
  // The full block is byte DB in code page 437, which has no euro sign, hence the question mark.
  // The entity is decoded and the link's tags are dropped, but its text stays.
  EXPECT_EQ(out.Bytes, QByteArray("\xDB art & link ? end"));
  QFile saved(out.Path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), out.Bytes);

  // No title marker: the file is named after the result.
  markers.TitleStart.clear();
  // The extension is added to the result's name, whereas the title above already had it and did
  // not get a second one.
  const SearchNfoOutcome fallback =
      storeSearchNfo("<pre>x</pre>", QStringLiteral("fallback"), markers, dir.filePath("NFO"));
  EXPECT_EQ(fallback.Caption, "fallback.nfo");
}

} // namespace
