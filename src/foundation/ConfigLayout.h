#pragma once

class IniFile;

// The main window's layout keys share config.zdk with the settings record and
// are read and written in the same pass. ConfigFile calls these steps at the
// points of the pass where the layout keys belong, so that a file written from
// scratch keeps the section and key order: the main window supplies an
// implementation; without one only the record is handled.
class ConfigLayout {
public:
  enum class Step {
    MainForm,           // [Main form]; load and save
    UndockedTabs,       // [Undocked tabs]; load and save
    TreeColumns,        // load: the columns of the five trees, after [Dialogs]
    QueueTree,          // save: [Queue tree]
    DQTBDock,           // save: [DQTB] dock keys, before "Visible"
    DQTBFilter,         // save: [DQTB] "DQTB2FilterWidth", after "Visible"
    Par2Tree,           // save: [Par2 tree]
    UIMiscFirst,        // save: [UIMisc] "XpatFavouriteListWidth", the section's first key
    Skin,               // [UIMisc] after AlwaysShowTray: save "SkinName"; load the skin,
                        // "XpatFavouriteListWidth" and the connections panel
    ThreadList,         // save: [UIMisc] "ThreadListHeight", "ThreadListVisible"
    XpatBoxes,          // [UIMisc] "XPATwhat", "XPATtype" (load after LowercaseOKfile,
                        // save after CleanupPar2)
    XpatHistory,        // [UIMisc] "XPATsearchstrings", after GlobalDropdownLimit
    DisableUndocking,   // load: after DisableUndocking (the tab strip's drag handler)
    XpatTree,           // save: [Xpat tree]
    XPATTB,             // save: [XPATTB]
    GroupsTree,         // save: [Groups tree]
    NGTB,               // save: [NGTB]
    ThreadTree,         // save: [Thread tree]
    Wizard,             // [Connection] "Wiz_*" (load before [Log], save after the proxies)
    Toolbars,           // load: filter widths and dock positions, after [PAR2]
    Tabs,               // [Tabs], after [GlobalSearch]; load and save
    MainToolbarButtons, // [UIMisc] "MainToolbarButtons", after [Schedule]; load and save
    DownTreeDblClick,   // load: last, the queue's double-click behaviour
  };

  virtual ~ConfigLayout() = default;
  virtual void load(Step step, const IniFile &ini) = 0;
  virtual void save(Step step, IniFile &ini) = 0;
};
