#include "shell/ui/TZendrikMainForm.h"

#include "engine/queue/QueueModel.h"
#include "engine/ui/DownTree.h"
#include "engine/ui/DownloadQueueView.h"
#include "engine/ui/QueueViewDialogs.h"
#include "foundation/ConfigFile.h"
#include "foundation/DisplayFormats.h"
#include "foundation/FilterTimer.h"
#include "foundation/IniFile.h"
#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/LogModel.h"
#include "foundation/Options.h"
#include "foundation/ui/KeyboardState.h"
#include "foundation/ui/LanguageHook.h"
#include "foundation/ui/SkinColors.h"
#include "foundation/ui/ThemeIcons.h"
#include "postprocess/ui/Par2Tab.h"
#include "shell/SpeedGraph.h"
#include "shell/StatusTexts.h"
#include "shell/ui/ErrorBox.h"
#include "shell/ui/LogTab.h"
#include "shell/ui/MainFormLayout.h"
#include "shell/ui/MainQueueDialogs.h"
#include "shell/ui/MainStatusBar.h"
#include "shell/ui/MainWindowSettings.h"
#include "shell/ui/NfoWindowList.h"
#include "shell/ui/ShellSkins.h"
#include "shell/ui/SpeedGraphView.h"
#include "shell/ui/StatusPanel.h"
#include "shell/ui/TabFocus.h"
#include "shell/ui/TrayIconImages.h"
#include "shell/ui/TreeAutofocus.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace {

struct TabSheet {
  const char *name;
  const char *caption;
  const char *icon; // freedesktop icon name
};

// The tabs in their design order.
const TabSheet TabSheets[] = {
    {"hovnews_tabsheet", "News", "web-browser"},
    {"userzone_tabsheet", "User zone", "avatar-default"},
    {"download_queue_tabsheet", "Download queue", "folder-download"},
    {"par2_tabsheet", "PAR2", "emblem-ok"},
    {"nzbindex_tabsheet", "NZBIndex", "system-search"},
    {"binsearch_tabsheet", "Binsearch", "system-search"},
    {"NZBKing_tabsheet", "NZBKing", "system-search"},
    {"nzbsrch_tabsheet", "NZBSearch", "edit-find"},
    {"nzbclub_tabsheet", "NZBClub", "edit-find"},
    {"newsgroup_tabsheet", "Newsgroups", "view-list"},
    {"rss_tabsheet", "RSS", "application-rss+xml"},
    {"xpat_tabsheet", "XPAT", "edit-find-replace"},
    {"explorer_tabsheet", "Explorer", "system-file-manager"},
    {"log_tabsheet", "Log", "text-x-generic"},
};

const char *const IconProperty = "zendrikIcon";
const char *const ReasonProperty = "zendrikDisabledReason";

// The buttons (and keys) whose windows this version does not have: disabled,
// their hint says why. A button leaves this list with the change that makes
// its window answer openWindowRequested.
const std::array<const char *, 0> UnbuiltWindowButtons{};

// The tabs whose windows this version does not have: their page says so.
const std::array<const char *, 0> UnbuiltTabSheets{};
const char *const UnbuiltLabelName = "unbuilt_label";

} // namespace

TZendrikMainForm::TZendrikMainForm(const TMainFormParts &parts, QWidget *parent)
    : QMainWindow(parent), m_options(parts.Settings ? parts.Settings : &Options),
      m_queue(parts.Queue), m_log(parts.Log), m_import(parts.Import),
      m_connections(parts.Connections), m_par2Rows(parts.Par2Rows), m_layoutFile(parts.LayoutFile) {
  setObjectName(QStringLiteral("ZendrikMainForm"));
  setWindowTitle(QStringLiteral("Zendrik"));
  setAcceptDrops(true);
  resize(1100, 700);
  buildTabs();
  buildToolbar();
  buildToolbarPopup();
  buildTabPopup();
  buildKeyboardActions();
  buildStatusBar();
  buildTray();
  bsaSkinAdapter1ChangeSkinData();
  SetMainToolbarMode(m_options->MainToolbarMode);
  if (!m_layoutFile.isEmpty()) {
    restoreLayout(m_layoutFile);
  }
  showDisabledReasons();
  // Translated now from the loaded language and again at every change.
  new LanguageHook(this, [this] { retranslateTexts(); });
}

TZendrikMainForm::~TZendrikMainForm() {
  // A window destroyed without being closed still keeps its layout.
  if (!m_layoutFile.isEmpty() && !m_layoutSaved) {
    saveLayout(m_layoutFile);
  }
  // The undocked windows are children of this window: their content goes
  // with them, so nothing is left pointing at a freed sheet.
  m_undocked.clear();
}

QAction *TZendrikMainForm::action(const QString &objectName) const {
  if (QAction *a = m_actions.value(objectName)) {
    return a;
  }
  return m_queueView ? m_queueView->action(objectName) : nullptr;
}

QLabel *TZendrikMainForm::statusPanel(const QString &objectName) const {
  return m_panels.value(objectName);
}

void TZendrikMainForm::setTrayImage(const QString &list, int index) {
  if (list == m_trayList && index == m_trayIndex) {
    return;
  }
  m_trayList = list;
  m_trayIndex = index;
  if (m_tray) {
    m_tray->setIcon(TrayIconImage(list, index));
  }
}

QWidget *TZendrikMainForm::tabSheet(const QString &objectName) const {
  for (QWidget *sheet : m_sheets) {
    if (sheet->objectName() == objectName) {
      return sheet;
    }
  }
  return nullptr;
}

void TZendrikMainForm::setTabContent(const QString &sheetName, QWidget *content) {
  QWidget *sheet = tabSheet(sheetName);
  if (!sheet || !content) {
    return;
  }
  sheet->layout()->addWidget(content);
}

void TZendrikMainForm::setConnectionPanelContent(QWidget *content) {
  if (content) {
    m_threadsPanel->layout()->addWidget(content);
    // The connection list's columns are kept in the layout as well.
    if (!m_layoutFile.isEmpty()) {
      restoreLayout(m_layoutFile);
    }
  }
}

bool TZendrikMainForm::TrayAvailable() const {
  return QSystemTrayIcon::isSystemTrayAvailable();
}

// ------------------------------------------------------------------ building

QAction *TZendrikMainForm::addAction(QWidget *owner, const QString &name, const QString &caption,
                                     const QString &hint, const char *icon, bool checkable) {
  auto *a = new QAction(caption, owner);
  a->setObjectName(name);
  if (!hint.isEmpty()) {
    a->setToolTip(hint);
  }
  if (icon != nullptr) {
    a->setIcon(ThemeIcon(QString::fromLatin1(icon)));
    a->setProperty(IconProperty, QString::fromLatin1(icon));
  }
  a->setCheckable(checkable);
  m_actions.insert(name, a);
  return a;
}

