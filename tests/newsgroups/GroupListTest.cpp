// The newsgroup list: favourites, the All and Fav views with the filter
// words, a fetched list; the XPAT results' filter.
#include "../engine/QueueTestSupport.h"
#include "engine/queue/QueueModel.h"
#include "foundation/FilterWords.h"
#include "foundation/Options.h"
#include "newsgroups/GroupListFilter.h"
#include "newsgroups/GroupListModel.h"
#include "newsgroups/XpatResultFilter.h"
#include "newsgroups/XpatResultModel.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each column sets one row apart: only the movies group is checked, only comp.lang.c forbids
// posting, and the counts 100, 50 and 10 differ.
QList<TNewsgroupRecord> sample() {
  return {{false, QStringLiteral("alt.binaries.tv"), 100, true},
          {true, QStringLiteral("alt.binaries.movies"), 50, true},
          {false, QStringLiteral("comp.lang.c"), 10, false}};
}

// Loading a list does not mark it as changed; checking a group does. The repeated call with the
// same value must not enter the group among the favourites a second time.
TEST(GroupList, CheckingMakesAFavouriteOnceAndUncheckingRemovesIt) {
  GroupListModel groups;
  groups.setGroups(sample());
  EXPECT_EQ(groups.favourites().names(), QStringList{"alt.binaries.movies"});
  EXPECT_FALSE(groups.GroupListChanged);
  groups.setChecked(0, true);
  groups.setChecked(0, true);
  EXPECT_EQ(groups.favourites().names(), (QStringList{"alt.binaries.movies", "alt.binaries.tv"}));
  EXPECT_TRUE(groups.GroupListChanged);
  groups.setChecked(1, false);
  EXPECT_EQ(groups.favourites().names(), QStringList{"alt.binaries.tv"});
}

// The status text is the number of rows shown over the number in the model. BINARIES in capitals
// matches two of the three names when case is ignored and none when it counts.
TEST(GroupList, FavouriteViewAndWordsNarrowTheList) {
  GroupListModel groups;
  groups.setGroups(sample());
  GroupListFilter view(groups);
  EXPECT_EQ(view.statusText(), QStringLiteral("3/3"));
  view.setWords({QStringLiteral("BINARIES")}, true);
  EXPECT_EQ(view.statusText(), QStringLiteral("2/3"));
  view.setWords({QStringLiteral("BINARIES")}, false);
  EXPECT_EQ(view.statusText(), QStringLiteral("0/3"));
  // The words are taken away first, so that the next figure comes from the favourites setting
  // alone.
  view.setWords({}, true);
  view.setFavouritesOnly(true);
  EXPECT_EQ(view.statusText(), QStringLiteral("1/3"));
  // Nothing is set on the view here: it has to notice the model's change by itself and go from one
  // row to two.
  groups.setChecked(2, true);
  EXPECT_EQ(view.statusText(), QStringLiteral("2/3"));
}

// The fetched list replaces the old one: movies keeps its check but takes the server's count of
// 70, the two groups the server did not send disappear, and alt.new starts unchecked. The last two
// arguments are passed on in the signal.
TEST(GroupList, AFetchedListKeepsTheFavouritesTheServerStillHas) {
  GroupListModel groups;
  groups.setGroups(sample());
  QSignalSpy arrived(&groups, &GroupListModel::serverListArrived);
  groups.GroupListReady(
      {{QStringLiteral("alt.binaries.movies"), 70, false}, {QStringLiteral("alt.new"), 0, true}}, 2,
      3);
  ASSERT_EQ(groups.rowCount(), 2);
  EXPECT_TRUE(groups.group(0).Checked);
  EXPECT_EQ(groups.group(0).ArticleCount, 70);
  EXPECT_FALSE(groups.group(1).Checked);
  EXPECT_TRUE(groups.GroupListChanged);
  ASSERT_EQ(arrived.count(), 1);
  EXPECT_EQ(arrived.first().value(0).toInt(), 2);
  EXPECT_EQ(arrived.first().value(1).toInt(), 3);
}

// Column 0 holds the name, which tells which row came first. The count must be compared as a
// number: as text, 50 would come before 100 in descending order.
TEST(GroupList, PostingColumnSortsForbiddenFirst) {
  GroupListModel groups;
  groups.setGroups(sample());
  GroupListFilter view(groups);
  view.sort(GroupListModel::PostingColumn, Qt::AscendingOrder);
  EXPECT_EQ(view.index(0, 0).data().toString(), QStringLiteral("comp.lang.c"));
  view.sort(GroupListModel::CountColumn, Qt::DescendingOrder);
  EXPECT_EQ(view.index(0, 0).data().toString(), QStringLiteral("alt.binaries.tv"));
}

