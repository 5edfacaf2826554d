// Header clicks on the group list and the XPAT result list: each column
// cycles ascending, descending, then the order the rows arrived in, with the
// sort indicator following; another column starts at ascending; only the left
// button counts.
#include "NewsgroupTabsOnModels.h"
#include "support/TestWaits.h"

#include <QHeaderView>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// Both tabs shown, each list with three rows.
class SortingTabs : public NewsgroupTabsOnModels {
public:
  // Fills both lists and shows both tabs. The widgets must be exposed before mouse clicks on their
  // headers are sent. EXPECT is used because googletest's ASSERT macros cannot stand in a
  // constructor.
  SortingTabs() {
    // Arrival order differs from every sorted order of the clicked columns.
    groups.setGroups({{false, QStringLiteral("alt.binaries.tv"), 100, true},
                      {false, QStringLiteral("comp.lang.c"), 10, false},
                      {false, QStringLiteral("Alt.binaries.movies"), 50, true}});
    addResult("Beta", "bob@x", 20);
    addResult("alpha", "Carol@x", 30);
    addResult("Gamma", "al@x", 10);
    for (QWidget *tab : {static_cast<QWidget *>(&newsgroups), static_cast<QWidget *>(&xpat)}) {
      tab->resize(900, 400);
      tab->show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(tab, testWaitMs(5000)));
    }
  }

  void addResult(const char *subject, const char *poster, int bytes) {
    // An overview line in the usual field order: number, subject, poster, date, message id,
    // references (empty here), bytes and lines. The row count goes into the id, so the first three
    // rows get <0@x>, <1@x> and <2@x> and no two share one.
    rows.addOverviewLine(QStringLiteral("1\t%1\t%2\tTue, 15 Dec 2026 10:00:00 +0000\t<%3@x>\t\t"
                                        "%4\t1")
                             .arg(QString::fromLatin1(subject), QString::fromLatin1(poster))
                             .arg(rows.rowCount())
                             .arg(bytes),
                         QStringLiteral("alt.test"));
  }

  QTreeView *tree(bool results) { return results ? xpat.xptree() : newsgroups.groupstree(); }

  static void clickHeader(QTreeView *tree, int column, Qt::MouseButton button = Qt::LeftButton) {
    QHeaderView *header = tree->header();
    // The middle of the section keeps clear of its edges, where a press would resize the column
    // instead of sorting. A section at 100 that is 80 wide is clicked at x = 140.
    const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), button, {}, middle);
  }

  // The first column's texts top to bottom, as the list shows them.
  static QStringList shownOrder(QTreeView *tree) {
    QStringList texts;
    for (int row = 0; row < tree->model()->rowCount(); ++row) {
      texts << tree->model()->index(row, 0).data().toString();
    }
    return texts;
  }
};

// Gives the lists to TEST_F tests. The table test makes its own SortingTabs objects instead, one
// for each case.
class TabSorting : public ::testing::Test, protected SortingTabs {};

// One column to cycle through and the order expected after each click, then a second column to
// change to while the first is sorted descending.
struct CycleCase {
  const char *list;
  bool results; // xptree, else groupstree
  int column;
  QStringList ascending;
  QStringList descending;
  QStringList arrived;
  int otherColumn;
  QStringList otherAscending;
};

// These two lists must stay above Cases, which copies them. Objects at this level in one source
// file are initialised from top to bottom.
const QStringList GroupsArrived{"alt.binaries.tv", "comp.lang.c", "Alt.binaries.movies"};
const QStringList ResultsArrived{"Beta", "alpha", "Gamma"};