void TZendrikMainForm::buildTabs() {
  m_pages = new QTabWidget(this);
  m_pages->setObjectName(QStringLiteral("mainpagecontrol"));
  m_pages->setMovable(true);
  m_pages->setDocumentMode(true);
  m_pages->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
  m_pages->tabBar()->installEventFilter(this);
  for (const TabSheet &t : TabSheets) {
    auto *sheet = new QWidget(m_pages);
    sheet->setObjectName(QString::fromLatin1(t.name));
    sheet->setProperty(IconProperty, QString::fromLatin1(t.icon));
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages->addTab(sheet, ThemeIcon(QString::fromLatin1(t.icon)), QString::fromLatin1(t.caption));
    m_sheets.append(sheet);
  }
  setCentralWidget(m_pages);
  for (const char *name : UnbuiltTabSheets) {
    QWidget *sheet = tabSheet(QString::fromLatin1(name));
    auto *label = new QLabel(sheet);
    label->setObjectName(QString::fromLatin1(UnbuiltLabelName));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    sheet->layout()->addWidget(label);
  }

  m_filterTimer = new FilterTimer(this);
  // The queue tab: the queue above the connections panel.
  QWidget *queueSheet = tabSheet(QStringLiteral("download_queue_tabsheet"));
  m_queueSplitter = new QSplitter(Qt::Vertical, queueSheet);
  m_queueSplitter->setObjectName(QStringLiteral("threadspanelsplitter"));
  if (m_queue) {
    m_queueView = new DownloadQueueView(*m_queue, *m_options, m_queueSplitter);
    m_queueView->setImportEntry(m_import);
    m_queueDialogs = std::make_unique<MainQueueDialogs>();
    m_queueView->setDialogs(m_queueDialogs.get());
    m_queueSplitter->addWidget(m_queueView);
    connect(m_queueView, &DownloadQueueView::queueSizeChanged, this,
            &TZendrikMainForm::Updatequeuesizepanel);
    connect(m_queueView, &DownloadQueueView::warningRequested, this, [this](const QString &text) {
      DeferredWarningText = text;
      StartDeferredWarning();
    });
    connect(m_queueView, &DownloadQueueView::filterChanged, m_filterTimer,
            [this] { m_filterTimer->changed(FilterTimer::DownloadQueue); });
    connect(m_filterTimer, &FilterTimer::filterDue, m_queueView, [this](FilterTimer::Target t) {
      if (t == FilterTimer::DownloadQueue) {
        m_queueView->OnFiltertimerTimer();
      }
    });
  }
  m_threadsPanel = new QWidget(m_queueSplitter);
  m_threadsPanel->setObjectName(QStringLiteral("threadspanel"));
  auto *panelLayout = new QVBoxLayout(m_threadsPanel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  m_queueSplitter->addWidget(m_threadsPanel);
  // The connections panel keeps its height as the window grows or shrinks;
  // the queue takes the rest.
  m_queueSplitter->setStretchFactor(m_queueSplitter->indexOf(m_threadsPanel), 0);
  if (m_queueView) {
    const int queueAt = m_queueSplitter->indexOf(m_queueView);
    m_queueSplitter->setStretchFactor(queueAt, 1);
    m_queueSplitter->setCollapsible(queueAt, false);
  }
  queueSheet->layout()->addWidget(m_queueSplitter);

  if (m_par2Rows) {
    m_par2Tab = new Par2Tab(*m_par2Rows, *m_options, tabSheet(QStringLiteral("par2_tabsheet")));
    setTabContent(QStringLiteral("par2_tabsheet"), m_par2Tab);
  }
  if (m_log) {
    m_logTree = new LogTree(*m_log, tabSheet(QStringLiteral("log_tabsheet")));
    setTabContent(QStringLiteral("log_tabsheet"), m_logTree);
  }
  m_pages->setCurrentWidget(queueSheet);
  connect(m_pages, &QTabWidget::currentChanged, this, &TZendrikMainForm::mainpagecontrolChange);
  connect(m_pages->tabBar(), &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
    mainpagepopupPopup();
    m_tabPopup->popup(m_pages->tabBar()->mapToGlobal(p));
  });
}

void TZendrikMainForm::buildToolbar() {
  m_toolbar = new QToolBar(this);
  m_toolbar->setObjectName(QStringLiteral("maintoolbar"));
  m_toolbar->setContextMenuPolicy(Qt::CustomContextMenu);
  m_toolbar->setIconSize(QSize(24, 24));
  addToolBar(Qt::TopToolBarArea, m_toolbar);
  struct Button {
    const char *name, *caption, *hint;
    const char *icon; // freedesktop icon name, or none
    bool toggle;
  };
  const Button buttons[] = {
      {"mtb_connect_button", "Connect", "Connect to / Disconnect from@usenet server",
       "network-transmit-receive", true},
      {"mtb_pause_button", "Pause", "Pause/Resume download threads", "media-playback-pause", true},
      {"mtb_pausefor_button", "Pause for", "Pause for...", nullptr, false},
      {"spacer_mali1", nullptr, nullptr, nullptr, false},
      {"mtb_nzbimport_buton", "NZB", "Import NZB files\n[hold SHIFT for paused state]",
       "document-open", false},
      {"mtb_downloadfolder_button", "Download",
       "Open Download folder\n[hold SHIFT for unrar folder]", "folder-download", false},
      {"mtb_cleanup_button", "Cleanup",
       "Remove downloaded entries from download queue and checked and/or unrared par2 sets from "
       "Par2 tab",
       "edit-clear-all", false},
      {"spacer_mali2", nullptr, nullptr, nullptr, false},
      {"mtb_search_button", "Search", "Global search [CTRL+F]", "edit-find", false},
      {"mtb_scheduler_button", "Scheduler", "Enable/Disable scheduler", "x-office-calendar", true},
      {"mtb_shutdown_button", "Shutdown", "Shutdown when all tasks are done", "system-shutdown",
       true},
      {"mtb_shutdownmethod_button", "Shutdown method", "Shutdown method...", nullptr, false},
      {"spacer_mali3", nullptr, nullptr, nullptr, false},
      {"mtb_setup_button", "Setup", "Setup options", "preferences-system", false},
      {"mtb_skin_button", "Skin", "Select different skin", "color-select", false},
      {"spacer_mali4", nullptr, nullptr, nullptr, false},
      {"mtb_home_button", "Home", "Holvane homepage", "go-home", false},
      {"mtb_forum_button", "Forum", "Zendrik Forum", "system-users", false},
      {"mtb_newversion_button", "Version?", "Check for new zendrik version",
       "software-update-available", false},
      {"mtb_about_button", "About", "About...", "help-about", false},
      {"mtb_totray_button", "To tray", "Minimize Zendrik to tray", "window-minimize", false},
      {"spacer_veliki1", nullptr, nullptr, nullptr, false},
      {"spacer_veliki2", nullptr, nullptr, nullptr, false},
      {"spacer_veliki3", nullptr, nullptr, nullptr, false},
      {"spacer_veliki4", nullptr, nullptr, nullptr, false},
      {"mtb_rss_button", "RSS", "Setup RSS", "application-rss+xml", false},
      {"mtb_stats_button", "Stats", "Statistics and download history", "zendrik-statistics", false},
  };
  for (const Button &b : buttons) {
    if (!b.caption) {
      QAction *sep = m_toolbar->addSeparator();
      sep->setObjectName(QString::fromLatin1(b.name));
      m_actions.insert(sep->objectName(), sep);
      continue;
    }
    QAction *a = addAction(m_toolbar, QString::fromLatin1(b.name), QString::fromLatin1(b.caption),
                           QString::fromLatin1(b.hint), b.icon, b.toggle);
    m_toolbar->addAction(a);
  }
  // The four big dividers only widen the gap before the RSS button.
  for (int i = 2; i <= 4; ++i) {
    m_actions.value(QStringLiteral("spacer_veliki%1").arg(i))->setVisible(false);
  }

  connect(action(QStringLiteral("mtb_connect_button")), &QAction::toggled, this,
          &TZendrikMainForm::connectToggled);
  connect(action(QStringLiteral("mtb_pause_button")), &QAction::toggled, this,
          &TZendrikMainForm::pauseToggled);
  connect(action(QStringLiteral("mtb_scheduler_button")), &QAction::toggled, this,
          &TZendrikMainForm::schedulerToggled);
  connect(action(QStringLiteral("mtb_shutdown_button")), &QAction::toggled, this,
          &TZendrikMainForm::shutdownToggled);
  connect(action(QStringLiteral("mtb_nzbimport_buton")), &QAction::triggered, this,
          &TZendrikMainForm::mtb_nzbimport_butonClick);
  connect(action(QStringLiteral("mtb_downloadfolder_button")), &QAction::triggered, this,
          &TZendrikMainForm::mtb_downloadfolder_buttonClick);
  connect(action(QStringLiteral("mtb_cleanup_button")), &QAction::triggered, this,
          &TZendrikMainForm::mtb_cleanup_buttonClick);
  connect(action(QStringLiteral("mtb_totray_button")), &QAction::triggered, this,
          [this] { MinimizeToTray(true); });
  connect(action(QStringLiteral("mtb_skin_button")), &QAction::triggered, this, [this] {
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, LangText(LangConst::skin_caption),
                                                 action(QStringLiteral("mtb_skin_button"))->text(),
                                                 SkinNames(), m_skinIndex, false, &ok);
    if (ok) {
      setSkinIndex(int(SkinNames().indexOf(chosen)));
    }
  });
  for (const char *name :
       {"mtb_search_button", "mtb_setup_button", "mtb_home_button", "mtb_forum_button",
        "mtb_newversion_button", "mtb_about_button", "mtb_rss_button", "mtb_stats_button"}) {
    const QString n = QString::fromLatin1(name);
    connect(action(n), &QAction::triggered, this, [this, n] { emit openWindowRequested(n); });
  }

  // Pause for ... and the shutdown method open their menus.
  m_pauseForMenu = new QMenu(this);
  m_pauseForMenu->setObjectName(QStringLiteral("pausefor_popup"));
  const std::pair<const char *, int> pauseFor[] = {{"Disable", 0}, {"5min", 5}, {"15min", 15},
                                                   {"30min", 30},  {"1h", 60},  {"2h", 120},
                                                   {"3h", 180},    {"4h", 240}, {"5h", 300}};
  for (const auto &[caption, minutes] : pauseFor) {
    QAction *a = m_pauseForMenu->addAction(QString::fromLatin1(caption));
    a->setObjectName(QStringLiteral("pausefor_%1").arg(minutes));
    const int m = minutes;
    connect(a, &QAction::triggered, this, [this, m] { emit pauseForChosen(m); });
  }
  m_pauseForCustom = m_pauseForMenu->addAction(QStringLiteral("Custom..."));
  m_pauseForCustom->setObjectName(QStringLiteral("pauseforCustom1"));
  connect(m_pauseForCustom, &QAction::triggered, this, &TZendrikMainForm::pauseforCustom1Click);
  action(QStringLiteral("mtb_pausefor_button"))->setMenu(m_pauseForMenu);

  m_shutdownMethodMenu = new QMenu(this);
  m_shutdownMethodMenu->setObjectName(QStringLiteral("shutdownmethod_popup"));
  const char *methods[] = {"Shutdown Windows", "Hibernate", "Sleep", "Exit Zendrik"};
  for (int i = 0; i < 4; ++i) {
    QAction *a = m_shutdownMethodMenu->addAction(QString::fromLatin1(methods[i]));
    a->setObjectName(QStringLiteral("shutdownmethod_%1").arg(i));
    a->setCheckable(true);
    a->setData(i);
    connect(a, &QAction::triggered, this, [this, i] { ChangeShutdownMethod(i); });
  }
  connect(m_shutdownMethodMenu, &QMenu::aboutToShow, this,
          &TZendrikMainForm::shutdownmethod_popupPopup);
  action(QStringLiteral("mtb_shutdownmethod_button"))->setMenu(m_shutdownMethodMenu);
  for (const char *name : {"mtb_pausefor_button", "mtb_shutdownmethod_button"}) {
    if (auto *button = qobject_cast<QToolButton *>(
            m_toolbar->widgetForAction(action(QString::fromLatin1(name))))) {
      button->setPopupMode(QToolButton::InstantPopup);
    }
  }
}

