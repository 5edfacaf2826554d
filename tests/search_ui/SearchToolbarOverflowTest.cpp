// Every web search tab at 800 pixels, in English and in German: a toolbar
// of its dock that has no room for all its controls shows ">>", and opening
// it shows each hidden control inside the tab, where a click lands on it;
// closing it gives the room back to the result list.
#include "SearchTabFixture.h"
#include "search/ui/TBinsearchform.h"
#include "search/ui/TNZBClubForm.h"
#include "search/ui/TNZBIndexform.h"
#include "search/ui/TNZBKingform.h"
#include "search/ui/TNZBSearchForm.h"
#include "support/TestWaits.h"

#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <functional>
#include <gtest/gtest.h>

namespace {

using SearchToolbarOverflow = SearchTabFixture;

// The control's whole face is shown, cut by none of the widgets it lies in
// up to the tab, and a click at its middle lands on it.
bool reachable(QWidget *tab, QWidget *control) {
  if (!control->isVisible()) {
    return false;
  }
  for (QWidget *around = control->parentWidget(); around; around = around->parentWidget()) {
    if (!around->rect().contains(QRect(control->mapTo(around, QPoint(0, 0)), control->size()))) {
      return false;
    }
    if (around == tab) {
      break;
    }
  }
  QWidget *hit = tab->childAt(control->mapTo(tab, control->rect().center()));
  return hit == control || (hit && control->isAncestorOf(hit));
}

QStringList unreachable(QWidget *tab, QToolBar *bar) {
  QStringList names;
  for (QAction *a : bar->actions()) {
    QWidget *control = bar->widgetForAction(a);
    if (a->isVisible() && !a->isSeparator() && control && !reachable(tab, control)) {
      names << (control->objectName().isEmpty() ? a->text() : control->objectName());
    }
  }
  return names;
}

TEST_F(SearchToolbarOverflow, OpenedExtensionShowsEveryHiddenControlInsideTheTab) {
  const std::function<std::unique_ptr<WebSearchTab>()> makers[] = {
      [this] { return std::make_unique<TBinsearchform>(host); },
      [this] { return std::make_unique<TNZBKingform>(host); },
      [this] { return std::make_unique<TNZBClubForm>(host); },
      [this] { return std::make_unique<TNZBIndexform>(host); },
      [this] { return std::make_unique<TNZBSearchForm>(host); },
  };
  int opened = 0;
  for (const char *code : {"en", "de"}) {
    useLanguage(code);
    for (const auto &make : makers) {
      const std::unique_ptr<WebSearchTab> tab = make();
      SCOPED_TRACE(qPrintable(code + QStringLiteral(" ") + tab->objectName()));
      tab->resize(800, 500);
      tab->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get(), testWaitMs(5000)));
      QTest::qWait(50); // a bar that does not fit moves to a row of its own
      auto *results = tab->findChild<QTreeView *>();
      ASSERT_NE(results, nullptr);
      for (QToolBar *bar : tab->findChildren<QToolBar *>()) {
        auto *extension = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        if (!extension || !extension->isVisible()) {
          EXPECT_TRUE(unreachable(tab.get(), bar).isEmpty())
              << qPrintable(bar->objectName() + ": " + unreachable(tab.get(), bar).join(' '));
          continue;
        }
        SCOPED_TRACE(qPrintable(bar->objectName()));
        ++opened;
        const int listTop = results->mapTo(tab.get(), QPoint(0, 0)).y();
        QTest::mouseClick(extension, Qt::LeftButton);
        QTest::qWait(50);
        EXPECT_TRUE(unreachable(tab.get(), bar).isEmpty())
            << qPrintable(unreachable(tab.get(), bar).join(' '));
        // Closed again: the dock as low as before.
        QTest::mouseClick(extension, Qt::LeftButton);
        QTest::qWait(50);
        EXPECT_EQ(results->mapTo(tab.get(), QPoint(0, 0)).y(), listTop);
      }
    }
  }
  // At 800 pixels some tab has more than one row can hold.
  EXPECT_GT(opened, 0);
}

} // namespace
