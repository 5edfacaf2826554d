#pragma once

#include "foundation/ConfigLayout.h"
#include "foundation/SearchTabKeys.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

struct TOptions;

// The main window's layout keys of config.zdk, read into and written from the
// window's components, which are found by their object names (a component
// the window lacks is skipped and its keys are left as they are in the file):
//   [Main form]      placement (Left, Top, Height, Width, State)
//   [Undocked tabs]  a flag for each tab that can be undocked, kept in
//                    UndockedTabs for the window
//   [Queue tree] [Thread tree] [Xpat tree] [Groups tree] [Par2 tree]
//                    widths, positions and visibility of the columns of
//                    downtree, threadtree, xptree, groupstree, par2tree; the
//                    XPAT tree's sort column and direction
//   [DQTB] [NGTB] [XPATTB]  docked toolbars DQTB1.., NGTB1.., XPATTB1..
//                    and the widths of their filter and search boxes
//   [UIMisc]         XPAT left panel, skin, connections panel, XPAT boxes
//                    and search history, main toolbar buttons
//   [Tabs]           icons, visibility and order of the tabs of mainpagecontrol
// Install it with ConfigFile::setLayout; ConfigFile runs the steps at their
// places in its pass, so new files keep the section and key order.
class MainFormLayout : public ConfigLayout {
public:
  MainFormLayout(QWidget *mainWindow, TOptions &options);

  // A tab that can be undocked: its tab sheet and its key in [Undocked
  // tabs], which also names the section of its window's place in the
  // undocked layout file.
  struct UndockableTab {
    const char *sheet;
    const char *key;
  };
  // The shell's own eight and the search tabs (their short names as keys),
  // in the order of the keys.
  static constexpr std::size_t UndockableCount = 8 + SearchTabCount;
  static const std::vector<UndockableTab> UndockableTabs;
  // The row of a tab sheet in UndockableTabs; -1 for one that cannot be
  // undocked.
  static int undockIndex(const QString &sheet);

  // Which tabs were undocked, by the rows of UndockableTabs. The shell turns
  // them into windows when the main window is first shown, and sets them
  // before a save.
  using UndockFlags = std::array<bool, UndockableCount>;
  UndockFlags UndockedTabs{};

  // The skins by name, the active one and how to switch; without them the
  // skin name is kept as read.
  std::function<QStringList()> SkinNames;
  std::function<QString()> ActiveSkin;
  std::function<void(const QString &)> SetSkin;
  // Runs once after the XPAT boxes were set (the type box's change handler).
  std::function<void()> XpatTypeChanged;
  // Load steps that belong to the window itself (DisableUndocking,
  // DownTreeDblClick).
  std::function<void(Step)> OtherLoadStep;

  QString SkinName; // the skin read or saved last

  void load(Step step, const IniFile &ini) override;
  void save(Step step, IniFile &ini) override;

  // The column table of one tree section.
  struct TreeTable {
    const char *section;
    const char *tree;
    int columns;
    std::array<int, 13> widths;
    std::array<bool, 13> visible;
  };
  static const TreeTable Trees[5];

private:
  QWidget *find(const char *name) const;
  void loadPlacement(const IniFile &ini);
  void savePlacement(IniFile &ini);
  void loadTree(const TreeTable &t, const IniFile &ini);
  void saveTree(const TreeTable &t, IniFile &ini);
  void loadUiMisc(const IniFile &ini);
  void loadToolbars(const IniFile &ini);
  void loadTabs(const IniFile &ini);
  void saveTabs(IniFile &ini);
  void saveWidth(IniFile &ini, const char *section, const char *key, const char *widget);
  void loadWidth(const IniFile &ini, const char *section, const char *key, const char *widget);

  QPointer<QWidget> m_window;
  TOptions &m_options;
  QRect m_normal; // the normal rectangle last applied, for windows not shown yet
};