void TZendrikMainForm::buildToolbarPopup() {
  m_toolbarPopup = new QMenu(this);
  m_toolbarPopup->setObjectName(QStringLiteral("maintoolbar_popup"));
  m_toolbarButtonsMenu = m_toolbarPopup->addMenu(QStringLiteral("Buttons"));
  m_toolbarButtonsMenu->setObjectName(QStringLiteral("mtb_buttons_menuitem"));
  QAction *icons = addAction(m_toolbarPopup, QStringLiteral("mtb_Showicons_menuitem"),
                             QStringLiteral("Show icons"), {}, nullptr, true);
  QAction *text = addAction(m_toolbarPopup, QStringLiteral("mtb_Showtext_menuitem"),
                            QStringLiteral("Show text"), {}, nullptr, true);
  m_toolbarPopup->addAction(icons);
  m_toolbarPopup->addAction(text);
  connect(icons, &QAction::triggered, this, &TZendrikMainForm::mtb_Showicons_menuitemClick);
  connect(text, &QAction::triggered, this, &TZendrikMainForm::mtb_Showtext_menuitemClick);
  connect(m_toolbarPopup, &QMenu::aboutToShow, this, &TZendrikMainForm::maintoolbar_popupPopup);
  connect(m_toolbar, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &p) { m_toolbarPopup->popup(m_toolbar->mapToGlobal(p)); });
}

void TZendrikMainForm::buildTabPopup() {
  m_tabPopup = new QMenu(this);
  m_tabPopup->setObjectName(QStringLiteral("mainpagepopup"));
  m_tabsMenu = m_tabPopup->addMenu(QStringLiteral("Tabs"));
  m_tabsMenu->setObjectName(QStringLiteral("mpc_tabs_menuitem"));
  QAction *show = addAction(m_tabPopup, QStringLiteral("Showimages1"),
                            QStringLiteral("Show images"), {}, nullptr, true);
  QAction *small = addAction(m_tabPopup, QStringLiteral("Smallimages1"),
                             QStringLiteral("Small images"), {}, nullptr, true);
  QAction *undock = addAction(m_tabPopup, QStringLiteral("mpc_Disableundocking1"),
                              QStringLiteral("Disable undocking"), {}, nullptr, true);
  m_tabPopup->addAction(show);
  m_tabPopup->addAction(small);
  m_tabPopup->addAction(undock);
  connect(show, &QAction::triggered, this,
          [this](bool checked) { ApplyTabImages(checked, TabImagesSmall(m_pages)); });
  connect(small, &QAction::triggered, this,
          [this](bool checked) { ApplyTabImages(TabImagesShown(m_pages), checked); });
  connect(undock, &QAction::triggered, this,
          [this](bool checked) { m_options->DisableUndocking = checked; });
}

