// The newsgroup list: favourites, the All and Fav views with the filter
// words, a fetched list, and the shared filter timer.
#include "newsgroups/FilterDebounce.h"
#include "newsgroups/GroupListFilter.h"
#include "newsgroups/GroupListModel.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QList<TNewsgroupRecord> sample() {
  return {{false, QStringLiteral("alt.binaries.tv"), 100, true},
          {true, QStringLiteral("alt.binaries.movies"), 50, true},
          {false, QStringLiteral("comp.lang.c"), 10, false}};
}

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

TEST(GroupList, FavouriteViewAndWordsNarrowTheList) {
  GroupListModel groups;
  groups.setGroups(sample());
  GroupListFilter view(groups);
  EXPECT_EQ(view.statusText(), QStringLiteral("3/3"));
  view.setWords({QStringLiteral("BINARIES")}, true);
  EXPECT_EQ(view.statusText(), QStringLiteral("2/3"));
  view.setWords({QStringLiteral("BINARIES")}, false);
  EXPECT_EQ(view.statusText(), QStringLiteral("0/3"));
  view.setWords({}, true);
  view.setFavouritesOnly(true);
  EXPECT_EQ(view.statusText(), QStringLiteral("1/3"));
  groups.setChecked(2, true);
  EXPECT_EQ(view.statusText(), QStringLiteral("2/3"));
}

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

TEST(GroupList, PostingColumnSortsForbiddenFirst) {
  GroupListModel groups;
  groups.setGroups(sample());
  GroupListFilter view(groups);
  view.sort(GroupListModel::PostingColumn, Qt::AscendingOrder);
  EXPECT_EQ(view.index(0, 0).data().toString(), QStringLiteral("comp.lang.c"));
  view.sort(GroupListModel::CountColumn, Qt::DescendingOrder);
  EXPECT_EQ(view.index(0, 0).data().toString(), QStringLiteral("alt.binaries.tv"));
}

TEST(FilterTimer, OnlyTheLastChangedListIsFiltered) {
  FilterDebounce timer;
  QSignalSpy runs(&timer, &FilterDebounce::run);
  timer.changed(FilterDebounce::Target::Xpat);
  QTest::qWait(100);
  timer.changed(FilterDebounce::Target::Newsgroups);
  ASSERT_TRUE(runs.wait(2000));
  QTest::qWait(600);
  ASSERT_EQ(runs.count(), 1);
  EXPECT_EQ(runs.first().value(0).value<FilterDebounce::Target>(),
            FilterDebounce::Target::Newsgroups);
}

} // namespace
