// The scheduler grid as a widget: its picture hour by hour in the level
// colours, clicks and drags through mouse events, the label under the
// grid, the table reaching the connection control's scheduler, and pictures
// in English and German.
#include "setup/ui/SchedulerGrid.h"

#include "../engine/SchedulerFakes.h"
#include "SetupUiSupport.h"
#include "foundation/Options.h"
#include "setup/ui/ScheduleImage.h"
#include "support/ManualClock.h"
#include "support/TestWaits.h"

#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int Cell = ScheduleGridLogic::CellSize;

QPoint centre(int column, int row) {
  return {column * Cell + 8, row * Cell + 8};
}

// Mouse events sent straight to the grid's picture: a pointer of a real X
// server elsewhere (entering or leaving windows as they map) moves nothing.
void mouse(QWidget *target, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton,
           Qt::KeyboardModifiers keys = Qt::NoModifier) {
  const Qt::MouseButtons held =
      type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons(Qt::NoButton);
  QMouseEvent event(type, at, target->mapToGlobal(at), button, held, keys);
  QCoreApplication::sendEvent(target, &event);
}
void move(QWidget *target, QPoint at) {
  mouse(target, QEvent::MouseMove, at);
}
void click(QWidget *target, Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint at) {
  mouse(target, QEvent::MouseButtonPress, at, button, keys);
  mouse(target, QEvent::MouseButtonRelease, at, button, keys);
}

class SchedulerGridTest : public ::testing::Test {
protected:
  SchedulerGridTest() {
    table = defaultWeekSchedule();
    for (int hour = 0; hour < 24; ++hour) {
      table[0][size_t(hour)] = quint8(hour % 11); // Monday: every level once
    }
    grid.setSchedule(&table);
    grid.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&grid, testWaitMs(5000)));
  }
  ~SchedulerGridTest() override { setupui::useLanguage({}); }

  QWidget *image() const { return grid.image(); }
  QRgb fillOf(int column, int row) const {
    return grid.image()->picture().pixel(column * Cell + 8, row * Cell + 8) | 0xFF000000u;
  }
  QRgb pixel(int x, int y) const { return grid.image()->picture().pixel(x, y) | 0xFF000000u; }

  TWeekSchedule table;
  SchedulerGrid grid;
};

TEST_F(SchedulerGridTest, PaintsEveryHourInItsLevelColourWithSharedBorders) {
  const QRgb colours[11] = {0x000000, 0x636363, 0x8C8C8C, 0xAFAFAF, 0xD8D8D8, 0xFFFFFF,
                            0xD3FF8C, 0xAFFF3F, 0x95D836, 0x45AF25, 0x008C12};
  for (int hour = 0; hour < 24; ++hour) {
    EXPECT_EQ(fillOf(hour, 0), colours[hour % 11] | 0xFF000000u) << hour;
  }
  EXPECT_EQ(fillOf(23, 6), colours[10] | 0xFF000000u);
  // Black border lines, one pixel, shared between neighbours; the last ones
  // at the picture's right and bottom edges.
  EXPECT_EQ(pixel(17, 8 + Cell), 0xFF000000u);
  EXPECT_EQ(pixel(408, 119), 0xFF000000u);
  EXPECT_EQ(pixel(18, 8 + Cell), colours[10] | 0xFF000000u);
  EXPECT_EQ(image()->size(), QSize(409, 120));
}