void TZendrikMainForm::buildKeyboardActions() {
  struct Key {
    const char *name;
    QKeySequence key;
    void (TZendrikMainForm::*run)();
  };
  const Key keys[] = {
      {"PreviousTabAction", QKeySequence(Qt::Key_F2), &TZendrikMainForm::PreviousTabActionExecute},
      {"NextTabAction", QKeySequence(Qt::Key_F3), &TZendrikMainForm::NextTabActionExecute},
      {"FocusOnSearchAction", QKeySequence(Qt::Key_F4),
       &TZendrikMainForm::FocusOnSearchActionExecute},
      {"ToggleConnectionsPanelAction", QKeySequence(Qt::Key_F9),
       &TZendrikMainForm::ConnectionPanelShowHideClick},
  };
  for (const Key &k : keys) {
    QAction *a = addAction(this, QString::fromLatin1(k.name), QString::fromLatin1(k.name), {},
                           nullptr, false);
    a->setShortcut(k.key);
    a->setShortcutContext(Qt::WindowShortcut);
    QWidget::addAction(a);
    connect(a, &QAction::triggered, this, k.run);
  }
  QAction *pause = addAction(this, QStringLiteral("TogglePauseAction"),
                             QStringLiteral("TogglePauseAction"), {}, nullptr, false);
  pause->setShortcut(QKeySequence(Qt::Key_F1));
  QWidget::addAction(pause);
  connect(pause, &QAction::triggered, this, [this] {
    QAction *p = action(QStringLiteral("mtb_pause_button"));
    p->setChecked(!p->isChecked());
  });
  QAction *search = addAction(this, QStringLiteral("GlobalSearchAction"),
                              QStringLiteral("GlobalSearchAction"), {}, nullptr, false);
  search->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  QWidget::addAction(search);
  connect(search, &QAction::triggered, this,
          [this] { emit openWindowRequested(QStringLiteral("mtb_search_button")); });
  QAction *selectAll = addAction(this, QStringLiteral("EditSelectAll1"),
                                 QStringLiteral("EditSelectAll1"), {}, nullptr, false);
  selectAll->setShortcut(QKeySequence::SelectAll);
  QWidget::addAction(selectAll);
  connect(selectAll, &QAction::triggered, this, [] { SelectAllInFocusedWidget(); });
  for (const char *name : UnbuiltWindowButtons) {
    action(QString::fromLatin1(name))->setEnabled(false);
  }
  m_treeAutofocus = new TreeAutofocus(this);
}

void TZendrikMainForm::buildStatusBar() {
  m_statusBar = new MainStatusBar(*m_options, this);
  setStatusBar(m_statusBar);
  for (StatusPanel *panel : m_statusBar->panels()) {
    m_panels.insert(panel->objectName(), panel);
  }
  m_speedGraph = m_statusBar->speedGraph();
  connect(m_statusBar, &MainStatusBar::threadButtonClicked, this,
          &TZendrikMainForm::ConnectionPanelShowHideClick);
  connect(m_statusBar, &MainStatusBar::speedLevelChosen, this, [this](int level) {
    SpeedLimitLevel = level;
    emit speedLevelChosen(level);
  });
  Updatequeuesizepanel();
}

void TZendrikMainForm::buildTray() {
  m_trayPopup = new QMenu(this);
  m_trayPopup->setObjectName(QStringLiteral("tray_popup"));
  auto item = [this](const char *name, const char *caption, bool checkable) {
    QAction *a = addAction(m_trayPopup, QString::fromLatin1(name), QString::fromLatin1(caption), {},
                           nullptr, checkable);
    m_trayPopup->addAction(a);
    return a;
  };
  QAction *connectItem = item("tray_Connect", "Connect", true);
  QAction *pauseItem = item("Tray_pause", "Pause", true);
  QMenu *pauseFor = m_trayPopup->addMenu(QStringLiteral("Pause for"));
  pauseFor->setObjectName(QStringLiteral("tray_pausefor"));
  for (QAction *a : m_pauseForMenu->actions()) {
    if (a == m_pauseForCustom) {
      continue; // the tray offers the built-in lengths and those added
    }
    QAction *copy = pauseFor->addAction(a->text());
    copy->setObjectName(QStringLiteral("tray_") + a->objectName());
    connect(copy, &QAction::triggered, a, &QAction::trigger);
  }
  m_trayPopup->addSeparator();
  QAction *schedulerItem = item("tray_scheduler", "Scheduler", true);
  QAction *shutdownItem = item("tray_shutdown", "Shutdown", true);
  m_trayPopup->addSeparator();
  m_trayLimitMenu = m_trayPopup->addMenu(QStringLiteral("Limit"));
  m_trayLimitMenu->setObjectName(QStringLiteral("tray_limit"));
  const char *limits[] = {"tray_nolimit", "tray_90", "tray_80", "tray_70", "tray_60",
                          "tray_50",      "tray_40", "tray_30", "tray_20", "tray_10"};
  for (int i = 0; i < 10; ++i) {
    const int level = i == 0 ? 0 : 10 - i;
    QAction *a = m_trayLimitMenu->addAction(i == 0 ? QStringLiteral("No limit")
                                                   : QStringLiteral("%1%").arg(level * 10));
    a->setObjectName(QString::fromLatin1(limits[i]));
    a->setCheckable(true);
    a->setData(level);
    m_actions.insert(a->objectName(), a);
    connect(a, &QAction::triggered, this, [this, level] {
      SpeedLimitLevel = level;
      emit speedLevelChosen(level);
    });
  }
  m_trayPopup->addSeparator();
  QMenu *folders = m_trayPopup->addMenu(QStringLiteral("Folders"));
  folders->setObjectName(QStringLiteral("tray_folders"));
  QAction *down = folders->addAction(QStringLiteral("Download folder"));
  down->setObjectName(QStringLiteral("tray_downloadfolder"));
  QAction *unrar = folders->addAction(QStringLiteral("Unrar folder"));
  unrar->setObjectName(QStringLiteral("tray_unrarfolder"));
  m_trayPopup->addSeparator();
  QAction *show = item("showzendrik", "Show Zendrik", false);
  m_trayPopup->addSeparator();
  QAction *exitItem = item("Tray_exit", "Exit", false);

  auto flip = [this](const char *button, bool runClick) {
    QAction *b = action(QString::fromLatin1(button));
    // The toggled signal is the button's click handler.
    Q_UNUSED(runClick);
    b->setChecked(!b->isChecked());
  };
  connect(connectItem, &QAction::triggered, this, [flip] { flip("mtb_connect_button", true); });
  connect(pauseItem, &QAction::triggered, this, [flip] { flip("mtb_pause_button", false); });
  connect(schedulerItem, &QAction::triggered, this, [flip] { flip("mtb_scheduler_button", true); });
  connect(shutdownItem, &QAction::triggered, this, [flip] { flip("mtb_shutdown_button", false); });
  connect(down, &QAction::triggered, this, &TZendrikMainForm::mtb_downloadfolder_buttonClick);
  connect(unrar, &QAction::triggered, this, [this] {
    if (m_queueView) {
      m_queueView->dialogs().OpenFolder(m_options->UnrarDifferentDir);
    }
  });
  connect(show, &QAction::triggered, this, &TZendrikMainForm::trayiconDblClick);
  connect(exitItem, &QAction::triggered, this, [this] {
    m_exiting = true;
    emit exitRequested();
    close();
  });
  connect(m_trayPopup, &QMenu::aboutToShow, this, &TZendrikMainForm::tray_popupPopup);

  m_tray = new QSystemTrayIcon(TrayIconImage(m_trayList, m_trayIndex), this);
  m_tray->setObjectName(QStringLiteral("trayicon"));
  m_tray->setToolTip(QStringLiteral("Zendrik"));
  m_tray->setContextMenu(m_trayPopup);
  connect(m_tray, &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick ||
                (reason == QSystemTrayIcon::Trigger && m_options->TraySingleClick)) {
              trayiconDblClick();
            }
          });
  connect(m_tray, &QSystemTrayIcon::messageClicked, this, [this] {
    if (!BalloonFolder.isEmpty() && m_queueView && QDir(BalloonFolder).exists()) {
      m_queueView->dialogs().OpenFolder(BalloonFolder);
    }
  });
  if (m_options->AlwaysShowTray && TrayAvailable()) {
    m_tray->show();
  }
}

// ------------------------------------------------------------------ tabs

