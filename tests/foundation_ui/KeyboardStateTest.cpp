#include "foundation/ui/KeyboardState.h"

#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// The routines answer from the window system's keyboard state, with no event
// of their own to look at. Offscreen that state is the keys the program was
// last told of, so keys pressed on a window are what they must report.
TEST(KeyboardState, ShiftAndCtrlFollowTheKeysHeld) {
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
    GTEST_SKIP() << "a real window system is asked, which these key events do not reach";
  }
  QWidget window;
  window.show();
  EXPECT_FALSE(IsShiftDown());
  EXPECT_FALSE(IsCtrlDown());
  QTest::keyPress(&window, Qt::Key_Shift, Qt::ShiftModifier);
  EXPECT_TRUE(IsShiftDown());
  EXPECT_FALSE(IsCtrlDown());
  QTest::keyPress(&window, Qt::Key_Control, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_TRUE(IsShiftDown());
  EXPECT_TRUE(IsCtrlDown());
  QTest::keyRelease(&window, Qt::Key_Shift, Qt::ControlModifier);
  EXPECT_FALSE(IsShiftDown());
  EXPECT_TRUE(IsCtrlDown());
  QTest::keyRelease(&window, Qt::Key_Control, Qt::NoModifier);
  EXPECT_FALSE(IsShiftDown());
  EXPECT_FALSE(IsCtrlDown());
}