TEST_F(SchedulerGridTest, ClicksAndDragsChangeTheTableAndThePicture) {
  QSignalSpy changed(&grid, &SchedulerGrid::scheduleChanged);
  // Tuesday 05 (level 10): a left click wraps to 0, painted black with the
  // red border of the cell under the mouse.
  move(image(), centre(5, 1));
  click(image(), Qt::LeftButton, {}, centre(5, 1));
  EXPECT_EQ(table[1][5], 0);
  EXPECT_EQ(fillOf(5, 1), 0xFF000000u);
  EXPECT_EQ(pixel(5 * Cell, 1 * Cell + 4), 0xFFFF0000u);
  // Ctrl and Shift clicks with the right button.
  move(image(), centre(6, 1));
  click(image(), Qt::RightButton, Qt::ControlModifier, centre(6, 1));
  EXPECT_EQ(table[1][6], 0);
  click(image(), Qt::RightButton, Qt::ShiftModifier, centre(6, 1));
  EXPECT_EQ(table[1][6], 10);
  // A drag from Monday 03 (level 3) down to Friday 03 paints level 3.
  move(image(), centre(3, 0));
  mouse(image(), QEvent::MouseButtonPress, centre(3, 0), Qt::LeftButton);
  for (int row = 1; row <= 4; ++row) {
    move(image(), centre(3, row));
  }
  mouse(image(), QEvent::MouseButtonRelease, centre(3, 4), Qt::LeftButton);
  for (int row = 0; row <= 4; ++row) {
    EXPECT_EQ(table[size_t(row)][3], 3) << row;
    EXPECT_EQ(fillOf(3, row), 0xFFAFAFAFu) << row;
  }
  EXPECT_EQ(table[5][3], 10);
  EXPECT_GE(changed.count(), 7);
}

TEST_F(SchedulerGridTest, LabelFollowsTheMouseAndFallsBackWhenItLeaves) {
  move(image(), centre(8, 0));
  EXPECT_EQ(grid.limitsdisplayLabel()->text(), "Monday 08:00-08:59 - 80%");
  move(image(), centre(23, 2));
  EXPECT_EQ(grid.limitsdisplayLabel()->text(), "Wednesday 23:00-23:59 - No limit");
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(image(), &leave);
  EXPECT_EQ(grid.limitsdisplayLabel()->text(), "Day of the week From-To - Limit");
  EXPECT_EQ(fillOf(23, 2), 0xFF008C12u);
  EXPECT_EQ(pixel(23 * Cell, 2 * Cell + 4), 0xFF000000u) << "the red border goes with the mouse";
}

TEST_F(SchedulerGridTest, TheEditedScheduleReachesTheConnectionControl) {
  // Sunday 12 made "no downloading" by a Ctrl click on the grid; the
  // settings take the table (as the options dialog's OK does).
  move(image(), centre(12, 6));
  click(image(), Qt::LeftButton, Qt::ControlModifier, centre(12, 6));
  TOptions options;
  options.WeekSchedule = table;

  FakeWorkerFactory factory;
  TMultiservers servers{Tserversarray{fakeServer("news", "2")}};
  ConnectionControl control(factory, servers);
  control.setSettingsSource(
      [&options] { return TConnectionControlSettings::fromOptions(options); });
  ManualClock now(QDateTime(QDate(2026, 12, 13), QTime(12, 30))); // a Sunday
  control.setClock(now);
  control.setConnected(true);
  ASSERT_EQ(control.count(), 2);
  control.schedulerchecking();
  EXPECT_FALSE(control.ConnectButtonDown);
  // Monday 04 is level 4 of the table: connected, limited to 40 %.
  now.setNow(QDateTime(QDate(2026, 12, 14), QTime(4, 10)));
  control.schedulerchecking();
  EXPECT_TRUE(control.ConnectButtonDown);
  EXPECT_EQ(control.AppliedSpeedLevel, 4);
  control.setConnected(false);
}

TEST_F(SchedulerGridTest, PicturesInEnglishAndGerman) {
  grid.hide();
  for (const QString &code : {QStringLiteral("en"), QStringLiteral("de")}) {
    setupui::useLanguage(code);
    SchedulerGrid shown;
    shown.setSchedule(&table);
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown, testWaitMs(5000)));
    move(shown.image(), centre(8, 0));
    const QString expected = code == "de" ? "Montag 08:00-08:59 - 80%" : "Monday 08:00-08:59 - 80%";
    EXPECT_EQ(shown.limitsdisplayLabel()->text(), expected);
    if (code == "de") {
      EXPECT_EQ(shown.findChild<QLabel *>("sched_mon_label")->text(), "Mo");
    }
    EXPECT_TRUE(setupui::saveScreenshot(shown.grab().toImage(), "scheduler_grid_" + code));
  }
}

} // namespace