void TZendrikMainForm::mainpagecontrolChange(int index) {
  QWidget *sheet = m_pages->widget(index);
  if (!sheet) {
    return;
  }
  const bool queueTab = sheet->objectName() == QLatin1String("download_queue_tabsheet");
  if (m_options->AutoShowHideConnectionPanel && m_threadsPanel->isVisible() != queueTab) {
    ConnectionPanelShowHideClick();
  }
  if (queueTab && m_queueView && m_options->Ageing &&
      (!m_queue->LastAgeRefresh.isValid() ||
       m_queue->LastAgeRefresh.secsTo(m_queue->clock().now()) / 60 >= m_options->Ageingtime)) {
    m_queueView->DownloadqueueAge();
  }
  // The listeners make a tab's window on its first visit; its search box
  // exists only after that.
  emit tabActivated(sheet->objectName());
  if (m_options->AutofocusSearch) {
    if (QWidget *box = TabAutofocusSearchBox(sheet)) {
      box->setFocus(Qt::OtherFocusReason);
    }
  }
}

void TZendrikMainForm::EnabledisablePages(int pageIndex) {
  if (pageIndex < 0 || pageIndex >= m_pages->count()) {
    return;
  }
  m_pages->setTabVisible(pageIndex, !m_pages->isTabVisible(pageIndex));
}

void TZendrikMainForm::PreviousTabActionExecute() {
  const int count = m_pages->count();
  for (int step = 1; step <= count; ++step) {
    const int i = (m_pages->currentIndex() - step + count) % count;
    if (m_pages->isTabVisible(i)) {
      m_pages->setCurrentIndex(i);
      return;
    }
  }
}

void TZendrikMainForm::NextTabActionExecute() {
  const int count = m_pages->count();
  for (int step = 1; step <= count; ++step) {
    const int i = (m_pages->currentIndex() + step) % count;
    if (m_pages->isTabVisible(i)) {
      m_pages->setCurrentIndex(i);
      return;
    }
  }
}

void TZendrikMainForm::FocusOnSearchActionExecute() {
  if (QWidget *box = TabSearchBox(m_pages->currentWidget())) {
    box->setFocus(Qt::ShortcutFocusReason);
  }
}

void TZendrikMainForm::mainpagepopupPopup() {
  const bool shown = TabImagesShown(m_pages);
  action(QStringLiteral("Showimages1"))->setChecked(shown);
  action(QStringLiteral("Smallimages1"))->setChecked(shown && TabImagesSmall(m_pages));
  action(QStringLiteral("mpc_Disableundocking1"))->setChecked(m_options->DisableUndocking);
  m_tabsMenu->clear();
  for (int i = 0; i < m_pages->count(); ++i) {
    QWidget *sheet = m_pages->widget(i);
    QAction *a = m_tabsMenu->addAction(m_pages->tabText(i));
    a->setObjectName(sheet->objectName() + QStringLiteral("_menuitem"));
    a->setCheckable(true);
    a->setData(i);
    if (sheet->property("zendrikUndocked").toBool()) {
      a->setEnabled(false);
    } else {
      a->setChecked(m_pages->isTabVisible(i));
    }
    connect(a, &QAction::triggered, this, [this, i] { EnabledisablePages(i); });
  }
}

void TZendrikMainForm::ApplyTabImages(bool show, bool small) {
  SetTabImages(m_pages, show, small);
}

int TZendrikMainForm::TabIndexAtPoint(const QPoint &point) const {
  for (int i = 0; i < m_pages->count(); ++i) {
    if (m_pages->tabBar()->tabRect(i).contains(point)) {
      return i;
    }
  }
  return -1;
}

