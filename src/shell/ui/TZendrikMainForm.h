#pragma once

#include "engine/DownloadResultServices.h"
#include "shell/ui/MainFormLayout.h"
#include "shell/ui/SkinFiles.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class ConnectionControl;
class DownloadQueueView;
class FilterTimer;
class FirstPaintJobs;
class IniFile;
class LogModel;
class MainFormLayout;
class MainQueueDialogs;
class NfoWindowList;
class LogTree;
class MainStatusBar;
class NzbImportEntry;
class Par2Tab;
class TPar2RowModel;
class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QSystemTrayIcon;
class SpeedGraphView;
class TabStripDrag;
class TreeAutofocus;
class QTabWidget;
class QToolBar;
class QToolButton;
class QueueModel;
struct TOptions;

// The headless objects the main window shows and drives. Every pointer but
// Queue, Log and Settings may stay null; the window then leaves that part
// out (tests build it from a model alone).
struct TMainFormParts {
  QueueModel *Queue = nullptr;
  LogModel *Log = nullptr;
  TOptions *Settings = nullptr; // null: the global Options
  NzbImportEntry *Import = nullptr;
  ConnectionControl *Connections = nullptr;
  TPar2RowModel *Par2Rows = nullptr; // the PAR2 tab's rows
  // The config.zdk whose window layout the window takes when it is made and
  // writes back when it closes; empty: the layout is neither read nor kept.
  QString LayoutFile;
  // The folder whose skin files ("*.skn") join the built-in skins; empty: none.
  QString SkinFolder;
};

// The main window: the tabs of `mainpagecontrol` (reordered by dragging,
// shown and hidden from their popup), the main toolbar `maintoolbar` with
// its popup, the status bar, the tray icon and its menu (with a plain
// minimise where the desktop has no tray, so the window is never out of
// reach), the keyboard actions, the log tab and the skin colours. The
// queue's own commands live in DownloadQueueView; program start-up, the
// main timer and the windows the toolbar opens belong to others, which
// listen to the signals. Each group of members below is defined in a file
// of its own (TZendrikMainFormTabs.cpp, ...Undocking, ...Toolbar, ...Tray,
// ...Services); the making, layout, language and skin stay in
// TZendrikMainForm.cpp.
class TZendrikMainForm : public QMainWindow, public DownloadResultServices {
  Q_OBJECT

public:
  explicit TZendrikMainForm(const TMainFormParts &parts, QWidget *parent = nullptr);
  ~TZendrikMainForm() override;

  TOptions &settings() const { return *m_options; }
  QTabWidget *mainpagecontrol() const { return m_pages; }
  QToolBar *maintoolbar() const { return m_toolbar; }
  DownloadQueueView *queueView() const { return m_queueView; }
  // The one filter timer of the queue's, the newsgroups' and the XPAT box.
  FilterTimer &filterTimer() const { return *m_filterTimer; }
  Par2Tab *par2Tab() const { return m_par2Tab; }
  LogTree *logtree() const { return m_logTree; }
  QSystemTrayIcon *trayicon() const { return m_tray; }
  QMenu *tabPopup() const { return m_tabPopup; }
  // A toolbar button, menu item or keyboard action by its object name.
  QAction *action(const QString &objectName) const;
  // A status-bar panel by its object name (msb_springpanel, msb_queue, ...).
  QLabel *statusPanel(const QString &objectName) const;
  MainStatusBar *mainStatusBar() const { return m_statusBar; }
  // The speed graph inside the panel msb_speedgraph.
  SpeedGraphView *speedGraph() const { return m_speedGraph; }
  // The tray icon's picture: the icon list ("GreenZ16", "OrangeZ16",
  // "PurpleZ16") and the image index 0 to 17; set only when it changes.
  void setTrayImage(const QString &list, int index);
  int trayImageIndex() const { return m_trayIndex; }
  // The tab sheet with this object name ("download_queue_tabsheet", ...).
  QWidget *tabSheet(const QString &objectName) const;
  // Puts a content widget on a tab sheet (PAR2 list, search windows, ...).
  void setTabContent(const QString &tabSheet, QWidget *content);
  // Puts the connection list into the connections panel.
  void setConnectionPanelContent(QWidget *content);
  QWidget *connectionPanel() const { return m_threadsPanel; }
  // The open NFO viewers.
  NfoWindowList *nfoWindows();
  // True when the desktop offers a system tray.
  bool TrayAvailable() const;
  // Runs job from the event loop after the window's first paint (at once
  // from the loop when it has been painted), unless context is gone by then:
  // for work the first picture does not need.
  void afterFirstPaint(QObject *context, std::function<void()> job);

