// The running program's main toolbar in a window of the first start's size
// (800x600), in English and in German (whose captions are longer): every
// button is either on the bar or, once its ">>" extension is opened, in the
// extended bar, where a click at the button's place reaches it and does its
// work (a menu button opens its menu); the open extension leaves the tab
// strip and the queue's header in sight and shows no divider without a
// button beside it.
#include "BuildPaths.h"
#include "ProgramFixture.h"
#include "ToolbarReach.h"
#include "WindowManager.h"
#include "WiredTabs.h"
#include "engine/ui/DownTree.h"
#include "engine/ui/DownloadQueueView.h"
#include "engine/ui/QueueViewDialogs.h"
#include "foundation/LanguageManager.h"
#include "support/TestWaits.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

// Folders and file choosers end with nothing instead of a desktop program.
class QuietDialogs : public QueueViewDialogs {
public:
  QStringList OpenNzbFiles(QWidget *, const QString &) override { return {}; }
  void OpenFolder(const QString &) override {}
};

class MainToolbarReach : public ProgramFixture {
protected:
  void startProgram() {
    writeServers(1, {1});
    writeSettings("[UIMisc]\r\nLanguage=en\r\n");
    start();
    tabs = std::make_unique<WiredTabs>(*runtime, *window, misc());
    window->queueView()->setDialogs(&dialogs);
    LanguageManager.setProgramFolder(
        QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../..")));
    window->resize(800, 600);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, testWaitMs(5000)));
  }
  ~MainToolbarReach() override {
    shutDown();
    tabs.reset();
  }

  QToolBar *bar() const { return window->maintoolbar(); }
  QToolButton *extension() const { return toolbarreach::extension(bar()); }
  QList<QAction *> buttons() const { return toolbarreach::buttons(bar()); }

  // Opens the extension when some button is off the bar; true when every
  // button is reachable then.
  bool everyButtonReachable(QStringList *unreachable) {
    const auto missing = [this] { return toolbarreach::unreachable(bar(), window); };
    if (!missing().isEmpty() && extension() && extension()->isVisible() &&
        !extension()->isChecked()) {
      QTest::mouseClick(extension(), Qt::LeftButton);
    }
    spinUntil([&] { return missing().isEmpty(); }, 2000);
    *unreachable = missing();
    return unreachable->isEmpty();
  }

  // A click at the button's place with a menu or modal dialog it opens
  // closed again, and the windows it opened closed.
  void clickClosingWhatOpens(QAction *a) {
    QTimer closer;
    closer.setInterval(30);
    QObject::connect(&closer, &QTimer::timeout, [] {
      if (QWidget *popup = QApplication::activePopupWidget()) {
        popup->close();
      } else if (QWidget *modal = QApplication::activeModalWidget()) {
        modal->close();
      }
    });
    closer.start();
    QWidget *button = bar()->widgetForAction(a);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QTest::qWait(100);
    closer.stop();
    for (QWidget *w : QApplication::topLevelWidgets()) {
      if (w != window && w->isVisible() && !qobject_cast<QMenu *>(w)) {
        w->close();
      }
    }
    if (window->isMinimized() || !window->isVisible()) {
      window->showNormal();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(window, testWaitMs(5000)));
    }
  }

  // The window in that language, its toolbar laid out again.
  void speak(const QString &code) {
    QString errors;
    ASSERT_TRUE(window->ChangeLanguage(code, &errors)) << qPrintable(errors);
    QTest::qWait(100);
  }

  QuietDialogs dialogs;
  std::unique_ptr<WiredTabs> tabs;
};

TEST_F(MainToolbarReach, EveryButtonIsOnTheBarOrInItsExtensionAndWorksFromThere) {
  startProgram();
  for (const QString &code : {QStringLiteral("en"), QStringLiteral("de")}) {
    SCOPED_TRACE(qPrintable(code));
    ASSERT_NO_FATAL_FAILURE(speak(code));
    // 800 pixels, or where the screen is no wider, what its frame leaves.
    ASSERT_NEAR(window->width(), 800, 8);
    ASSERT_EQ(buttons().size(), 19);
    EXPECT_EQ(buttons().first()->objectName(), "mtb_connect_button");
    EXPECT_EQ(buttons().last()->objectName(), "mtb_stats_button");
    // At 800 pixels the bar cannot hold them all.
    EXPECT_TRUE(extension() && extension()->isVisible());

    for (QAction *a : buttons()) {
      SCOPED_TRACE(qPrintable(a->objectName()));
      QStringList unreachable;
      ASSERT_TRUE(everyButtonReachable(&unreachable)) << qPrintable(unreachable.join(' '));
      if (!a->isEnabled()) {
        continue; // a button of a window this version has not says so in its hint
      }
      QSignalSpy triggered(a, &QAction::triggered);
      QSignalSpy menuShown(a->menu() ? static_cast<QObject *>(a->menu()) : a,
                           a->menu() ? SIGNAL(aboutToShow()) : SIGNAL(triggered(bool)));
      const bool wasChecked = a->isChecked();
      clickClosingWhatOpens(a);
      EXPECT_EQ(a->menu() ? menuShown.count() : triggered.count(), 1);
      if (a->isCheckable() && a->isChecked() != wasChecked) {
        a->setChecked(wasChecked); // the button's state as before
      }
    }
  }
}

