// The schedule grid's mouse rules on a table of its own: clicks with either
// button and the Shift/Ctrl keys, drags, releases outside, the cell under a
// point and the label's texts.
#include "setup/ScheduleGridLogic.h"

#include "foundation/LangConsts.h"

#include <gtest/gtest.h>

namespace {

using Button = ScheduleGridLogic::Button;

// The point in the middle of a cell.
int mid(int index) {
  // The 8 pixels move the point from the cell's left or top edge to its middle; the same formula
  // serves columns and rows.
  return index * ScheduleGridLogic::CellSize + 8;
}

class ScheduleGridLogicTest : public ::testing::Test {
protected:
  // The label checks rely on the language texts being reset first. The grid works on the fixture's
  // table through a pointer, so tests see its changes at once. The first full paint is cleared
  // from the record, so that drawn holds only what a test itself causes.
  ScheduleGridLogicTest() {
    ResetLangConsts();
    table = defaultWeekSchedule();
    grid.setSchedule(&table);
    grid.ShowLabel = [this](const QString &text) { label = text; };
    grid.DrawScheduleCell = [this](int c, int r, bool h, int) { drawn.push_back({c, r, h}); };
    grid.DrawSchedule();
    drawn.clear();
  }
  // The table is indexed by day first and hour second, while the grid speaks of column and row.
  // The returned reference also lets a test set a level behind the grid's back.
  quint8 &at(int column, int row) { return table[size_t(row)][size_t(column)]; }
  // A click is played as hover, press and release on one cell. Shift and Ctrl are handed over with
  // the release only, so they are judged there.
  void click(Button button, int column, int row, bool shift = false, bool ctrl = false) {
    grid.Image1MouseMove(mid(column), mid(row));
    grid.Image1MouseDown(button, mid(column), mid(row));
    grid.Image1MouseUp(mid(column), mid(row), shift, ctrl);
  }

