// The tabs of the running program's main window dragged with the mouse, on
// an X server with a window manager: dragged out of the window each
// undockable tab becomes a window of its own (the program lives on), closing
// that window docks it again, and dragged along the strip a tab passes
// hidden tabs to its new place.
#include "ProgramFixture.h"
#include "ProgramProcess.h"
#include "WindowManager.h"

#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QWindow>

#include <memory>

namespace {

class TabDragProgram : public ProgramFixture {
protected:
  void SetUp() override {
    if (!desktop.available()) {
      GTEST_SKIP() << "needs an X server with openbox, xdotool and xprop";
    }
    writeServers(1, {1});
    writeSettings();
    start();
    window->setGeometry(60, 60, 1100, 600);
    ASSERT_TRUE(spinUntil(
        [this] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 10000));
    window->activateWindow();
    WindowManager::pause(300);
    pages()->tabBar()->installEventFilter(&mouse);
  }

  // The left button pressed at `from`, moved past the drag distance and on
  // to `to` in a few steps, released there (screen coordinates), as the
  // window system hands them to the main window.
  void drag(const QPoint &fromGlobal, const QPoint &toGlobal) {
    QWindow *w = window->windowHandle();
    const QPoint from = w->mapFromGlobal(fromGlobal);
    const QPoint to = w->mapFromGlobal(toGlobal);
    QTest::mouseMove(w, from);
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    const int steps = 6;
    for (int i = 1; i <= steps; ++i) {
      QTest::mouseMove(w, from + (to - from) * i / steps + QPoint(i == 1 ? 12 : 0, 0));
      WindowManager::pause(30);
    }
    QTest::mouseRelease(w, Qt::LeftButton, {}, to);
    WindowManager::pause(100);
  }

  // Counts the mouse presses and releases the tab strip gets.
  struct MouseCount : QObject {
    int presses = 0;
    int releases = 0;
    bool eventFilter(QObject *, QEvent *event) override {
      presses += event->type() == QEvent::MouseButtonPress;
      releases += event->type() == QEvent::MouseButtonRelease;
      return false;
    }
  } mouse;

  QTabWidget *pages() const { return window->mainpagecontrol(); }
  int indexOf(const char *sheet) const {
    return pages()->indexOf(window->tabSheet(QString::fromLatin1(sheet)));
  }
  // The middle of the sheet's tab on the screen, brought into view first.
  QPoint tabCentre(const char *sheet) {
    pages()->setCurrentIndex(indexOf(sheet));
    WindowManager::pause(100);
    QTabBar *strip = pages()->tabBar();
    return strip->mapToGlobal(strip->tabRect(indexOf(sheet)).center());
  }
  // Far off the main window, to the lower right.
  QPoint outside() const { return window->frameGeometry().bottomRight() + QPoint(200, 150); }
  QStringList order() const {
    QStringList names;
    for (int i = 0; i < pages()->count(); ++i) {
      names << pages()->widget(i)->objectName();
    }
    return names;
  }