  // --- Tabs ---
  void mainpagecontrolChange(int index);
  void EnabledisablePages(int pageIndex);
  void PreviousTabActionExecute();
  void NextTabActionExecute();
  void FocusOnSearchActionExecute();
  // The lists take the focus when the mouse moves over them (setting Autofocus).
  void SetTreeAutofocus(bool Enable);
  void mainpagepopupPopup();
  void ApplyTabImages(bool show, bool small);

  // --- Undocked tabs ---
  // Takes a tab's content into a window of its own (the tab is hidden
  // meanwhile); closing that window by the user puts the tab back. Returns
  // the window (null for a tab that cannot be undocked).
  QWidget *UndockTab(const QString &sheetName);
  // Puts an undocked tab back into the page control at its design place.
  void DockTab(const QString &sheetName);
  QWidget *undockedWindow(const QString &sheetName) const;
  // Which tabs are undocked, by the rows of MainFormLayout::UndockableTabs;
  // kept while the program closes, so the next start undocks them again.
  MainFormLayout::UndockFlags UndockedTabs{};

  // --- Language ---
  // Loads the language of Code and translates this window and every other
  // open window again. False, with nothing changed, when its files are not
  // found; *errors gets the loading and translation errors.
  bool ChangeLanguage(const QString &Code, QString *errors = nullptr);

  // --- Layout in config.zdk ---
  // The columns, toolbars, status-bar panels, tabs, skin and placement kept
  // in the file; the settings record is left as it is. True when the file
  // could be read (a missing file gives the defaults).
  bool restoreLayout(const QString &configFile);
  // The config.zdk the window's layout comes from; empty: none.
  const QString &layoutFile() const { return m_layoutFile; }
  // Writes the settings record with the window's layout into the file.
  bool saveLayout(const QString &configFile);

  // --- Toolbar ---
  void maintoolbar_popupPopup();
  void Enabledisablemaintoolbarbuttons(int controlIndex);
  void mtb_Showicons_menuitemClick();
  void mtb_Showtext_menuitemClick();
  void SetMainToolbarMode(int mode);
  void mtb_downloadfolder_buttonClick();
  void mtb_cleanup_buttonClick();
  void mtb_nzbimport_butonClick();
  void ChangeShutdownMethod(int method);
  // "Custom..." of the Pause for menu: asks for minutes (pauseForCustomAnswered).
  void pauseforCustom1Click();
  // The same question again, with the text typed and why it was refused.
  void askPauseForMinutes(const QString &typed = {}, const QString &problem = {});
  // After an accepted custom length: "Pause for %smin" before "Custom..." and
  // "%smin" in the tray's submenu, unless that length has items already.
  void addCustomPauseItems(int minutes, const QString &typed);
  void shutdownmethod_popupPopup();

  // --- Tray and window ---
  void tray_popupPopup();
  void trayiconDblClick();
  void MinimizeToTray(bool ToTray);
  // The program is ending: a close from now on closes the window, never
  // minimises it (with MinimizeToTrayOnClose on, the quit would be refused).
  void MarkExiting();
  // Every free-standing window of the main window hides and shows with it.
  void HideFloatingWindows();
  void ShowFloatingWindows();
  void ConnectionPanelShowHideClick();
  // The download folder a balloon about a finished collection announced.
  QString BalloonFolder;

  // --- Skin ---
  QStringList SkinNames() const;
  // Adds the skin files of Folder to the skin list (see SkinFiles.h).
  void LoadSkinFiles(const QString &Folder);
  int SkinIndex() const { return m_skinIndex; }
  void setSkinIndex(int index);
  void bsaSkinAdapter1ChangeSkinData();

  // --- Shown on the status bar ---
  // Limit level whose tray item is checked (0 no limit, 1..9 tenths).
  int SpeedLimitLevel = 0;
  // The text of the deferred warning dialog.
  QString DeferredWarningText;
  // A warning shown a moment later (the deferred warning dialog); several
  // requests before it shows give one box each.
  void requestWarning(const QString &text);

