#pragma once

#include "ProgramFixture.h"
#include "WindowManager.h"

// The program's fixture with openbox on the X server; skipped where there
// is none, or no X tools.
class UnderWindowManager : public ProgramFixture {
protected:
  void SetUp() override {
    const QString why = WindowManager::missing();
    if (!why.isEmpty()) {
      GTEST_SKIP() << qPrintable(why);
    }
    ASSERT_TRUE(desktop.available()) << "openbox did not start";
    screen = WindowManager::screen();
    ASSERT_FALSE(screen.isEmpty());
  }

  WindowManager &desktop = WindowManager::shared();
  QRect screen;
};
