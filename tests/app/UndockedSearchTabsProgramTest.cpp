// The search and explorer tabs undocked in the running program: a tab
// undocked before its first visit, or saved as undocked, shows its controls
// in its window; the window's own layout (toolbars, box widths, columns) is
// kept in misc/undocked.zdk apart from the docked one, which comes back when
// the user docks the tab; hiding a tab through the tab menu closes its
// window.
#include "WiredProgram.h"
#include "foundation/IniFile.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QTreeView>

#include <memory>

namespace {

struct SearchTab {
  const char *sheet;
  const char *section; // in undocked.zdk
  const char *form;
  const char *list;
  const char *toolbarKey;
  const char *widthKey;
};

const SearchTab Tabs[] = {
    {"nzbsrch_tabsheet", "nzbsearch", "NZBSearchForm", "nzbsrch_tree", "NZBSrchTB4DockRow",
     "NZBSrchTB1SearchWidth"},
    {"nzbindex_tabsheet", "nzbindex", "NZBIndexform", "NZBidxtree", "NZBidxTB4DockPos",
     "NZBidxTB3GroupsWidth"},
    {"binsearch_tabsheet", "binsearch", "Binsearchform", "bstree", "BSTB2DockRow",
     "BSTB4FilterWidth"},
    {"NZBKing_tabsheet", "NZBKing", "NZBKingform", "NZBKingtree", "NZBKingTB3DockRow",
     "NZBKingTB2GroupsWidth"},
    {"nzbclub_tabsheet", "nzbclub", "NZBClubForm", "nzbclub_tree", "NZBClubTB1DockRow",
     "nzbclubTB1SearchWidth"},
    {"explorer_tabsheet", "explorer", "Explorerform", "VEL", "ExpTB3DockPos", "ExpTB1ComboWidth"},
};

class UndockedSearchTabs : public WiredProgram {
protected:
  QWidget *undocked(const SearchTab &t) const {
    return window->undockedWindow(QString::fromLatin1(t.sheet));
  }
  QTreeView *list(const SearchTab &t) const {
    return window->findChild<QTreeView *>(QString::fromLatin1(t.list));
  }
  IniFile undockedFile() const {
    IniFile ini;
    ini.load(misc() + QStringLiteral("/undocked.zdk"));
    return ini;
  }
};

TEST_F(UndockedSearchTabs, ATabUndockedBeforeItsFirstVisitShowsItsControlsAfterARestart) {
  writeSettings();
  start();
  for (const SearchTab &t : Tabs) {
    SCOPED_TRACE(t.sheet);
    QWidget *own = window->UndockTab(QString::fromLatin1(t.sheet));
    ASSERT_NE(own, nullptr);
    QTreeView *tree = list(t);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->window(), own);
    EXPECT_TRUE(tree->isVisible());
  }
  stop();

  const IniFile ini = undockedFile();
  for (const SearchTab &t : Tabs) {
    SCOPED_TRACE(t.sheet);
    const QString section = QString::fromLatin1(t.section);
    for (const char *key : {"Left", "Width", "State", t.toolbarKey, t.widthKey, "Column0Width",
                            "Column5Position", "Column5Visible"}) {
      EXPECT_TRUE(ini.valueExists(section, QString::fromLatin1(key))) << key;
    }
  }

  start(); // the flags undock them again, never visited in this run
  for (const SearchTab &t : Tabs) {
    SCOPED_TRACE(t.sheet);
    QWidget *own = undocked(t);
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->isVisible());
    QWidget *form = own->findChild<QWidget *>(QString::fromLatin1(t.form));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    QTreeView *tree = list(t);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->window(), own);
    EXPECT_TRUE(tree->isVisible());
  }
  stop();
}

TEST_F(UndockedSearchTabs, TheUndockedColumnsComeBackUndockedAndTheDockedOnesDocked) {
  writeSettings();
  start();
  for (const SearchTab &t : Tabs) {
    SCOPED_TRACE(t.sheet);
    showTab(QString::fromLatin1(t.sheet)); // made docked
    ASSERT_NE(list(t), nullptr);
    list(t)->header()->resizeSection(2, 88);
    ASSERT_NE(window->UndockTab(QString::fromLatin1(t.sheet)), nullptr);
    list(t)->header()->resizeSection(2, 177);
    list(t)->header()->setSectionHidden(1, true);
  }
  stop();
  EXPECT_EQ(
      undockedFile().readInteger(QStringLiteral("nzbsearch"), QStringLiteral("Column2Width"), 0),
      177);
  EXPECT_FALSE(
      undockedFile().readBool(QStringLiteral("binsearch"), QStringLiteral("Column1Visible"), true));

  start();
  for (const SearchTab &t : Tabs) {
    SCOPED_TRACE(t.sheet);
    ASSERT_NE(undocked(t), nullptr);
    EXPECT_EQ(list(t)->header()->sectionSize(2), 177);
    EXPECT_TRUE(list(t)->header()->isSectionHidden(1));
    // The user closes the window: the tab returns with its docked layout.
    undocked(t)->close();
    ASSERT_TRUE(spinUntil([&] { return undocked(t) == nullptr; }, 5000));
    EXPECT_EQ(list(t)->window(), window);
    EXPECT_EQ(list(t)->header()->sectionSize(2), 88);
    EXPECT_FALSE(list(t)->header()->isSectionHidden(1));
  }
  stop();
}

TEST_F(UndockedSearchTabs, HidingATabThroughTheTabMenuClosesItsWindow) {
  writeSettings();
  start();
  for (const SearchTab &t : Tabs) {
    SCOPED_TRACE(t.sheet);
    const QString sheet = QString::fromLatin1(t.sheet);
    showTab(sheet);
    QPointer<QWidget> form = window->findChild<QWidget *>(QString::fromLatin1(t.form));
    ASSERT_FALSE(form.isNull());
    const auto menuItem = [this, &sheet] {
      window->mainpagepopupPopup();
      return window->tabPopup()->findChild<QAction *>(sheet + QStringLiteral("_menuitem"));
    };
    ASSERT_NE(menuItem(), nullptr);
    menuItem()->trigger();
    QTabWidget *pages = window->mainpagecontrol();
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(window->tabSheet(sheet))));
    EXPECT_TRUE(spinUntil([&form] { return form.isNull(); }, 5000));
    // Shown again and visited, it gets a window of its own once more.
    menuItem()->trigger();
    showTab(sheet);
    EXPECT_NE(window->findChild<QWidget *>(QString::fromLatin1(t.form)), nullptr);

    // An undocked tab hidden all the same: its window goes, the tab too.
    QPointer<QWidget> own = window->UndockTab(sheet);
    ASSERT_FALSE(own.isNull());
    window->EnabledisablePages(pages->indexOf(window->tabSheet(sheet)));
    EXPECT_TRUE(spinUntil([&own] { return own.isNull() || !own->isVisible(); }, 5000));
    EXPECT_EQ(window->undockedWindow(sheet), nullptr);
    EXPECT_FALSE(pages->isTabVisible(pages->indexOf(window->tabSheet(sheet))));
    window->EnabledisablePages(pages->indexOf(window->tabSheet(sheet)));
  }
  stop();
}

} // namespace
