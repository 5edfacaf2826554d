// The main window's keys and focus in the running program with every tab
// wired as main() does, its window active: F4 on each tab, Ctrl+A in the
// focused list, and the lists that take the focus when the mouse comes over
// them while the setting says so. The keys and the mouse go in as events.
#include "../engine/QueueTestSupport.h"
#include "ProgramFixture.h"
#include "WiredTabs.h"
#include "engine/queue/QueueModel.h"
#include "foundation/Log.h"
#include "foundation/SearchTabKeys.h"
#include "setup/ui/SetupDialog.h"
#include "support/TestWaits.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <vector>

namespace {

class KeysAndFocus : public ProgramFixture {
protected:
  ~KeysAndFocus() override {
    shutDown();
    tabs.reset();
  }

  void startProgram(const QByteArray &settings = {}) {
    writeSettings(settings);
    // An account, so no first-start wizard comes up; never connected.
    writeServers(9, {1, 1}, QStringLiteral("user"), QStringLiteral("secret"));
    start();
    tabs = std::make_unique<WiredTabs>(*runtime, *window, misc());
    window->resize(1200, 800);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, testWaitMs(5000)));
  }

  // The focus on the tab strip: on none of the boxes and lists.
  QWidget *parkFocus() {
    QWidget *strip = window->mainpagecontrol()->tabBar();
    strip->setFocus(Qt::OtherFocusReason);
    QTest::qWait(10);
    EXPECT_TRUE(strip->hasFocus());
    return strip;
  }

  static bool focusIn(QWidget *w) {
    QWidget *focus = QApplication::focusWidget();
    return focus != nullptr && (focus == w || w->isAncestorOf(focus));
  }

  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
    QTest::keyClick(target, Qt::Key(key), modifiers);
    QTest::qWait(20);
  }

  template <typename T> T *named(const char *name) const {
    QWidget *found = nullptr;
    for (QWidget *w : window->findChildren<QWidget *>(QString::fromLatin1(name))) {
      if (qobject_cast<T *>(w) && w->isVisible()) {
        found = w;
      }
    }
    return qobject_cast<T *>(found);
  }

  std::unique_ptr<WiredTabs> tabs;
};

// Each tab's F4 goes to its own search or filter box; a tab without one
// leaves the focus where it is.
TEST_F(KeysAndFocus, F4GoesToEachTabsSearchOrFilterBox) {
  startProgram();
  struct Case {
    const char *sheet;
    const char *box; // null: the focus stays
  };
  std::vector<Case> cases = {{"download_queue_tabsheet", "downtoolfilteredit"},
                             {"newsgroup_tabsheet", "NG_filteredit"},
                             {"xpat_tabsheet", "XPAT_searchcombo"},
                             {"par2_tabsheet", nullptr},
                             {"rss_tabsheet", nullptr},
                             {"explorer_tabsheet", nullptr},
                             {"log_tabsheet", nullptr},
                             {"hovnews_tabsheet", nullptr},
                             {"userzone_tabsheet", nullptr}};
  // Every web search tab of the table, a new one too.
  for (const SearchTabKeys &row : SearchTabKeyRows) {
    cases.push_back({row.sheet, row.layout.widths[0].widget});
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sheet);
    showTab(QString::fromLatin1(c.sheet));
    QWidget *sheet = window->tabSheet(QString::fromLatin1(c.sheet));
    // A tab whose window this version has not has no box either.
    const bool unbuilt = sheet->findChild<QLabel *>(QStringLiteral("unbuilt_label")) != nullptr;
    QWidget *strip = parkFocus();
    press(Qt::Key_F4);
    if (c.box == nullptr || unbuilt) {
      EXPECT_TRUE(strip->hasFocus()) << qPrintable(QApplication::focusWidget()->objectName());
      continue;
    }
    QWidget *box = sheet->findChild<QWidget *>(QString::fromLatin1(c.box));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(focusIn(box)) << "focus on "
                              << qPrintable(QApplication::focusWidget()
                                                ? QApplication::focusWidget()->objectName()
                                                : QStringLiteral("nothing"));
  }
}

// With the setting on, a change to the XPAT tab or a web search tab puts the
// focus into its search box, also on the first visit that makes its window;
// the queue's and the newsgroups' filters are left to F4.
TEST_F(KeysAndFocus, TabChangeFocusesTheSearchBoxOnlyOfSearchTabsWhenSet) {
  struct Case {
    const char *sheet;
    const char *box;
    bool focused;
  };
  std::vector<Case> cases = {{"xpat_tabsheet", "XPAT_searchcombo", true},
                             {"newsgroup_tabsheet", "NG_filteredit", false},
                             {"download_queue_tabsheet", "downtoolfilteredit", false}};
  for (const SearchTabKeys &row : SearchTabKeyRows) {
    cases.push_back({row.sheet, row.layout.widths[0].widget, true});
  }
  startProgram("[UIMisc]\r\nAutofocusSearch=1\r\n");
  showTab(QStringLiteral("log_tabsheet"));
  for (const bool on : {true, false}) {
    Options.AutofocusSearch = on;
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.sheet << (on ? " on" : " off"));
      parkFocus();
      showTab(QString::fromLatin1(c.sheet));
      QWidget *box = window->tabSheet(QString::fromLatin1(c.sheet))->findChild<QWidget *>(c.box);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(focusIn(box), on && c.focused);
      showTab(QStringLiteral("log_tabsheet"));
    }
  }
}