// The dividers of the bar one beside the other, or at an end, with no shown
// button between them.
QStringList emptyDividers(const QToolBar *bar) {
  QStringList empty;
  QAction *divider = nullptr;
  bool buttonBefore = false;
  for (QAction *a : bar->actions()) {
    const QWidget *w = bar->widgetForAction(a);
    if (!a->isVisible() || !w || !w->isVisible()) {
      continue;
    }
    if (a->isSeparator()) {
      if (divider || !buttonBefore) {
        empty << a->objectName();
      }
      divider = a;
    } else {
      divider = nullptr;
      buttonBefore = true;
    }
  }
  if (divider) {
    empty << divider->objectName();
  }
  return empty;
}

// A menu button ("Pause for") whose entry was chosen with the real mouse
// (xdotool, under a window manager) drops its hover frame once the pointer
// is elsewhere: the open menu kept the pointer, so the button never heard
// it leave.
TEST_F(MainToolbarReach, AMenuButtonKeepsNoFrameAfterItsMenuClosed) {
  if (!WindowManager::missing().isEmpty() || !WindowManager::shared().available()) {
    GTEST_SKIP() << "needs an X server with openbox and xdotool";
  }
  startProgram();
  window->resize(1400, 700); // the button on the bar
  window->activateWindow();
  QAction *pauseFor = action("mtb_pausefor_button");
  auto *button = qobject_cast<QToolButton *>(bar()->widgetForAction(pauseFor));
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(spinUntil([&] { return button->isVisible(); }, 2000));
  WindowManager::pause(300);
  const auto clickAt = [](const QPoint &at) {
    WindowManager::tool("xdotool",
                        {QStringLiteral("mousemove"), QString::number(at.x()),
                         QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
  };
  // "Disable", the menu's first entry, chosen at its place once it is open.
  QTimer chooser;
  chooser.setInterval(50);
  QObject::connect(&chooser, &QTimer::timeout, [&] {
    QMenu *menu = pauseFor->menu();
    if (menu->isVisible() && QApplication::activePopupWidget() == menu) {
      chooser.stop();
      clickAt(menu->mapToGlobal(menu->actionGeometry(menu->actions().value(0)).center()));
    }
  });
  chooser.start();
  clickAt(button->mapToGlobal(button->rect().center()));
  ASSERT_TRUE(
      spinUntil([&] { return !chooser.isActive() && !pauseFor->menu()->isVisible(); }, 10000));
  const QPoint away = window->mapToGlobal(QPoint(window->width() / 2, window->height() / 2));
  WindowManager::tool("xdotool", {QStringLiteral("mousemove"), QString::number(away.x()),
                                  QString::number(away.y())});
  EXPECT_TRUE(spinUntil([&] { return !button->underMouse(); }, 3000))
      << "the button still draws the pointer over it";
}

TEST_F(MainToolbarReach, TheOpenExtensionLeavesTheTabsAndHeadersInSightAndShowsNoEmptyDivider) {
  startProgram();
  for (const QString &code : {QStringLiteral("en"), QStringLiteral("de")}) {
    SCOPED_TRACE(qPrintable(code));
    ASSERT_NO_FATAL_FAILURE(speak(code));
    EXPECT_TRUE(emptyDividers(bar()).isEmpty()) << qPrintable(emptyDividers(bar()).join(' '));
    const int usual = bar()->height();
    ASSERT_TRUE(extension() && extension()->isVisible());
    QTest::mouseClick(extension(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return extension()->isChecked(); }, 2000));
    QTabBar *strip = window->mainpagecontrol()->tabBar();
    QHeaderView *header = window->queueView()->tree()->header();
    const auto top = [&](const QWidget *w) { return w->mapTo(window, QPoint(0, 0)).y(); };
    const auto barBottom = [&] { return top(bar()) + bar()->height(); };
    // The window makes room for the rows of the open extension.
    EXPECT_TRUE(
        spinUntil([&] { return barBottom() <= top(strip) && bar()->height() > usual; }, 2000))
        << "toolbar ends at " << barBottom() << ", tabs begin at " << top(strip);
    EXPECT_LE(barBottom(), top(header));
    EXPECT_TRUE(emptyDividers(bar()).isEmpty()) << qPrintable(emptyDividers(bar()).join(' '));
    // Closed again, the bar takes its own height.
    QTest::mouseClick(extension(), Qt::LeftButton);
    EXPECT_TRUE(
        spinUntil([&] { return !extension()->isChecked() && bar()->height() == usual; }, 2000))
        << bar()->height() << " against " << usual;
  }
}

} // namespace