  struct Drawn {
    int column, row;
    bool highlight;
  };
  TWeekSchedule table;
  ScheduleGridLogic grid;
  QString label;
  std::vector<Drawn> drawn;
};

TEST_F(ScheduleGridLogicTest, ClicksChangeOneCellByButtonAndKeys) {
  struct Case {
    quint8 before;
    Button button;
    bool shift, ctrl;
    quint8 after;
  };
  // Levels run from 0 to 10 and wrap: left raises 4 to 5 and 10 to 0, right lowers 4 to 3 and 0 to
  // 10. Shift sets 10 and Ctrl sets 0 with either button; both keys together, or another button,
  // change nothing.
  const Case cases[] = {
      {10, Button::Left, false, false, 0}, {0, Button::Right, false, false, 10},
      {4, Button::Left, false, false, 5},  {4, Button::Right, false, false, 3},
      {4, Button::Left, true, false, 10},  {4, Button::Right, true, false, 10},
      {4, Button::Left, false, true, 0},   {4, Button::Right, false, true, 0},
      {4, Button::Left, true, true, 4},    {4, Button::Other, false, false, 4},
  };
  for (const Case &c : cases) {
    at(5, 2) = c.before;
    click(c.button, 5, 2, c.shift, c.ctrl);
    EXPECT_EQ(at(5, 2), c.after) << int(c.before) << " button " << int(c.button) << " shift "
                                 << c.shift << " ctrl " << c.ctrl;
    EXPECT_EQ(at(6, 2), 10) << "a neighbour is left alone";
  }
}

TEST_F(ScheduleGridLogicTest, DragCopiesTheStartLevelAndNeverRaisesTheStartCell) {
  at(3, 1) = 3;
  grid.Image1MouseMove(mid(3), mid(1));
  grid.Image1MouseDown(Button::Left, mid(3), mid(1));
  for (int column = 4; column <= 8; ++column) {
    grid.Image1MouseMove(mid(column), mid(1));
  }
  // Returning to the start must not turn the drag back into a click, which would raise the start
  // cell from 3 to 4 on release.
  grid.Image1MouseMove(mid(3), mid(1)); // back on the start cell
  grid.Image1MouseUp(mid(3), mid(1), false, false);
  for (int column = 3; column <= 8; ++column) {
    EXPECT_EQ(at(column, 1), 3) << column;
  }
  // Column 9 was never entered and keeps the default level 10.
  EXPECT_EQ(at(9, 1), 10);
  EXPECT_FALSE(grid.ScheduleLeftDown);
  EXPECT_FALSE(grid.ScheduleDragged);
}

TEST_F(ScheduleGridLogicTest, AMoveWithinTheSameCellStillCountsAsAClick) {
  at(0, 0) = 7;
  grid.Image1MouseMove(1, 1);
  grid.Image1MouseDown(Button::Left, 1, 1);
  // Both points lie in cell 0, so no drag begins and the release raises 7 to 8.
  grid.Image1MouseMove(15, 15);
  grid.Image1MouseUp(15, 15, false, false);
  EXPECT_EQ(at(0, 0), 8);
}

TEST_F(ScheduleGridLogicTest, AReleaseOutsideEndsTheDrag) {
  at(0, 0) = 2;
  grid.Image1MouseMove(mid(0), mid(0));
  grid.Image1MouseDown(Button::Right, mid(0), mid(0));
  grid.Image1MouseMove(mid(1), mid(0));
  grid.Image1MouseMove(-5, mid(0));
  grid.Image1MouseUp(-5, mid(0), false, false);
  // The right button also copies the start level, here 2, to the cells it enters.
  EXPECT_EQ(at(1, 0), 2);
  // Moving over the grid afterwards without a button paints nothing.
  grid.Image1MouseMove(mid(2), mid(0));
  grid.Image1MouseMove(mid(3), mid(0));
  EXPECT_EQ(at(2, 0), 10);
  EXPECT_EQ(at(3, 0), 10);
}

TEST_F(ScheduleGridLogicTest, CellUnderAPointAndInsideTheGrid) {
  // Column 1 begins at x = 17, so 408 / 17 would give 24 and 119 / 17 would give 7. Those closing
  // border pixels are counted to the last cell, (23, 6).
  EXPECT_EQ(ScheduleGridLogic::CellAtPoint(408, 119), QPoint(23, 6));
  EXPECT_EQ(ScheduleGridLogic::CellAtPoint(0, 0), QPoint(0, 0));
  EXPECT_EQ(ScheduleGridLogic::CellAtPoint(17, 16), QPoint(1, 0));
  EXPECT_TRUE(ScheduleGridLogic::insideGrid(408, 119));
  // 409 and 120 are the first coordinates outside, one past the closing border.
  EXPECT_FALSE(ScheduleGridLogic::insideGrid(409, 0));
  EXPECT_FALSE(ScheduleGridLogic::insideGrid(0, 120));
  EXPECT_FALSE(ScheduleGridLogic::insideGrid(-1, 5));
}

TEST_F(ScheduleGridLogicTest, LabelNamesTheCellItsHoursAndItsLimit) {
  // Column 8 is the hour from 08:00 and row 0 is Monday; level 4 reads as 40%. Levels 0 and 10
  // have texts of their own instead of a percentage.
  at(8, 0) = 4;
  grid.Image1MouseMove(mid(8), mid(0));
  EXPECT_EQ(label, "Monday 08:00-08:59 - 40%");
  at(23, 2) = 0;
  grid.Image1MouseMove(mid(23), mid(2));
  EXPECT_EQ(label, "Wednesday 23:00-23:59 - No downloading");
  grid.Image1MouseMove(mid(23), mid(6));
  EXPECT_EQ(label, "Sunday 23:00-23:59 - No limit");
  grid.Image1MouseLeave();
  EXPECT_EQ(label, "Day of the week From-To - Limit");
  // A level without a text (a damaged table) leaves the label as it was.
  at(1, 1) = 42;
  grid.Image1MouseMove(mid(1), mid(1));
  EXPECT_EQ(label, "Day of the week From-To - Limit");
}

TEST_F(ScheduleGridLogicTest, HoverHighlightsOneCellAndLeavingTakesItOff) {
  grid.Image1MouseMove(mid(2), mid(2));
  grid.Image1MouseMove(mid(2), mid(2) + 3); // same cell: nothing drawn
  grid.Image1MouseMove(mid(3), mid(2));
  grid.Image1MouseLeave();
  // Two cells were hovered, each drawn once highlighted and once plain. The old cell is restored
  // before the new one lights up: (2, 2) on, (2, 2) off, (3, 2) on, (3, 2) off.
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_TRUE(drawn[0].highlight);
  EXPECT_EQ(drawn[1].column, 2);
  EXPECT_FALSE(drawn[1].highlight);
  EXPECT_TRUE(drawn[2].highlight);
  EXPECT_EQ(drawn[3].column, 3);
  EXPECT_FALSE(drawn[3].highlight);
  EXPECT_EQ(grid.ScheduleHoverCell, ScheduleGridLogic::NoCell);
}

TEST_F(ScheduleGridLogicTest, PaintingAnewResetsTheMouseState) {
  grid.Image1MouseMove(mid(1), mid(1));
  grid.Image1MouseDown(Button::Left, mid(1), mid(1));
  grid.DrawSchedule();
  // One draw comes from the hover and 24 * 7 = 168 from the repaint; the press itself draws
  // nothing.
  EXPECT_EQ(drawn.size(), 1u + 168u);
  // The button is still held here, yet a repaint forgets the press, so later moves cannot continue
  // a drag from the old start cell.
  EXPECT_FALSE(grid.ScheduleLeftDown);
  EXPECT_EQ(grid.ScheduleStartCell, ScheduleGridLogic::NoCell);
  EXPECT_EQ(grid.ScheduleHoverCell, ScheduleGridLogic::NoCell);
}

} // namespace
