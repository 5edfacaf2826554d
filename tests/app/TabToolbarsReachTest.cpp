// Every control on the toolbars of every tab of the running program, in
// English and in German (whose captions are longer), at the first start's
// size (800x600) and in a wide window: on its bar, or, once that bar's ">>"
// is opened, in the opened bar, where a click at its middle lands on it. The
// same after a start whose search tabs the global search made without
// showing them, whose layout the close saved: the next start lays them out
// as a person can use them.
#include "ToolbarReach.h"
#include "WiredProgram.h"
#include "foundation/LanguageManager.h"
#include "support/TestWaits.h"

#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

class TabToolbarsReach : public WiredProgram, public ::testing::WithParamInterface<const char *> {
protected:
  ~TabToolbarsReach() override { LanguageManager.setProgramFolder(QString()); }

  void startIn(const QSize &size) {
    writeSettings(QByteArray("[UIMisc]\r\nLanguage=") + GetParam() + "\r\n");
    LanguageManager.setProgramFolder(QStringLiteral(ZENDRIK_SOURCE_DIR)); // its lang folder
    start();
    ASSERT_EQ(Options.Language, QString::fromLatin1(GetParam()));
    resizeTo(size);
  }
  void resizeTo(const QSize &size) {
    window->resize(size);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, testWaitMs(5000)));
    // Where the screen is smaller, what its frame leaves.
    ASSERT_TRUE(spinUntil([&] { return (window->size() - size).width() >= -8; }, 2000));
  }

  void expectEveryControlReached(const char *when) {
    const QStringList left = unreachableOnTabs();
    EXPECT_TRUE(left.isEmpty()) << when << ":\n" << qPrintable(left.join('\n'));
  }

  // "sheet/bar/control" of every control no person reaches on the tabs.
  QStringList unreachableOnTabs() {
    QStringList out;
    QTabWidget *pages = window->mainpagecontrol();
    for (int i = 0; i < pages->count(); ++i) {
      if (!pages->isTabVisible(i)) {
        continue;
      }
      pages->setCurrentIndex(i); // the first visit makes a tab's window
      QWidget *page = pages->widget(i);
      QTest::qWait(100);
      for (QToolBar *bar : page->findChildren<QToolBar *>()) {
        if (!bar->isVisibleTo(page)) {
          continue;
        }
        const QString where = page->objectName() + '/' + bar->objectName() + '/';
        for (const QString &name : unreachableOn(bar)) {
          const QWidget *w = bar->findChild<QWidget *>(name);
          const QRect face = w ? QRect(w->mapTo(window, QPoint()), w->size()) : QRect();
          const QWidget *hit = w ? window->childAt(face.center()) : nullptr;
          out << where + name +
                     QStringLiteral(" (%1,%2 %3x%4%5 under %6; its bar at %7,%8 %9x%10)")
                         .arg(face.x())
                         .arg(face.y())
                         .arg(face.width())
                         .arg(face.height())
                         .arg(w && w->isVisible() ? "" : ", hidden")
                         .arg(hit ? hit->objectName() : QStringLiteral("nothing"))
                         .arg(bar->mapTo(window, QPoint()).x())
                         .arg(bar->mapTo(window, QPoint()).y())
                         .arg(bar->width())
                         .arg(bar->height());
        }
      }
    }
    return out;
  }

  // The controls of the bar that stay out of reach with its ">>" opened.
  QStringList unreachableOn(QToolBar *bar) {
    const auto missing = [&] { return toolbarreach::unreachableControls(bar, window); };
    if (missing().isEmpty()) {
      return {};
    }
    QToolButton *more = toolbarreach::extension(bar);
    if (!more || !more->isVisible()) {
      return missing();
    }
    QTest::mouseClick(more, Qt::LeftButton);
    spinUntil([&] { return missing().isEmpty(); }, 2000);
    QStringList left = missing();
    if (!more->isChecked()) {
      left << QStringLiteral("(its >> did not open)");
    } else {
      QTest::mouseClick(more, Qt::LeftButton);
      EXPECT_TRUE(spinUntil([&] { return !more->isChecked(); }, 2000)) << "its >> closes again";
    }
    return left;
  }
};

TEST_P(TabToolbarsReach, EveryControlAtTheFirstStartsSizeAndInAWideWindow) {
  startIn(QSize(800, 600));
  expectEveryControlReached("800x600");
  ASSERT_NO_FATAL_FAILURE(resizeTo(QSize(1500, 900)));
  expectEveryControlReached("1500x900");
  // The layouts that close saved, at 800x600 again.
  stop();
  start();
  ASSERT_NO_FATAL_FAILURE(resizeTo(QSize(800, 600)));
  expectEveryControlReached("800x600 at the next start");
}

TEST_P(TabToolbarsReach, SearchTabsMadeUnseenAreLaidOutForUseAtTheNextStart) {
  startIn(QSize(1500, 900));
  // What the global search does: every search tab's window made, none shown.
  tabs->search->binsearch();
  tabs->search->nzbindex();
  tabs->search->nzbking();
  tabs->search->nzbsearch();
  tabs->search->nzbclub();
  stop();
  start();
  ASSERT_NO_FATAL_FAILURE(resizeTo(QSize(1500, 900)));
  expectEveryControlReached("1500x900 at the next start");
  ASSERT_NO_FATAL_FAILURE(resizeTo(QSize(800, 600)));
  expectEveryControlReached("800x600 at the next start");
}

INSTANTIATE_TEST_SUITE_P(Languages, TabToolbarsReach, ::testing::Values("en", "de"));

} // namespace