// Ctrl+A selects every row of the list that has the focus, and the whole
// text of a focused box.
TEST_F(KeysAndFocus, CtrlASelectsEveryRowOfTheFocusedList) {
  startProgram();
  QueueModel &queue = runtime->engine().queue();
  for (const char *name : {"First", "Second", "Third", "Fourth"}) {
    queuetest::addCollection(queue, QString::fromLatin1(name), 2, 1);
  }
  for (int i = 0; i < 3; ++i) {
    transmitmsg(false, QStringLiteral("Line %1 for the log").arg(i), 1);
  }
  struct Case {
    const char *sheet;
    const char *list;
  };
  for (const Case &c :
       {Case{"download_queue_tabsheet", "downtree"}, Case{"log_tabsheet", "logtree"}}) {
    SCOPED_TRACE(c.list);
    showTab(QString::fromLatin1(c.sheet));
    auto *view = named<QAbstractItemView>(c.list);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(spinUntil([view] { return view->model()->rowCount() >= 3; }, 5000));
    view->clearSelection();
    view->setFocus(Qt::OtherFocusReason);
    QTest::qWait(10);
    ASSERT_TRUE(view->hasFocus());
    press(Qt::Key_A, Qt::ControlModifier);
    const int rows = view->model()->rowCount();
    int selected = 0;
    for (int r = 0; r < rows; ++r) {
      selected += view->selectionModel()->isRowSelected(r, QModelIndex()) ? 1 : 0;
    }
    EXPECT_EQ(selected, rows);
  }
  // In the queue's filter box it is the box's text.
  showTab(QStringLiteral("download_queue_tabsheet"));
  auto *filter = named<QLineEdit>("downtoolfilteredit");
  ASSERT_NE(filter, nullptr);
  filter->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(filter, QStringLiteral("holiday"));
  filter->deselect();
  press(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(filter->selectedText(), QStringLiteral("holiday"));
}

// With the setting on, each list of the window takes the focus when the
// mouse comes over it, the lists of tabs made after the start too; with it
// off none does. The options dialog switches it at once.
TEST_F(KeysAndFocus, ListsTakeTheFocusUnderTheMouseOnlyWhileTheSettingIsOn) {
  startProgram("[UIMisc]\r\nAutofocus=1\r\n");
  struct Case {
    const char *sheet;
    const char *list;
  };
  const Case cases[] = {{"download_queue_tabsheet", "downtree"},
                        {"download_queue_tabsheet", "threadtree"},
                        {"par2_tabsheet", "par2tree"},
                        {"newsgroup_tabsheet", "groupstree"},
                        {"xpat_tabsheet", "xptree"},
                        {"xpat_tabsheet", "favtree"},
                        {"log_tabsheet", "logtree"},
                        {"nzbindex_tabsheet", "NZBidxtree"},
                        {"binsearch_tabsheet", "bstree"},
                        {"nzbsrch_tabsheet", "nzbsrch_tree"},
                        {"nzbclub_tabsheet", "nzbclub_tree"},
                        {"explorer_tabsheet", "VEL"}};
  const auto overEachList = [&](bool focusExpected) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.list << (focusExpected ? " on" : " off"));
      showTab(QString::fromLatin1(c.sheet));
      if (!window->connectionPanel()->isVisible() && QLatin1String(c.list) == "threadtree") {
        window->ConnectionPanelShowHideClick();
        QTest::qWait(20);
      }
      if (QLatin1String(c.list) == "favtree") {
        auto *groups = named<QToolButton>("XPAT_groupbutton"); // shows the favourites
        ASSERT_NE(groups, nullptr);
        groups->setChecked(true);
        QTest::qWait(20);
      }
      auto *view = named<QAbstractItemView>(c.list);
      ASSERT_NE(view, nullptr);
      QWidget *strip = parkFocus();
      QTest::mouseMove(strip, strip->rect().center());
      QTest::qWait(20);
      QTest::mouseMove(view->viewport(), view->viewport()->rect().center());
      QTest::qWait(20);
      QTest::mouseMove(view->viewport(), view->viewport()->rect().center() + QPoint(3, 3));
      QTest::qWait(20);
      EXPECT_EQ(view->hasFocus(), focusExpected);
      EXPECT_EQ(strip->hasFocus(), !focusExpected);
    }
  };
  overEachList(true);

  // Off through the options dialog, and on again.
  for (const bool on : {false, true}) {
    SetupDialog *dialog = tabs->setup->open();
    auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("autofocus_checkbox"));
    ASSERT_NE(box, nullptr);
    box->setChecked(on);
    ASSERT_TRUE(dialog->setup_okbuttonClick()) << qPrintable(dialog->lastErrors().join('\n'));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, testWaitMs(5000)));
    overEachList(on);
  }
}

} // namespace