bool TZendrikMainForm::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_pages->tabBar()) {
    // Tabs reorder live as they are dragged. A drag that ends outside the
    // page control undocks the tab (unless undocking is disabled); one that
    // ends elsewhere outside the tab strip puts the tab back where it was.
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
      m_dragStartIndex =
          m_pages->tabBar()->tabAt(static_cast<QMouseEvent *>(event)->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonRelease && m_dragStartIndex >= 0) {
      const auto *mouse = static_cast<QMouseEvent *>(event);
      const int from = m_dragStartIndex;
      m_dragStartIndex = -1;
      if (!m_pages->tabBar()->rect().contains(mouse->position().toPoint()) &&
          from < m_pages->count()) {
        dockAtRelease(from, mouse->globalPosition().toPoint());
      }
    }
  } else if (event->type() == QEvent::Close) {
    // The user closes an undocked tab's window: the tab goes back.
    for (auto it = m_undocked.cbegin(); it != m_undocked.cend(); ++it) {
      if (it.value() == watched && !m_exiting) {
        const QString name = it.key()->objectName();
        QTimer::singleShot(0, this, [this, name] { DockTab(name); });
        break;
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TZendrikMainForm::dockAtRelease(int from, const QPoint &globalPos) {
  const int now = m_pages->currentIndex();
  const bool outside = !m_pages->rect().contains(m_pages->mapFromGlobal(globalPos));
  // The user zone is undocked only by its saved flag, never by a drag.
  if (outside && !m_options->DisableUndocking && m_pages->widget(now) &&
      m_pages->widget(from)->objectName() != QLatin1String("userzone_tabsheet")) {
    if (now != from) {
      m_pages->tabBar()->moveTab(now, from);
    }
    if (QWidget *window = UndockTab(m_pages->widget(from)->objectName())) {
      window->move(globalPos - QPoint(20, 10));
    }
    return;
  }
  if (now != from) {
    QTimer::singleShot(0, this, [this, now, from] { m_pages->tabBar()->moveTab(now, from); });
  }
}

namespace {

// The undockable tab sheets, in the order of the keys of [Undocked tabs].
const char *const UndockableSheets[13] = {
    "download_queue_tabsheet", "par2_tabsheet",     "rss_tabsheet",      "nzbsrch_tabsheet",
    "nzbclub_tabsheet",        "nzbindex_tabsheet", "userzone_tabsheet", "binsearch_tabsheet",
    "newsgroup_tabsheet",      "xpat_tabsheet",     "explorer_tabsheet", "log_tabsheet",
    "NZBKing_tabsheet"};

int undockIndex(const QString &sheetName) {
  for (int i = 0; i < 13; ++i) {
    if (sheetName == QLatin1String(UndockableSheets[i])) {
      return i;
    }
  }
  return -1;
}

} // namespace

QWidget *TZendrikMainForm::undockedWindow(const QString &sheetName) const {
  return m_undocked.value(tabSheet(sheetName));
}

QWidget *TZendrikMainForm::UndockTab(const QString &sheetName) {
  QWidget *sheet = tabSheet(sheetName);
  const int key = undockIndex(sheetName);
  if (!sheet || key < 0) {
    return nullptr;
  }
  if (QWidget *open = m_undocked.value(sheet)) {
    return open;
  }
  emit tabUndocking(sheetName);
  const int index = m_pages->indexOf(sheet);
  // A window of its own, owned by the main window (shown and hidden with it),
  // with the sheet's content moved into it.
  auto *window = new QWidget(this, Qt::Window);
  window->setObjectName(sheetName + QStringLiteral("_undocked"));
  window->setWindowTitle(m_pages->tabText(index));
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  auto *layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  QLayout *from = sheet->layout();
  while (QLayoutItem *item = from->takeAt(0)) {
    if (QWidget *w = item->widget()) {
      layout->addWidget(w);
    }
    delete item;
  }
  window->resize(qMax(400, sheet->width()), qMax(300, sheet->height()));
  const bool maximised = restoreUndockedPlacement(key, window);
  sheet->setProperty("zendrikUndocked", true);
  m_pages->setTabVisible(index, false);
  m_undocked.insert(sheet, window);
  UndockedTabs[size_t(key)] = true;
  window->installEventFilter(this);
  if (maximised) {
    window->showMaximized();
  } else {
    window->show();
  }
  return window;
}

QString TZendrikMainForm::undockedLayoutFile() const {
  // Beside config.zdk in the folder "misc".
  return m_layoutFile.isEmpty()
             ? QString()
             : QFileInfo(m_layoutFile).absolutePath() + QStringLiteral("/undocked.zdk");
}

bool TZendrikMainForm::restoreUndockedPlacement(int key, QWidget *window) {
  const QString file = undockedLayoutFile();
  IniFile ini;
  if (file.isEmpty() || !ini.load(file)) {
    return false;
  }
  const QString section = QString::fromLatin1(MainFormLayout::UndockedTabKeys[key]);
  if (!ini.valueExists(section, QStringLiteral("Width"))) {
    return false;
  }
  const QRect saved(ini.readInteger(section, QStringLiteral("Left"), window->x()),
                    ini.readInteger(section, QStringLiteral("Top"), window->y()),
                    ini.readInteger(section, QStringLiteral("Width"), window->width()),
                    ini.readInteger(section, QStringLiteral("Height"), window->height()));
  window->setGeometry(PlacementOnScreen(saved));
  return ini.readInteger(section, QStringLiteral("State"), 0) == 2;
}

void TZendrikMainForm::saveUndockedPlacements() {
  const QString file = undockedLayoutFile();
  if (file.isEmpty() || m_undocked.isEmpty()) {
    return;
  }
  // The whole file is read and written back, so other tabs' sections stay.
  IniFile ini;
  ini.load(file);
  for (auto it = m_undocked.cbegin(); it != m_undocked.cend(); ++it) {
    const int key = undockIndex(it.key()->objectName());
    QWidget *window = it.value();
    const QString section = QString::fromLatin1(MainFormLayout::UndockedTabKeys[key]);
    const QRect normal = window->isMaximized() || window->isMinimized() ? window->normalGeometry()
                                                                        : window->geometry();
    ini.writeInteger(section, QStringLiteral("Left"), normal.x());
    ini.writeInteger(section, QStringLiteral("Top"), normal.y());
    ini.writeInteger(section, QStringLiteral("Height"), normal.height());
    ini.writeInteger(section, QStringLiteral("Width"), normal.width());
    ini.writeInteger(section, QStringLiteral("State"),
                     window->isMaximized() ? 2 : (window->isMinimized() ? 1 : 0));
  }
  ini.save(file);
}

void TZendrikMainForm::DockTab(const QString &sheetName) {
  QWidget *sheet = tabSheet(sheetName);
  if (!m_undocked.contains(sheet)) {
    return;
  }
  saveUndockedPlacements();
  QWidget *window = m_undocked.take(sheet);
  QLayout *from = window->layout();
  while (QLayoutItem *item = from->takeAt(0)) {
    if (QWidget *w = item->widget()) {
      sheet->layout()->addWidget(w);
    }
    delete item;
  }
  sheet->setProperty("zendrikUndocked", false);
  const int index = m_pages->indexOf(sheet);
  m_pages->setTabVisible(index, true);
  m_pages->setCurrentIndex(index);
  UndockedTabs[size_t(undockIndex(sheetName))] = false;
  window->removeEventFilter(this);
  window->hide();
  window->deleteLater();
  emit tabDocked(sheetName);
}

void TZendrikMainForm::showEvent(QShowEvent *event) {
  QMainWindow::showEvent(event);
  if (m_firstShowDone) {
    return;
  }
  // The tabs saved as undocked become windows at the first show.
  m_firstShowDone = true;
  SetTreeAutofocus(m_options->Autofocus);
  // In the order the windows have always come up in, so they stack alike.
  static const char *const StartOrder[13] = {
      "download_queue_tabsheet", "par2_tabsheet",    "rss_tabsheet",      "nzbsrch_tabsheet",
      "nzbindex_tabsheet",       "NZBKing_tabsheet", "userzone_tabsheet", "binsearch_tabsheet",
      "newsgroup_tabsheet",      "xpat_tabsheet",    "explorer_tabsheet", "log_tabsheet",
      "nzbclub_tabsheet"};
  const std::array<bool, 13> wanted = UndockedTabs;
  for (const char *sheet : StartOrder) {
    const int key = undockIndex(QString::fromLatin1(sheet));
    if (key >= 0 && wanted[size_t(key)]) {
      UndockTab(QString::fromLatin1(sheet));
    }
  }
}

// ------------------------------------------------------------------ language and layout

bool TZendrikMainForm::ChangeLanguage(const QString &Code, QString *errors) {
  return RunLanguageChange(Code, this, errors);
}

void TZendrikMainForm::retranslateTexts() {
  // The undocked windows carry their tab's caption; then the sizes the
  // language gives.
  for (auto it = m_undocked.cbegin(); it != m_undocked.cend(); ++it) {
    it.value()->setWindowTitle(m_pages->tabText(m_pages->indexOf(it.key())));
  }
  ApplyLanguageSizes(this, *m_options);
  SetMainToolbarMode(m_options->MainToolbarMode);
  showDisabledReasons();
  emit languageChanged();
}

void TZendrikMainForm::showDisabledReasons() {
  const QString reason = LangText(LangConst::main_window_not_built);
  for (const char *name : UnbuiltTabSheets) {
    if (auto *label = tabSheet(QString::fromLatin1(name))
                          ->findChild<QLabel *>(QString::fromLatin1(UnbuiltLabelName))) {
      label->setText(reason);
    }
  }
  for (const char *name : UnbuiltWindowButtons) {
    QAction *a = action(QString::fromLatin1(name));
    QString hint = a->toolTip();
    const QString before = a->property(ReasonProperty).toString();
    if (!before.isEmpty() && hint.endsWith(before)) {
      hint.chop(before.size());
    }
    const QString added = hint.isEmpty() ? reason : QStringLiteral("\n") + reason;
    a->setToolTip(hint + added);
    a->setProperty(ReasonProperty, added);
  }
}

void TZendrikMainForm::SetTreeAutofocus(bool Enable) {
  m_treeAutofocus->setEnabled(Enable);
}

void TZendrikMainForm::pauseforCustom1Click() {
  auto *dialog = new QInputDialog(this);
  dialog->setObjectName(QStringLiteral("pauseforCustomDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(LangText(LangConst::str_pausefor_caption));
  dialog->setLabelText(LangText(LangConst::str_pausefor_minutes));
  dialog->setInputMode(QInputDialog::TextInput);
  connect(dialog, &QInputDialog::textValueSelected, this,
          [this](const QString &answer) { emit pauseForCustomAnswered(answer); });
  dialog->open();
}

void TZendrikMainForm::addCustomPauseItems(int minutes, const QString &typed) {
  // The built-in items count as 0 minutes; a length already added is not
  // added again.
  if (minutes == 0) {
    return;
  }
  for (QAction *a : m_pauseForMenu->actions()) {
    if (a->property("zendrikPauseMinutes").toInt() == minutes) {
      return;
    }
  }
  auto *item = new QAction(fillText(LangText(LangConst::str_pausefor_menuitem_caption), typed),
                           m_pauseForMenu);
  item->setProperty("zendrikPauseMinutes", minutes);
  m_pauseForMenu->insertAction(m_pauseForCustom, item);
  connect(item, &QAction::triggered, this, [this, minutes] { emit pauseForChosen(minutes); });
  if (auto *tray = m_trayPopup->findChild<QMenu *>(QStringLiteral("tray_pausefor"))) {
    QAction *copy =
        tray->addAction(fillText(LangText(LangConst::str_pausefor_tray_menuitem_caption), typed));
    copy->setProperty("zendrikPauseMinutes", minutes);
    connect(copy, &QAction::triggered, item, &QAction::trigger);
  }
}

namespace {

// The key file that protects proxy passwords: "secret.key" in the data
// folder, the parent of the folder "misc" that holds config.zdk.
QString secretKeyBeside(const QString &configFile) {
  return QDir::cleanPath(QFileInfo(configFile).absolutePath() + QStringLiteral("/../secret.key"));
}

} // namespace

void TZendrikMainForm::prepareLayout(MainFormLayout &layout) {
  layout.SkinNames = [] { return SkinNames(); };
  layout.ActiveSkin = [this] { return SkinNames().value(m_skinIndex); };
  layout.SetSkin = [this](const QString &name) { setSkinIndex(SkinNames().indexOf(name)); };
  layout.OtherLoadStep = [this](ConfigLayout::Step step) {
    if (step == ConfigLayout::Step::DownTreeDblClick && m_queueView) {
      m_queueView->SetDownTreeToggleOnDblClick(m_options->Dblclicktogglesexpcoll);
    }
  };
}

bool TZendrikMainForm::restoreLayout(const QString &configFile) {
  // One read pass into a scratch record: the window takes only its layout.
  TOptions scratch = *m_options;
  MainFormLayout layout(this, scratch);
  prepareLayout(layout);
  ConfigFile config(scratch);
  config.setSecretKeyFile(secretKeyBeside(configFile));
  config.setLayout(&layout);
  const bool ok = config.CFG_load(configFile);
  if (!m_firstShowDone) {
    UndockedTabs = layout.UndockedTabs;
  }
  ApplyStatusbarPanels(this, *m_options);
  return ok;
}

bool TZendrikMainForm::saveLayout(const QString &configFile) {
  MainFormLayout layout(this, *m_options);
  prepareLayout(layout);
  layout.UndockedTabs = UndockedTabs;
  ConfigFile config(*m_options);
  config.setSecretKeyFile(secretKeyBeside(configFile));
  config.setLayout(&layout);
  const QFileInfo info(configFile);
  QDir().mkpath(info.absolutePath());
  m_layoutSaved = config.CFG_save(info.absolutePath(), info.fileName());
  if (configFile == m_layoutFile) {
    saveUndockedPlacements();
  }
  return m_layoutSaved;
}

// ------------------------------------------------------------------ toolbar

void TZendrikMainForm::maintoolbar_popupPopup() {
  m_toolbarButtonsMenu->clear();
  const QList<QAction *> controls = m_toolbar->actions();
  for (int i = 0; i < controls.size(); ++i) {
    QAction *c = controls[i];
    if (c->isSeparator()) {
      continue;
    }
    QAction *a = m_toolbarButtonsMenu->addAction(c->text());
    a->setObjectName(c->objectName() + QStringLiteral("_visible"));
    a->setCheckable(true);
    a->setChecked(c->isVisible());
    a->setData(i + 1);
    connect(a, &QAction::triggered, this, [this, i] { Enabledisablemaintoolbarbuttons(i + 1); });
  }
  const int mode = m_options->MainToolbarMode;
  action(QStringLiteral("mtb_Showicons_menuitem"))->setChecked(mode == 0 || mode == 1);
  action(QStringLiteral("mtb_Showtext_menuitem"))->setChecked(mode == 0 || mode == 2);
}

void TZendrikMainForm::Enabledisablemaintoolbarbuttons(int tag) {
  const QList<QAction *> controls = m_toolbar->actions();
  if (tag < 1 || tag > controls.size()) {
    return;
  }
  QAction *c = controls[tag - 1];
  c->setVisible(!c->isVisible());
  tidySpacers();
}

void TZendrikMainForm::tidySpacers() {
  // Two small spacers never follow each other without a visible button
  // between them; a leading one stays.
  bool lastWasSpacer = false;
  for (QAction *c : m_toolbar->actions()) {
    if (c->objectName().startsWith(QLatin1String("spacer_mali"))) {
      c->setVisible(!lastWasSpacer);
      lastWasSpacer = true;
    } else if (c->isVisible()) {
      lastWasSpacer = false;
    }
  }
}

void TZendrikMainForm::mtb_Showicons_menuitemClick() {
  const int mode = m_options->MainToolbarMode;
  const bool icons = mode == 0 || mode == 1;
  const bool text = mode == 0 || mode == 2;
  if (!icons) {
    SetMainToolbarMode(0);
  } else if (text) {
    SetMainToolbarMode(2);
  }
  maintoolbar_popupPopup();
}

void TZendrikMainForm::mtb_Showtext_menuitemClick() {
  const int mode = m_options->MainToolbarMode;
  const bool icons = mode == 0 || mode == 1;
  const bool text = mode == 0 || mode == 2;
  if (!text) {
    SetMainToolbarMode(0);
  } else if (icons) {
    SetMainToolbarMode(1);
  }
  maintoolbar_popupPopup();
}

void TZendrikMainForm::SetMainToolbarMode(int mode) {
  if (mode < 0 || mode > 2) {
    mode = 0;
  }
  m_options->MainToolbarMode = mode;
  m_toolbar->setToolButtonStyle(mode == 0   ? Qt::ToolButtonTextUnderIcon
                                : mode == 1 ? Qt::ToolButtonIconOnly
                                            : Qt::ToolButtonTextOnly);
}

void TZendrikMainForm::mtb_downloadfolder_buttonClick() {
  if (!m_queueView) {
    return;
  }
  const bool unrar = IsShiftDown() && m_options->UnrarToDifferentDir;
  m_queueView->dialogs().OpenFolder(unrar ? m_options->UnrarDifferentDir : m_options->DownloadDir);
}

void TZendrikMainForm::mtb_cleanup_buttonClick() {
  if (m_queueView) {
    m_queueView->CleanupQueueRows();
  }
  if (m_options->CleanupPar2 && m_par2Tab) {
    m_par2Tab->CleanupFinishedSets();
  }
}

void TZendrikMainForm::mtb_nzbimport_butonClick() {
  if (m_queueView) {
    m_queueView->ImportWithDialog(IsShiftDown());
  }
}

void TZendrikMainForm::ChangeShutdownMethod(int method) {
  m_options->ShutdownMethod = method;
}

void TZendrikMainForm::shutdownmethod_popupPopup() {
  for (QAction *a : m_shutdownMethodMenu->actions()) {
    a->setChecked(a->data().toInt() == m_options->ShutdownMethod);
  }
}

// ------------------------------------------------------------------ tray

void TZendrikMainForm::tray_popupPopup() {
  action(QStringLiteral("tray_Connect"))
      ->setChecked(action(QStringLiteral("mtb_connect_button"))->isChecked());
  action(QStringLiteral("Tray_pause"))
      ->setChecked(action(QStringLiteral("mtb_pause_button"))->isChecked());
  action(QStringLiteral("tray_scheduler"))
      ->setChecked(action(QStringLiteral("mtb_scheduler_button"))->isChecked());
  action(QStringLiteral("tray_shutdown"))
      ->setChecked(action(QStringLiteral("mtb_shutdown_button"))->isChecked());
  const QList<QAction *> limits = m_trayLimitMenu->actions();
  for (QAction *a : limits) {
    a->setChecked(false);
  }
  const int level = qBound(0, SpeedLimitLevel, 9);
  limits[level == 0 ? 0 : 10 - level]->setChecked(true);
}

void TZendrikMainForm::trayiconDblClick() {
  if (isMinimized() || !isVisible()) {
    showNormal();
  }
  show();
  raise();
  activateWindow();
  ShowFloatingWindows();
  m_tray->setVisible(m_options->AlwaysShowTray && TrayAvailable());
}

void TZendrikMainForm::MinimizeToTray(bool ToTray) {
  // Without a tray the window only minimises, so it stays within reach.
  if (ToTray && TrayAvailable()) {
    m_tray->show();
    HideFloatingWindows();
    hide();
  } else {
    HideFloatingWindows();
    showMinimized();
  }
}

void TZendrikMainForm::HideFloatingWindows() {
  // Every free-standing window of the main window: undocked tabs, NFO
  // viewers and the dialogs its buttons opened. A modal dialog stays: hiding
  // it would end its exec() as if the user had cancelled it.
  for (QWidget *window : QApplication::topLevelWidgets()) {
    if (window != this && window->isVisible() && !window->isModal() &&
        window->parentWidget() != nullptr && window->parentWidget()->window() == this &&
        !m_hiddenFloating.contains(window)) {
      m_hiddenFloating.append(window);
      window->hide();
    }
  }
}

void TZendrikMainForm::ShowFloatingWindows() {
  const QList<QPointer<QWidget>> hidden = std::exchange(m_hiddenFloating, {});
  for (const QPointer<QWidget> &window : hidden) {
    if (window) {
      window->show();
    }
  }
}

void TZendrikMainForm::ConnectionPanelShowHideClick() {
  const bool show = !m_threadsPanel->isVisible();
  m_threadsPanel->setVisible(show);
  if (show && m_threadsPanel->height() < 2) {
    m_queueSplitter->setSizes({m_queueSplitter->height() * 4 / 5, m_queueSplitter->height() / 5});
  }
  m_statusBar->showConnectionsPanelShown(show);
}

void TZendrikMainForm::closeEvent(QCloseEvent *event) {
  if (!m_exiting && m_options->MinimizeToTrayOnClose) {
    MinimizeToTray(true);
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
  if (event->isAccepted() && !m_layoutFile.isEmpty()) {
    saveLayout(m_layoutFile);
  }
  // The undocked windows close with the main window; their tabs stay marked.
  m_exiting = true;
  for (QWidget *window : m_undocked) {
    window->hide();
  }
  if (event->isAccepted()) {
    nfoWindows()->closeAll();
  }
}

void TZendrikMainForm::changeEvent(QEvent *event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized() && m_options->MinimizeToTray &&
      TrayAvailable()) {
    QTimer::singleShot(0, this, [this] { MinimizeToTray(true); });
  } else if (event->type() == QEvent::WindowStateChange && isMinimized()) {
    HideFloatingWindows();
  } else if (event->type() == QEvent::WindowStateChange && !isMinimized() && isVisible()) {
    ShowFloatingWindows();
  }
}

void TZendrikMainForm::dragEnterEvent(QDragEnterEvent *event) {
  if (event->mimeData()->hasUrls() && event->source() == nullptr) {
    event->acceptProposedAction();
  }
}

void TZendrikMainForm::dropEvent(QDropEvent *event) {
  const QStringList paths = DroppedFilePaths(event->mimeData());
  if (!paths.isEmpty() && m_queueView) {
    event->acceptProposedAction();
    m_queueView->ImportDropped(paths, IsShiftDown());
  }
}

// ------------------------------------------------------------------ skin

QStringList TZendrikMainForm::SkinNames() {
  return {QStringLiteral("LightBusiness"), QStringLiteral("Win7"), QStringLiteral("Superiority")};
}

void TZendrikMainForm::setSkinIndex(int index) {
  if (index < 0 || index >= SkinNames().size()) {
    return;
  }
  m_skinIndex = index;
  bsaSkinAdapter1ChangeSkinData();
}

void TZendrikMainForm::bsaSkinAdapter1ChangeSkinData() {
  const QString name = SkinNames().value(m_skinIndex);
  QPalette pal = ShellSkinPalette(name);
  setPalette(pal);
  FillSkinColors(SkinColors, name, pal.color(QPalette::Base), pal.color(QPalette::Text),
                 pal.color(QPalette::Dark));
  // Every list of the window: the skin's colours and the selection slots.
  for (QTreeView *tree : findChildren<QTreeView *>()) {
    QPalette p = pal;
    p.setColor(QPalette::Active, QPalette::Highlight, SkinColors.FocusedSelection);
    p.setColor(QPalette::Inactive, QPalette::Highlight, SkinColors.UnfocusedSelection);
    p.setColor(QPalette::HighlightedText, pal.color(QPalette::Text));
    tree->setPalette(p);
    tree->viewport()->update();
  }
}

// ------------------------------------------------------------------ services

void TZendrikMainForm::Updatequeuesizepanel() {
  QLabel *panel = m_panels.value(QStringLiteral("msb_queue"));
  if (!panel || !m_queue) {
    return;
  }
  // As the main timer writes it: the display mode and the language's units.
  const TStatusBarTexts texts = StatusBarTextsOfLanguage();
  const QString size = queueSizeText(m_options->QueueBytesMode,
                                     qMax<qint64>(0, m_queue->QueueRemainingBytes), texts);
  if (!size.isEmpty()) {
    panel->setText(fillText(texts.QueuePanel, size));
  }
}

void TZendrikMainForm::ShowQuotaText(const QString &text) {
  m_panels.value(QStringLiteral("msb_springpanel"))->setText(text);
}

void TZendrikMainForm::StartDeferredWarning() {
  requestWarning(std::exchange(DeferredWarningText, QString()));
}

void TZendrikMainForm::requestWarning(const QString &text) {
  // Shown a moment later from the event loop, never inside the code that
  // asks; each waiting text once, every one of them shown.
  if (text.isEmpty() || m_pendingWarnings.contains(text)) {
    return;
  }
  m_pendingWarnings << text;
  QTimer::singleShot(10, this, &TZendrikMainForm::showDeferredWarning);
}

void TZendrikMainForm::showDeferredWarning() {
  for (const QString &text : std::exchange(m_pendingWarnings, {})) {
    auto *box =
        new QMessageBox(QMessageBox::Warning, LangText(LangConst::str_warning_dialog_caption), text,
                        QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("DeferredWarningDialog"));
    box->setTextFormat(Qt::PlainText); // names from outside
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    emit warningShown(text);
  }
}

void TZendrikMainForm::AnnounceFinishedCollection(QueueTreeNode *collection) {
  if (!collection) {
    return;
  }
  if (m_options->TrayBalloon) {
    if (m_tray->isVisible()) {
      BalloonFolder = collection->DownloadDir;
      m_tray->showMessage(LangText(LangConst::str_download_complete), collection->Name);
    } else {
      // No tray to show the balloon: the log says it instead.
      transmitmsg(
          false,
          LangText(LangConst::str_download_complete) + QStringLiteral(": ") + collection->Name, 1);
    }
  }
  if (m_options->PlaySound) {
    QApplication::beep();
  }
}

NfoWindowList *TZendrikMainForm::nfoWindows() {
  if (m_nfoWindows == nullptr) {
    m_nfoWindows = new NfoWindowList(*m_options, this);
  }
  return m_nfoWindows;
}

void TZendrikMainForm::ShowHeaderText(const QString &caption, const QString &text) {
  nfoWindows()->open(caption, text, true);
}

void TZendrikMainForm::OpenDecodedFile(const QString &path) {
  if (!path.endsWith(QLatin1String(".nfo"), Qt::CaseInsensitive)) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    return;
  }
  QString error;
  if (!nfoWindows()->openFile(path, true, &error)) {
    ShowErrorBox(this, error, LangText(LangConst::str_warning_dialog_caption),
                 QMessageBox::Warning);
  }
}