  WindowManager &desktop = WindowManager::shared();
};

const char *const Undockable[] = {
    "download_queue_tabsheet", "par2_tabsheet",      "nzbindex_tabsheet",
    "binsearch_tabsheet",      "NZBKing_tabsheet",   "nzbsrch_tabsheet",
    "nzbclub_tabsheet",        "newsgroup_tabsheet", "rss_tabsheet",
    "xpat_tabsheet",           "explorer_tabsheet",  "log_tabsheet"};

TEST_F(TabDragProgram, EachTabDraggedOutBecomesAWindowAndClosingItDocksItAgain) {
  const QStringList before = order();
  for (const char *sheet : Undockable) {
    SCOPED_TRACE(sheet);
    const int presses = mouse.presses;
    drag(tabCentre(sheet), outside());
    EXPECT_EQ(mouse.presses, presses + 1);
    ASSERT_TRUE(spinUntil(
        [&] {
          QWidget *undocked = window->undockedWindow(QString::fromLatin1(sheet));
          return undocked && undocked->isVisible();
        },
        5000));
    EXPECT_FALSE(pages()->isTabVisible(indexOf(sheet)));
    window->undockedWindow(QString::fromLatin1(sheet))->close();
    ASSERT_TRUE(spinUntil(
        [&] {
          return !window->undockedWindow(QString::fromLatin1(sheet)) &&
                 pages()->isTabVisible(indexOf(sheet));
        },
        5000));
  }
  // Every tab went back to its own place.
  EXPECT_EQ(order(), before);
}

TEST_F(TabDragProgram, TheUserZoneAndNewsTabsDraggedOutStayInTheirPlaces) {
  const QStringList before = order();
  for (const char *sheet : {"userzone_tabsheet", "hovnews_tabsheet"}) {
    SCOPED_TRACE(sheet);
    drag(tabCentre(sheet), outside());
    WindowManager::pause(300);
    EXPECT_EQ(window->undockedWindow(QString::fromLatin1(sheet)), nullptr);
    EXPECT_TRUE(pages()->isTabVisible(indexOf(sheet)));
  }
  EXPECT_EQ(order(), before);
}

TEST_F(TabDragProgram, ATabDraggedAlongTheStripPassesAHiddenTab) {
  // Binsearch hidden between NZBIndex and NZBKing.
  const int hidden = indexOf("binsearch_tabsheet");
  ASSERT_EQ(indexOf("nzbindex_tabsheet") + 1, hidden);
  ASSERT_EQ(indexOf("NZBKing_tabsheet"), hidden + 1);
  window->EnabledisablePages(hidden);
  ASSERT_FALSE(pages()->isTabVisible(hidden));
  WindowManager::pause(100);

  drag(tabCentre("nzbindex_tabsheet"), tabCentre("NZBKing_tabsheet"));
  WindowManager::pause(200);
  EXPECT_GT(indexOf("nzbindex_tabsheet"), indexOf("NZBKing_tabsheet"));
  // And back to the left past it again, then out of the window and in.
  const QPoint king = tabCentre("NZBKing_tabsheet");
  drag(tabCentre("nzbindex_tabsheet"), king);
  WindowManager::pause(200);
  EXPECT_LT(indexOf("nzbindex_tabsheet"), indexOf("NZBKing_tabsheet"));
  EXPECT_FALSE(pages()->isTabVisible(indexOf("binsearch_tabsheet")));

  drag(tabCentre("NZBKing_tabsheet"), outside());
  ASSERT_TRUE(spinUntil(
      [this] { return window->undockedWindow(QStringLiteral("NZBKing_tabsheet")) != nullptr; },
      5000));
  window->undockedWindow(QStringLiteral("NZBKing_tabsheet"))->close();
  ASSERT_TRUE(spinUntil(
      [this] { return window->undockedWindow(QStringLiteral("NZBKing_tabsheet")) == nullptr; },
      5000));
  EXPECT_TRUE(pages()->isTabVisible(indexOf("NZBKing_tabsheet")));
}

// A tab dropped at the screen's corner, the first one undocked (no place
// saved), opens at the screen's top left corner at 800x600, in front of the
// main window and active, not behind it where it seems to vanish.
TEST_F(TabDragProgram, ATabDroppedAtTheScreensCornerOpensInFrontAndActive) {
  ASSERT_FALSE(QFile::exists(misc() + QStringLiteral("/undocked.zdk")));
  const QRect screen = window->screen()->availableGeometry();
  drag(tabCentre("binsearch_tabsheet"), screen.bottomRight() - QPoint(5, 5));
  QWidget *undocked = nullptr;
  ASSERT_TRUE(spinUntil(
      [&] {
        return (undocked = window->undockedWindow(QStringLiteral("binsearch_tabsheet"))) != nullptr;
      },
      5000));
  const quint64 main = window->winId();
  const quint64 made = undocked->winId();
  QRect frame;
  EXPECT_TRUE(spinUntil(
      [&] {
        frame = desktop.frameRect(made);
        const QList<quint64> stack = desktop.stacking();
        return undocked->isVisible() && desktop.active() == made &&
               stack.indexOf(made) > stack.indexOf(main) && stack.contains(main);
      },
      5000))
      << "active " << desktop.active() << " made " << made << " main " << main;
  EXPECT_EQ(frame.topLeft(), screen.topLeft());
  EXPECT_TRUE(screen.contains(frame));
  EXPECT_EQ(undocked->size(), QSize(800, 600));
  // It stays in front a while later too.
  WindowManager::pause(500);
  EXPECT_EQ(desktop.active(), made);
  undocked->close();
}

// A drag that ends below the strip, on the page, keeps the old order.
TEST_F(TabDragProgram, ADragEndingOnThePagePutsTheTabBack) {
  const QStringList before = order();
  const QPoint from = tabCentre("par2_tabsheet");
  drag(from, tabCentre("log_tabsheet") + QPoint(0, 200));
  WindowManager::pause(200);
  EXPECT_EQ(order(), before);
  EXPECT_EQ(window->undockedWindow(QStringLiteral("par2_tabsheet")), nullptr);
}

} // namespace

