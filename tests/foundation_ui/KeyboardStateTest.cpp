#include "foundation/ui/KeyboardState.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// The routine answers from the window system's keyboard state, with no event
// of its own to look at. Offscreen that state is the keys the program was
// last told of, so keys pressed on a window are what it must report; another
// modifier held beside Shift changes nothing.
TEST(KeyboardState, ShiftFollowsTheKeyHeld) {
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
    GTEST_SKIP() << "a real window system is asked, which these key events do not reach";
  }
  QWidget window;
  window.show();
  EXPECT_FALSE(IsShiftDown());
  QTest::keyPress(&window, Qt::Key_Shift, Qt::ShiftModifier);
  EXPECT_TRUE(IsShiftDown());
  QTest::keyPress(&window, Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_TRUE(IsShiftDown());
  QTest::keyRelease(&window, Qt::Key_Shift, Qt::ControlModifier);
  EXPECT_FALSE(IsShiftDown());
  QTest::keyPress(&window, Qt::Key_Shift, Qt::ShiftModifier | Qt::ControlModifier);
  QTest::keyRelease(&window, Qt::Key_Control, Qt::ShiftModifier);
  EXPECT_TRUE(IsShiftDown());
  QTest::keyRelease(&window, Qt::Key_Shift, Qt::NoModifier);
  EXPECT_FALSE(IsShiftDown());
}
