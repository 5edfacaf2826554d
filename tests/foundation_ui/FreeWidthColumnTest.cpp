// A list whose text column takes the width the other columns leave free:
// it follows the window as it grows and shrinks, never gets narrower than
// the width it was given, and the layout keeps that given width.
#include "foundation/ui/FreeWidthColumn.h"

#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

struct FreeWidthCase {
  const char *name;
  int givenWidth;  // the text column's width from the layout
  int windowWidth; // the list's width
  bool fills;      // the text column ends at the viewport's right edge
};

class FreeWidth : public ::testing::TestWithParam<FreeWidthCase> {};

TEST_P(FreeWidth, TextColumnTakesTheFreeWidthAndKeepsItsGivenOne) {
  const FreeWidthCase c = GetParam();
  QStandardItemModel model(3, 4);
  QTreeView tree;
  tree.setModel(&model);
  for (int column = 1; column < 4; ++column) {
    tree.header()->resizeSection(column, 95);
  }
  new FreeWidthColumn(&tree, 0);
  tree.header()->resizeSection(0, c.givenWidth); // as a saved layout does
  tree.resize(c.windowWidth, 300);
  tree.show();
  QTest::qWait(20);
  const int text = tree.header()->sectionSize(0);
  EXPECT_GE(text, c.givenWidth);
  if (c.fills) {
    EXPECT_EQ(tree.header()->length(), tree.viewport()->width());
  } else {
    EXPECT_EQ(text, c.givenWidth);
  }
  for (int column = 1; column < 4; ++column) {
    EXPECT_EQ(tree.header()->sectionSize(column), 95);
  }
  EXPECT_EQ(FreeWidthColumn::layoutWidth(&tree, 0), c.givenWidth);
  EXPECT_EQ(FreeWidthColumn::layoutWidth(&tree, 2), 95);

  // A wider window widens it (unless the given width is wider still); a
  // narrower one gives back down to the given.
  tree.resize(c.windowWidth + 300, 300);
  QTest::qWait(20);
  EXPECT_EQ(tree.header()->length(), qMax(tree.viewport()->width(), c.givenWidth + 3 * 95));
  tree.resize(c.windowWidth, 300);
  QTest::qWait(20);
  EXPECT_EQ(tree.header()->sectionSize(0), text);
}

// In a list of many rows the cells measured are the shown ones (laying out
// every row's text at each change held the main thread with hundreds of
// collections): a long text far below widens its column once it is
// scrolled into view, not before.
TEST(FreeWidthRows, ACutTextWidensItsColumnOnceItIsShown) {
  constexpr int Rows = 2000;
  constexpr int Far = 500; // within the thousand rows Qt would measure by itself
  QStandardItemModel model(Rows, 3);
  for (int row = 0; row < Rows; ++row) {
    model.setItem(row, 1, new QStandardItem(QStringLiteral("short")));
  }
  model.setItem(Far, 1, new QStandardItem(QString(80, QLatin1Char('w'))));
  QTreeView tree;
  tree.setModel(&model);
  tree.header()->resizeSection(1, 60);
  tree.header()->resizeSection(2, 60);
  new FreeWidthColumn(&tree, 0);
  tree.resize(1200, 300);
  tree.show();
  QTest::qWait(20);
  EXPECT_EQ(tree.header()->sectionSize(1), 60);
  tree.scrollTo(model.index(Far, 1));
  QTest::qWait(400); // the measurement waits for the changes of the moment (250 ms)
  EXPECT_GT(tree.header()->sectionSize(1), 300);
  EXPECT_EQ(tree.header()->length(), tree.viewport()->width());
}

// A column that grew into the free width gives it back once the filled
// column's own texts need it, and the layout keeps its given width.
TEST(FreeWidthGrown, GivesBackWhenTheFilledColumnsTextsNeedTheWidth) {
  QStandardItemModel model(1, 2);
  model.setItem(0, 0, new QStandardItem(QStringLiteral("short")));
  model.setItem(0, 1, new QStandardItem(QString(60, QLatin1Char('w'))));
  QTreeView tree;
  tree.setModel(&model);
  tree.header()->resizeSection(1, 95);
  new FreeWidthColumn(&tree, 0, 100);
  tree.header()->resizeSection(0, 100);
  tree.resize(1200, 300);
  tree.show();
  QTest::qWait(20);
  ASSERT_GT(tree.header()->sectionSize(1), 95) << "the cut column grew";
  EXPECT_EQ(FreeWidthColumn::layoutWidth(&tree, 1), 95);

  model.item(0, 0)->setText(QString(60, QLatin1Char('m')));
  QTest::qWait(400); // measured again after the change
  const QAbstractItemView *view = &tree;
  EXPECT_GE(tree.header()->sectionSize(0), view->sizeHintForColumn(0));
  EXPECT_GE(tree.header()->sectionSize(1), 95);
  EXPECT_LE(tree.header()->length(), tree.viewport()->width());
}

INSTANTIATE_TEST_SUITE_P(Layouts, FreeWidth,
                         ::testing::Values(FreeWidthCase{"NarrowSaved", 95, 900, true},
                                           FreeWidthCase{"WideSaved", 900, 700, false},
                                           FreeWidthCase{"TinySaved", 30, 600, true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