// A row passes when every word is in its name; with "All" every passing
// row shows, with "Fav" only the passing favourites.
TEST(GroupList, FilterWordsAndTheFavouriteView) {
  GroupListModel groups;
  groups.setGroups({{true, QStringLiteral("alt.binaries.pictures"), 1, true},
                    {false, QStringLiteral("alt.binaries.sounds"), 1, true},
                    {true, QStringLiteral("comp.lang.c"), 1, true},
                    {false, QStringLiteral("alt.Binaries.Pictures.lake"), 1, true}});
  GroupListFilter view(groups);
  struct Case {
    QString box;
    bool all;
    bool caseInsensitive;
    QStringList shown;
  };
  const Case cases[] = {
      {"",
       true,
       true,
       {"alt.Binaries.Pictures.lake", "alt.binaries.pictures", "alt.binaries.sounds",
        "comp.lang.c"}},
      // The favourite view with no words shows exactly the checked groups.
      {"", false, true, {"alt.binaries.pictures", "comp.lang.c"}},
      {"pictures binaries", true, true, {"alt.Binaries.Pictures.lake", "alt.binaries.pictures"}},
      {"pictures binaries", false, true, {"alt.binaries.pictures"}},
      {"Pictures", true, false, {"alt.Binaries.Pictures.lake"}},
      {"   ",
       true,
       true,
       {"alt.Binaries.Pictures.lake", "alt.binaries.pictures", "alt.binaries.sounds",
        "comp.lang.c"}},
      {"nothing", true, true, {}},
  };
  // One view serves all cases, so each case sets the words, the case rule and the favourites
  // switch again; otherwise a setting would leak from the case before.
  for (const Case &c : cases) {
    SCOPED_TRACE(qPrintable(c.box + (c.all ? " all" : " fav")));
    view.setWords(FilterWords(c.box), c.caseInsensitive);
    view.setFavouritesOnly(!c.all);
    QStringList shown;
    for (int r = 0; r < view.rowCount(); ++r) {
      shown << view.index(r, 0).data().toString();
    }
    // The view's own order is not under test. This sort goes by character code, capitals first,
    // which is why alt.Binaries stands before alt.binaries in the expected lists.
    shown.sort();
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(view.statusText(), QStringLiteral("%1/4").arg(c.shown.size()));
  }
}

// With no words every result shows; otherwise the rows whose subject holds
// every word (include) or not (exclude).
TEST(XpatResults, FilterIncludesOrExcludesBySubject) {
  // The rows come from overview lines as a news server sends them: tab-separated number, subject,
  // sender, date, message id, references (empty here), bytes and lines. The current row count goes
  // into the message id, so the ids differ from <0@x> to <3@x>.
  TOptions options;
  QueueModel queue;
  XpatResultModel rows(&queue, options);
  for (const char *subject :
       {"Holiday.Sample.mkv", "Holiday.part01.rar", "holiday SAMPLE nfo", "Garden.part01.rar"}) {
    ASSERT_TRUE(rows.addOverviewLine(
        QStringLiteral("1\t%1\tme@x\tTue, 15 Dec 2026 10:00:00 +0000\t<%2@x>\t\t10\t1")
            .arg(QString::fromLatin1(subject))
            .arg(rows.rowCount()),
        QStringLiteral("alt.test")));
  }
  XpatResultFilter view(rows);
  struct Case {
    QString box;
    bool include;
    bool caseInsensitive;
    QStringList shown;
  };
  // Written in the order the sort below produces: G before H, and capital H before small h.
  const QStringList all = {"Garden.part01.rar", "Holiday.Sample.mkv", "Holiday.part01.rar",
                           "holiday SAMPLE nfo"};
  // Word order does not matter: "sample holiday" finds Holiday.Sample.mkv. Excluding "sample"
  // without regard to case drops both sample rows and leaves the two part01 ones, while "Sample"
  // with case keeps just one row.
  const Case cases[] = {
      {"", true, true, all},
      {"", false, true, all}, // no words: every row
      {"sample holiday", true, true, {"Holiday.Sample.mkv", "holiday SAMPLE nfo"}},
      {"sample", false, true, {"Garden.part01.rar", "Holiday.part01.rar"}},
      {"Sample", true, false, {"Holiday.Sample.mkv"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(qPrintable(c.box + (c.include ? " include" : " exclude")));
    // The include switch travels with the words in one call, so an empty box has to show every row
    // in either mode instead of excluding them all.
    view.setWords(FilterWords(c.box), c.include, c.caseInsensitive);
    QStringList shown;
    for (int r = 0; r < view.rowCount(); ++r) {
      shown << view.index(r, 0).data().toString();
    }
    shown.sort();
    EXPECT_EQ(shown, c.shown);
  }
}

} // namespace
