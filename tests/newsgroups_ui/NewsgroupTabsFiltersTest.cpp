// The filter boxes of the two tabs share one timer: 500 ms after the last
// change only the list whose box changed last is filtered; the XPAT filter
// includes or excludes; the favourite view counts its rows.
#include "NewsgroupTabsOnModels.h"
#include "foundation/ui/FilterLineEdit.h"
#include "newsgroups/GroupListFilter.h"
#include "newsgroups/XpatResultFilter.h"
#include "support/TestWaits.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

class TabFilters : public ::testing::Test, protected NewsgroupTabsOnModels {
protected:
  TabFilters() {
    groups.setGroups({{false, QStringLiteral("alt.binaries.tv"), 100, true},
                      {true, QStringLiteral("alt.binaries.movies"), 50, true},
                      {false, QStringLiteral("comp.lang.c"), 10, false}});
    for (const char *subject : {"Holiday Movie part1", "holiday movie part2", "Other thing"}) {
      rows.addOverviewLine(QStringLiteral("1\t%1\tme@x\tTue, 15 Dec 2026 10:00:00 +0000\t<%2@x>\t\t"
                                          "10\t1")
                               .arg(QString::fromLatin1(subject))
                               .arg(rows.rowCount()),
                           QStringLiteral("alt.test"));
    }
  }

  int shown(QTreeView *tree) { return tree->model()->rowCount(); }
};

TEST_F(TabFilters, TypingInBothBoxesFiltersOnlyTheLastOne) {
  xpat.filterEdit()->setText(QStringLiteral("holiday"));
  QTest::qWait(100);
  newsgroups.filterEdit()->setText(QStringLiteral("binaries"));
  QElapsedTimer sinceTyping;
  sinceTyping.start();
  QTest::qWait(200);
  // Not yet: 500 ms after the last change. A busy machine may have let more
  // time pass, and then the filter is due.
  if (sinceTyping.elapsed() < 450) {
    EXPECT_EQ(shown(newsgroups.groupstree()), 3);
  }
  EXPECT_TRUE(spinUntil([&] { return shown(newsgroups.groupstree()) == 2; }, 5000));
  EXPECT_GE(sinceTyping.elapsed(), 450); // a coarse timer may fire 5 % early
  EXPECT_EQ(newsgroups.statusLabel()->text(), QStringLiteral("2/3"));
  EXPECT_EQ(shown(xpat.xptree()), 3); // its text stays unapplied
}

TEST_F(TabFilters, XpatFilterIncludesExcludesAndEmptiesByDoubleClick) {
  xpat.filterEdit()->setText(QStringLiteral("MOVIE holiday"));
  filter.runNow();
  EXPECT_EQ(shown(xpat.xptree()), 2);
  xpat.filterToggle()->click(); // exclude
  filter.runNow();
  EXPECT_FALSE(xpat.filterIncludes());
  EXPECT_EQ(shown(xpat.xptree()), 1);
  QTest::mouseDClick(xpat.filterEdit(), Qt::LeftButton);
  EXPECT_TRUE(xpat.filterEdit()->text().isEmpty());
  filter.runNow();
  EXPECT_EQ(shown(xpat.xptree()), 3);
  // Blanks alone are no words.
  xpat.filterEdit()->setText(QStringLiteral("   "));
  filter.runNow();
  EXPECT_EQ(shown(xpat.xptree()), 3);
}

TEST_F(TabFilters, FavouriteViewShowsTheCheckedGroupsAndCountsAll) {
  newsgroups.filterEdit()->setText(QStringLiteral("tv"));
  filter.runNow();
  newsgroups.NG_allbuttonClick(true); // empties the box too
  EXPECT_TRUE(newsgroups.filterEdit()->text().isEmpty());
  filter.runNow();
  EXPECT_EQ(shown(newsgroups.groupstree()), 1);
  EXPECT_EQ(newsgroups.statusLabel()->text(), QStringLiteral("1/3"));
  newsgroups.NG_allbuttonClick(false);
  EXPECT_EQ(newsgroups.statusLabel()->text(), QStringLiteral("3/3"));
}

TEST_F(TabFilters, SearchControlsFollowTheirChoices) {
  xpat.typeCombo()->setCurrentIndex(0);
  xpat.caseButton()->setChecked(true);
  xpat.typeCombo()->setCurrentIndex(1); // wildmat: case is the pattern's
  EXPECT_FALSE(xpat.caseButton()->isChecked());
  EXPECT_FALSE(xpat.caseButton()->isEnabled());
  xpat.typeCombo()->setCurrentIndex(0);
  EXPECT_TRUE(xpat.caseButton()->isEnabled());
  xpat.fromEdit()->setText(QStringLiteral("123"));
  QTest::mouseDClick(xpat.fromEdit(), Qt::LeftButton);
  EXPECT_EQ(xpat.fromEdit()->text(), QStringLiteral("0"));
  xpat.groupButton()->setChecked(true);
  EXPECT_FALSE(xpat.leftPanel()->isHidden());
  xpat.groupButton()->setChecked(false);
  EXPECT_TRUE(xpat.leftPanel()->isHidden());
  // Enter in the search box starts the search (a favourite chosen first).
  groups.favourites().setChecked(QStringLiteral("alt.binaries.movies"), true);
  xpat.searchCombo()->setEditText(QStringLiteral("holiday"));
  QTest::keyClick(xpat.searchCombo()->lineEdit(), Qt::Key_Return);
  EXPECT_FALSE(xpat.searchButton()->isEnabled());
  EXPECT_TRUE(xpat.abortButton()->isEnabled());
  EXPECT_EQ(queues.SpecialJobs.count(), 1);
  EXPECT_EQ(xpat.searchCombo()->itemText(0), QStringLiteral("holiday"));
  QTest::keyClick(xpat.searchCombo()->lineEdit(), Qt::Key_Return); // running: swallowed
  EXPECT_EQ(queues.SpecialJobs.count(), 1);
  xpat.abortButton()->click();
  EXPECT_TRUE(xpat.searchButton()->isEnabled());
  EXPECT_EQ(queues.SpecialJobs.count(), 0);
}

TEST_F(TabFilters, SearchHistoryReplacesOtherCaseAndKeepsTheHistoryLimit) {
  options.GlobalSearchHistoryLimit = 2;
  options.GlobalDropdownLimit = 10; // the drop-down rows, not the history
  groups.favourites().setChecked(QStringLiteral("alt.binaries.movies"), true);
  const auto search = [this](const char *text) {
    xpat.searchCombo()->setEditText(QString::fromLatin1(text));
    QTest::keyClick(xpat.searchCombo()->lineEdit(), Qt::Key_Return);
    xpat.abortButton()->click();
  };
  search("Holiday");
  search("beach");
  search("holiday");
  ASSERT_EQ(xpat.searchCombo()->count(), 2);
  EXPECT_EQ(xpat.searchCombo()->itemText(0), QStringLiteral("holiday"));
  EXPECT_EQ(xpat.searchCombo()->itemText(1), QStringLiteral("beach"));
  search("sun");
  ASSERT_EQ(xpat.searchCombo()->count(), 2);
  EXPECT_EQ(xpat.searchCombo()->itemText(0), QStringLiteral("sun"));
  EXPECT_EQ(xpat.searchCombo()->itemText(1), QStringLiteral("holiday"));
}

} // namespace
