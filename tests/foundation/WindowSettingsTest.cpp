/*
 * Checks the calculations behind the saved window layout: column, toolbar and tab order, toolbar
 * and status panel sizes, button and history strings, and sizes taken from a language. They work
 * on plain numbers, strings and option objects, so no window is opened.
 */
#include "foundation/WindowSettings.h"

#include "foundation/LanguageManager.h"
#include "foundation/Options.h"

#include <gtest/gtest.h>

namespace {

using Moves = std::vector<std::pair<int, int>>;

TEST(WindowSettings, ColumnPositions) {
  // Entry i is the position wanted for column i, and the moves are (column, position) by rising
  // position: {2, 0, 1} puts column 1 at 0, column 2 at 1 and column 0 at 2. Positions out of
  // range are skipped, and of duplicates the first column wins.
  EXPECT_EQ(ColumnPositionMoves({2, 0, 1}, 3), (Moves{{1, 0}, {2, 1}, {0, 2}}));
  EXPECT_EQ(ColumnPositionMoves({0, 0, 0}, 3), (Moves{{0, 0}}));
  EXPECT_EQ(ColumnPositionMoves({5, -1, 1}, 3), (Moves{{2, 1}}));
  EXPECT_EQ(ColumnPositionMoves({1, 0, 2, 3}, 2), (Moves{{1, 0}, {0, 1}}));
}

TEST(WindowSettings, DockAndTabOrder) {
  // The first list decides and the second breaks ties: 10 comes before 200. Full ties keep their
  // list order.
  EXPECT_EQ(ToolbarDockOrder({0, 0, 25}, {200, 10, 0}), (std::vector<int>{1, 0, 2}));
  EXPECT_EQ(ToolbarDockOrder({3, 3}, {7, 7}), (std::vector<int>{0, 1}));
  // Values 0..13 in reverse list order give the reverse order.
  QList<int> reverse;
  for (int i = 13; i >= 0; --i) {
    reverse << i;
  }
  const Moves moves = TabOrderMoves(reverse, 14);
  ASSERT_EQ(moves.size(), 14u);
  EXPECT_EQ(moves.front(), std::make_pair(13, 0));
  EXPECT_EQ(moves.back(), std::make_pair(0, 13));
  // Unlike column positions, equal tab values each keep their move; only the 99, out of range, is
  // dropped.
  EXPECT_EQ(TabOrderMoves({1, 1, 99}, 3), (Moves{{0, 1}, {1, 1}}));
}

TEST(WindowSettings, ToolbarModes) {
  struct Case {
    int mode, toolbar, w, h;
    bool images, captions;
  };
  // The toolbar is 2 pixels higher than its buttons, and modes outside 0 to 2 act like mode 0.
  const Case cases[] = {{0, 57, 55, 55, true, true},
                        {1, 38, 36, 36, true, false},
                        {2, 21, 55, 19, false, true},
                        {5, 57, 55, 55, true, true},
                        {-1, 57, 55, 55, true, true}};
  for (const Case &c : cases) {
    const TToolbarModeSizes s = MainToolbarModeSizes(c.mode, 55, 55);
    EXPECT_EQ(s.ToolbarHeight, c.toolbar) << c.mode;
    EXPECT_EQ(s.ButtonWidth, c.w) << c.mode;
    EXPECT_EQ(s.ButtonHeight, c.h) << c.mode;
    EXPECT_EQ(s.Images, c.images) << c.mode;
    EXPECT_EQ(s.Captions, c.captions) << c.mode;
  }
  // A tiny button height from a language file keeps a usable caption row.
  const TToolbarModeSizes tiny = MainToolbarModeSizes(2, 55, 20);
  EXPECT_EQ(tiny.ButtonHeight, 16);
  EXPECT_EQ(tiny.ToolbarHeight, 18);
}

TEST(WindowSettings, StatusPanelsAndGraph) {
  TOptions o;
  o.Panel3width = 111;
  EXPECT_EQ(StatusbarPanelWidths(o), (std::array<int, 8>{60, 90, 124, 111, 100, 100, 100, 100}));
  // A hidden panel gets width 0 but keeps its place in the array.
  o.Panel0Visible = o.Panel1Visible = o.Panel2Visible = o.Panel3Visible = false;
  o.Panel4Visible = o.Panel5Visible = o.Panel6Visible = o.Panel7Visible = false;
  EXPECT_EQ(StatusbarPanelWidths(o), (std::array<int, 8>{}));
  // A height of 18 is used whole; the other heights tried start one pixel lower and are reduced,
  // 20 to 18 and 25 to 20.
  EXPECT_EQ(SpeedGraphRect(QRect(100, 5, 124, 18), 120), QRect(102, 5, 120, 18));
  EXPECT_EQ(SpeedGraphRect(QRect(100, 5, 124, 25), 120), QRect(102, 6, 120, 20));
  EXPECT_EQ(SpeedGraphRect(QRect(100, 5, 124, 17), 120), QRect(102, 6, 120, 16));
  EXPECT_EQ(SpeedGraphRect(QRect(100, 5, 124, 20), 120), QRect(102, 6, 120, 18));
}

TEST(WindowSettings, ToolbarButtonsAndHistories) {
  EXPECT_EQ(ParseMainToolbarButtons("", 3), (QList<bool>{true, true, true}));
  // Buttons beyond the end of the saved string count as visible, so "1101" for five buttons shows
  // the fifth.
  EXPECT_EQ(ParseMainToolbarButtons("1101", 5), (QList<bool>{true, true, false, true, true}));
  EXPECT_EQ(FormatMainToolbarButtons({true, false, true}), "101");
  EXPECT_EQ(SplitComboHistory("a||b|"), (QStringList{"a", "b"}));
  // Entries are trimmed, blank ones dropped and line breaks inside them removed before joining
  // with "|".
  EXPECT_EQ(JoinComboHistory({" a\t", "", "b\r\nc", "  "}), "a|bc");
}

TEST(WindowSettings, LanguageSizesGoCrosswise) {
  TLanguageManager language;
  language.ToolbarButtonHeight = 40;
  language.ToolbarButtonWidth = 80;
  language.StatusPanelWidths[7] = 7;
  TOptions o;
  CopyLanguageSizes(language, o);
  // The language's button height becomes the option's width and its width the height: 40 and 80
  // swap places.
  EXPECT_EQ(o.MainToolbarButtonWidth, 40);
  EXPECT_EQ(o.MainToolbarButtonHeight, 80);
  EXPECT_EQ(o.Panel7width, 7);
  EXPECT_EQ(o.Panel0width, 60);
}

} // namespace
