// The main window under a window manager (openbox on the test's X server):
// the real program puts its first window in the middle of the screen and a
// saved place that is larger than the screen or partly outside it back
// inside, title bar and borders included; and on a desktop without a tray
// "To tray" minimises the window, which the window manager can bring back.
#include "ProgramFixture.h"
#include "ProgramProcess.h"
#include "UnderWindowManager.h"
#include "support/TestWaits.h"

#include <QAction>
#include <QSystemTrayIcon>
#include <QTest>

namespace {

struct PlacementCase {
  const char *name;
  const char *saved; // the [Main form] lines of config.zdk; none: a first start
  bool centred;
};

class WindowPlacementProgram : public UnderWindowManager,
                               public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(WindowPlacementProgram, WholeFrameLiesOnTheScreen) {
  const PlacementCase &c = GetParam();
  // Sizes that only mean something on a screen smaller than them.
  ASSERT_LT(screen.width(), 1920);
  ASSERT_LT(screen.height(), 1080);
  writeServers(1, {1});
  writeSettings(QByteArray("[UIMisc]\r\nLanguage=en\r\n") + c.saved);
  ProgramProcess program;
  ASSERT_TRUE(program.start({}));
  qulonglong window = 0;
  ASSERT_TRUE(spinUntil(
      [&] {
        window = WindowManager::windowOf(program.pid(), QStringLiteral("Zendrik"));
        return window != 0 && !WindowManager::frameRect(window).isEmpty();
      },
      30000))
      << qPrintable(program.output());
  // The window manager framed it; the program may still be moving it in.
  QRect frame;
  const bool inside = spinUntil(
      [&] {
        frame = WindowManager::frameRect(window);
        return screen.contains(frame);
      },
      5000);
  EXPECT_TRUE(inside) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                      << frame.height();
  const QRect client = WindowManager::clientRect(window);
  EXPECT_GE(client.width(), 400);
  EXPECT_GE(client.height(), 300);
  if (c.centred) {
    EXPECT_LE(std::abs(frame.center().x() - screen.center().x()), 40);
    EXPECT_LE(std::abs(frame.center().y() - screen.center().y()), 40);
  }
  EXPECT_TRUE(program.terminate(30000)) << qPrintable(program.output());
  EXPECT_EQ(program.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Placements, WindowPlacementProgram,
    ::testing::Values(
        PlacementCase{"FirstStart", "", true},
        PlacementCase{"SavedLargerThanTheScreen",
                      "[Main form]\r\nLeft=0\r\nTop=0\r\nWidth=1920\r\nHeight=1080\r\n", false},
        PlacementCase{"SavedPartlyOutside",
                      "[Main form]\r\nLeft=1300\r\nTop=700\r\nWidth=900\r\n"
                      "Height=600\r\n",
                      false},
        PlacementCase{"SavedAtTheTopLeftCorner",
                      "[Main form]\r\nLeft=0\r\nTop=0\r\nWidth=800\r\nHeight=600\r\n", false}),
    [](const ::testing::TestParamInfo<PlacementCase> &info) { return info.param.name; });

// The program in this process on the same desktop: "To tray" without a tray.
class ToTrayWithoutTray : public UnderWindowManager {
protected:
  // The window manager's state of the main window, the event loop running.
  bool stateBecomes(const QString &wanted) {
    return spinUntil([&] { return WindowManager::state(window->winId()) == wanted; }, 20000);
  }
};

TEST_F(ToTrayWithoutTray, MinimisesWhereTheWindowManagerBringsItBack) {
  writeServers(1, {1});
  writeSettings("[Basic]\r\nMinimizeToTray=1\r\n[UIMisc]\r\nAlwaysShowTray=0\r\n");
  start();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window, testWaitMs(5000)));
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()); // the desktop this is about
  ASSERT_TRUE(stateBecomes(QStringLiteral("Normal")));

  action("mtb_totray_button")->trigger();
  EXPECT_TRUE(stateBecomes(QStringLiteral("Iconic")))
      << qPrintable(WindowManager::state(window->winId()));
  EXPECT_TRUE(spinUntil([&] { return window->isMinimized(); }, 2000));
  EXPECT_FALSE(window->trayicon()->isVisible());

  WindowManager::letQtSeeTheMinimising();

  // Brought back the way a task bar does it.
  WindowManager::tool("xdotool", {"windowactivate", QString::number(window->winId())});
  EXPECT_TRUE(stateBecomes(QStringLiteral("Normal")));
  EXPECT_TRUE(spinUntil([&] { return window->isVisible() && !window->isMinimized(); }, 5000))
      << "visible " << window->isVisible() << ", Qt's state " << int(window->windowState())
      << ", the window manager's " << qPrintable(WindowManager::state(window->winId()));
}

} // namespace