  // --- DownloadResultServices ---
  void Updatequeuesizepanel() override;
  void ShowQuotaText(const QString &text) override;
  void StartDeferredWarning() override;
  void AnnounceFinishedCollection(QueueTreeNode *collection) override;
  void ShowHeaderText(const QString &caption, const QString &text) override;
  // An NFO file fetched only to be read opens in a viewer; any other file
  // in the desktop's program for it.
  void OpenDecodedFile(const QString &path) override;

signals:
  // Toolbar buttons whose work belongs elsewhere (their Down state for the
  // toggles).
  void connectToggled(bool down);
  void pauseToggled(bool down);
  void schedulerToggled(bool down);
  void shutdownToggled(bool down);
  void pauseForChosen(int minutes); // 0: disable
  void pauseForCustomAnswered(const QString &answer);
  // The window has been translated again (and at its first translation).
  void languageChanged();
  // The options dialog's OK took its settings into the program.
  void settingsApplied();
  void speedLevelChosen(int level);
  void openWindowRequested(const QString &buttonName); // search, setup, about, ...
  void tabActivated(const QString &tabSheet);
  // A tab is about to leave for a window of its own (its content is made
  // first), and has come back after the user closed that window.
  void tabUndocking(const QString &tabSheet);
  void tabDocked(const QString &tabSheet);
  // The tab was hidden through the tab menu: a window made for it on its
  // first visit is closed, so the next visit makes it afresh.
  void tabHidden(const QString &tabSheet);
  void warningShown(const QString &text);
  void exitRequested();

protected:
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void changeEvent(QEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // The skin's colours and selection colours on every list in root.
  void applyListColours(QWidget *root);
  void buildTabs();
  void buildToolbar();
  void buildToolbarPopup();
  void buildTabPopup();
  void buildKeyboardActions();
  void buildTray();
  void buildStatusBar();
  QAction *addAction(QWidget *owner, const QString &name, const QString &caption,
                     const QString &hint, const char *icon, bool checkable);
  void retranslateTexts();
  void prepareLayout(MainFormLayout &layout);
  void dockAtRelease(int from, const QPoint &globalPos);
  // misc/undocked.zdk: each undocked window's placement, by the tab's key.
  QString undockedLayoutFile() const;
  bool restoreUndockedPlacement(int key, QWidget *window); // true: maximised
  void saveUndockedPlacements();
  void showDeferredWarning();
  // The layout file as read once while the window is made and its parts
  // join it (each restores its layout from it); null after the first show,
  // for another file, or when it cannot be read.
  const IniFile *startLayoutFile(const QString &configFile);

  TOptions *m_options;
  QueueModel *m_queue;
  LogModel *m_log;
  NzbImportEntry *m_import;
  ConnectionControl *m_connections;
  TPar2RowModel *m_par2Rows;
  QString m_layoutFile;
  QTabWidget *m_pages = nullptr;
  QToolBar *m_toolbar = nullptr;
  QMenu *m_toolbarPopup = nullptr;
  QMenu *m_toolbarButtonsMenu = nullptr;
  QMenu *m_tabPopup = nullptr;
  QMenu *m_tabsMenu = nullptr;
  QMenu *m_trayPopup = nullptr;
  QMenu *m_pauseForMenu = nullptr;
  QAction *m_pauseForCustom = nullptr;
  TreeAutofocus *m_treeAutofocus = nullptr;
  QMenu *m_shutdownMethodMenu = nullptr;
  QMenu *m_trayLimitMenu = nullptr;
  QSystemTrayIcon *m_tray = nullptr;
  QString m_trayList = QStringLiteral("GreenZ16");
  int m_trayIndex = 0;
  MainStatusBar *m_statusBar = nullptr;
  SpeedGraphView *m_speedGraph = nullptr;
  DownloadQueueView *m_queueView = nullptr;
  FilterTimer *m_filterTimer = nullptr;
  Par2Tab *m_par2Tab = nullptr;
  LogTree *m_logTree = nullptr;
  QSplitter *m_queueSplitter = nullptr;
  QWidget *m_threadsPanel = nullptr;
  QHash<QString, QAction *> m_actions;
  QHash<QString, QLabel *> m_panels;
  QList<QWidget *> m_sheets; // design order
  QList<SkinEntry> m_skins = BuiltInSkins();
  int m_skinIndex = 0;
  TabStripDrag *m_tabDrag = nullptr;      // moves the tabs; knows the index a drag began at
  QHash<QWidget *, QWidget *> m_undocked; // tab sheet -> its window
  bool m_exiting = false;
  bool m_layoutSaved = false;
  bool m_firstShowDone = false;
  NfoWindowList *m_nfoWindows = nullptr; // made when first used
  FirstPaintJobs *m_firstPaintJobs = nullptr;
  struct StartLayoutFile;
  std::shared_ptr<StartLayoutFile> m_startLayout;   // shared: reset where the type is unknown
  QList<QPointer<QWidget>> m_hiddenFloating;        // hidden with the main window
  QStringList m_pendingWarnings;                    // deferred warnings not shown yet
  std::unique_ptr<MainQueueDialogs> m_queueDialogs; // the queue view's rename window
};