namespace {

// A tab saved as undocked comes back at start in front of the main window.
class UndockedAtStartOnX : public ProgramFixture {
protected:
  WindowManager &desktop = WindowManager::shared();
};

TEST_F(UndockedAtStartOnX, TheRestoredWindowOpensInFrontOfTheMainWindow) {
  if (!desktop.available()) {
    GTEST_SKIP() << "needs an X server with openbox, xdotool and xprop";
  }
  writeServers(1, {1});
  writeSettings("[Undocked tabs]\r\nlog=1\r\n");
  QFile undockedFile(misc() + QStringLiteral("/undocked.zdk"));
  ASSERT_TRUE(undockedFile.open(QIODevice::WriteOnly));
  undockedFile.write("[log]\r\nLeft=200\r\nTop=150\r\nHeight=300\r\nWidth=400\r\nState=0\r\n");
  undockedFile.close();
  start();
  QWidget *log = window->undockedWindow(QStringLiteral("log_tabsheet"));
  ASSERT_NE(log, nullptr);
  const quint64 main = window->winId();
  const quint64 undocked = log->winId();
  // Both are managed; then the undocked one stays above the main window.
  ASSERT_TRUE(spinUntil(
      [&] {
        const QList<quint64> stack = desktop.stacking();
        return stack.contains(main) && stack.contains(undocked);
      },
      10000));
  WindowManager::pause(1000);
  const QList<quint64> stack = desktop.stacking();
  EXPECT_GT(stack.indexOf(undocked), stack.indexOf(main));
}

// The real program started with a search tab saved as undocked and never
// visited: its window shows the tab's controls, not an empty rectangle.
TEST_F(UndockedAtStartOnX, ASearchTabSavedUndockedShowsItsControls) {
  if (!desktop.available()) {
    GTEST_SKIP() << "needs an X server with openbox, xdotool and xprop";
  }
  writeServers(1, {1});
  writeSettings("[Undocked tabs]\r\nnzbsearch=1\r\nnzbindex=1\r\n");
  ProgramProcess program;
  ASSERT_TRUE(program.start({}));
  for (const char *title : {"NZBSearch", "NZBIndex"}) {
    SCOPED_TRACE(title);
    quint64 window = 0;
    ASSERT_TRUE(spinUntil(
        [&] { return (window = desktop.windowNamed(QString::fromLatin1(title))) != 0; }, 20000))
        << qPrintable(program.output());
    // Laid out and painted, which takes a while on a loaded machine; the
    // windows may come up one over the other, so each is raised to be read.
    // An empty window stays at one or two colours however long it shows.
    int colours = 0;
    EXPECT_TRUE(spinUntil(
        [&] {
          desktop.raise(window);
          WindowManager::pause(200);
          return (colours = desktop.coloursOf(window)) > 8;
        },
        15000))
        << colours << " colours";
  }
  EXPECT_TRUE(program.running()) << qPrintable(program.output());
  ASSERT_TRUE(program.terminate(30000)) << qPrintable(program.output());
}

} // namespace
