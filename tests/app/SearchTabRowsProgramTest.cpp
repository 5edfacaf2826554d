// Every row of the search tabs' table reaches each place that knows the
// tabs, in the running program with its tabs wired as main() wires them: its
// sheet in the window's tab strip right after the tab it follows, its window
// undocked at the first show when it was saved so, its keys in config.zdk
// ([Tabs], [Undocked tabs], [GlobalSearch]), its undocked window's layout in
// misc/undocked.zdk and its own settings file with its search history. A
// row whose tab misses one of these places fails here.
#include "WiredProgram.h"
#include "foundation/IniFile.h"
#include "foundation/SearchTabKeys.h"
#include "shell/ui/MainFormLayout.h"

#include <QFile>
#include <QTabWidget>

namespace {

class SearchTabRowsProgram : public WiredProgram {
protected:
  static QString text(const char *latin1) { return QString::fromLatin1(latin1); }
  IniFile file(const QString &name) const {
    IniFile ini;
    EXPECT_TRUE(ini.load(misc() + QLatin1Char('/') + name)) << qPrintable(name);
    return ini;
  }
};

} // namespace

TEST_F(SearchTabRowsProgram, EveryRowReachesTheTabStripTheUndockingTheLayoutAndTheSettings) {
  EXPECT_EQ(MainFormLayout::UndockableTabs.size(), MainFormLayout::UndockableCount);
  QByteArray undocked = "[Undocked tabs]\r\n";
  for (const SearchTabKeys &row : SearchTabKeyRows) {
    undocked += QByteArray(row.name) + "=1\r\n";
  }
  writeSettings(undocked);
  start();
  QTabWidget *pages = window->mainpagecontrol();
  ASSERT_NE(pages, nullptr);
  for (std::size_t i = 0; i < SearchTabCount; ++i) {
    const SearchTabKeys &row = SearchTabKeyRows[i];
    SCOPED_TRACE(row.sheet);
    QWidget *sheet = window->tabSheet(text(row.sheet));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(pages->indexOf(sheet), pages->indexOf(window->tabSheet(text(row.follows))) + 1);
    QWidget *own = window->undockedWindow(text(row.sheet));
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->isVisible());
    // The setting the global search reads for this tab; the save writes it.
    Options.GlobalSearchSites[i] = false;
  }
  stop();

  const IniFile config = file(QStringLiteral("config.zdk"));
  const IniFile layout = file(QStringLiteral("undocked.zdk"));
  for (const SearchTabKeys &row : SearchTabKeyRows) {
    SCOPED_TRACE(row.sheet);
    EXPECT_TRUE(config.readBool(QStringLiteral("Undocked tabs"), text(row.name), false));
    EXPECT_TRUE(config.valueExists(QStringLiteral("Tabs"), text(row.visibleKey)));
    EXPECT_TRUE(config.valueExists(QStringLiteral("Tabs"), text(row.savedIndexKey)));
    EXPECT_FALSE(config.readBool(QStringLiteral("GlobalSearch"), text(row.globalSearchKey), true));
    const QString section = text(row.name);
    EXPECT_TRUE(layout.valueExists(section, QStringLiteral("Width")));
    EXPECT_TRUE(layout.valueExists(section, text(row.layout.widths[0].key)));
    EXPECT_TRUE(layout.valueExists(section, text(row.layout.toolbarPrefix) + "1DockRow"));
    EXPECT_TRUE(layout.valueExists(section, QStringLiteral("Column0Width")));
    const IniFile own = file(text(row.settingsFile));
    EXPECT_TRUE(own.valueExists(QStringLiteral("UIMisc"), text(row.historyKey)));
  }

  // The saved flags come back: each tab is undocked again, its global
  // search setting read from the file.
  Options = TOptions();
  start();
  for (std::size_t i = 0; i < SearchTabCount; ++i) {
    const SearchTabKeys &row = SearchTabKeyRows[i];
    SCOPED_TRACE(row.sheet);
    EXPECT_NE(window->undockedWindow(text(row.sheet)), nullptr);
    EXPECT_FALSE(Options.GlobalSearchSites[i]);
  }
  stop();
}