// By count, 10, 50, 100 gives comp.lang.c, movies, tv, while they arrived as 100, 10, 50. The
// subjects and posters mix capital and small letters: "alpha" before "Beta" and "bob@x" before
// "Carol@x" hold only when case is ignored.
const CycleCase Cases[] = {
    {"groupstree by count",
     false,
     GroupListModel::CountColumn,
     {"comp.lang.c", "Alt.binaries.movies", "alt.binaries.tv"},
     {"alt.binaries.tv", "Alt.binaries.movies", "comp.lang.c"},
     GroupsArrived,
     GroupListModel::GroupColumn,
     {"Alt.binaries.movies", "alt.binaries.tv", "comp.lang.c"}},
    {"xptree by size",
     true,
     XpatResultModel::SizeColumn,
     {"Gamma", "Beta", "alpha"},
     {"alpha", "Beta", "Gamma"},
     ResultsArrived,
     XpatResultModel::SubjectColumn,
     {"alpha", "Beta", "Gamma"}},
    {"xptree by poster",
     true,
     XpatResultModel::PosterColumn,
     {"Gamma", "Beta", "alpha"},
     {"alpha", "Beta", "Gamma"},
     ResultsArrived,
     XpatResultModel::SizeColumn,
     {"Gamma", "Beta", "alpha"}},
};

TEST(TabSortingTable, ThreeClicksGoAscendingDescendingThenArrivalOrder) {
  for (const CycleCase &c : Cases) {
    SCOPED_TRACE(c.list);
    // A new pair of tabs for each case, so the sort state left by one case does not shift the
    // cycle of the next.
    SortingTabs tabs;
    QTreeView *tree = tabs.tree(c.results);
    QHeaderView *header = tree->header();

    SortingTabs::clickHeader(tree, c.column);
    EXPECT_EQ(SortingTabs::shownOrder(tree), c.ascending);
    EXPECT_EQ(header->sortIndicatorSection(), c.column);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

    SortingTabs::clickHeader(tree, c.column, Qt::RightButton); // does not count
    EXPECT_EQ(SortingTabs::shownOrder(tree), c.ascending);

    SortingTabs::clickHeader(tree, c.column);
    EXPECT_EQ(SortingTabs::shownOrder(tree), c.descending);
    EXPECT_EQ(header->sortIndicatorSection(), c.column);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    SortingTabs::clickHeader(tree, c.column);
    EXPECT_EQ(SortingTabs::shownOrder(tree), c.arrived);
    EXPECT_EQ(header->sortIndicatorSection(), -1); // no indicator

    // A fourth click starts the cycle again.
    SortingTabs::clickHeader(tree, c.column);
    EXPECT_EQ(SortingTabs::shownOrder(tree), c.ascending);

    // From descending, another column starts at ascending.
    SortingTabs::clickHeader(tree, c.column);
    SortingTabs::clickHeader(tree, c.otherColumn);
    EXPECT_EQ(SortingTabs::shownOrder(tree), c.otherAscending);
    EXPECT_EQ(header->sortIndicatorSection(), c.otherColumn);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  }
}

TEST_F(TabSorting, UnsortedListsKeepNewRowsInArrivalOrder) {
  QTreeView *tree = xpat.xptree();
  // Three clicks lead through ascending and descending back to the unsorted state.
  for (int click = 0; click < 3; ++click) {
    clickHeader(tree, XpatResultModel::SizeColumn);
  }
  // The new row would come first by subject and by ascending size, since 5 is below 10, 20 and 30.
  // It can stand last only if no such sort is active.
  addResult("Aardvark", "zed@x", 5);
  EXPECT_EQ(shownOrder(tree), (QStringList{"Beta", "alpha", "Gamma", "Aardvark"}));

  QTreeView *groupsTree = newsgroups.groupstree();
  // Two clicks are enough here: the list starts ascending by name, so the first makes it
  // descending and the second restores the order of arrival.
  for (int click = 0; click < 2; ++click) {
    clickHeader(groupsTree, GroupListModel::GroupColumn); // sorted by name at start
  }
  EXPECT_EQ(groupsTree->header()->sortIndicatorSection(), -1);
  EXPECT_EQ(shownOrder(groupsTree), GroupsArrived);
}

} // namespace
