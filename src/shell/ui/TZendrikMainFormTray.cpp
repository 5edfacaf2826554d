// The tray icon and its menu, minimising to the tray (a plain minimise
// where the desktop has no tray) and the free-standing windows that hide and
// show with the main window.
#include "engine/ui/DownloadQueueView.h"
#include "engine/ui/QueueViewDialogs.h"
#include "foundation/Options.h"
#include "shell/ui/TZendrikMainForm.h"
#include "shell/ui/TrayIconImages.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <utility>

// Runs the tray icon and its menu and moves the main window between screen and tray together with
// its floating windows. setTrayImage remembers the last list and index, skips repeats and may be
// called before the icon exists, since buildTray starts from the remembered pair. buildTray needs
// the toolbar and its Pause for menu, because many tray entries act through the toolbar's actions
// and take their marks from them. Hiding puts the floating windows on m_hiddenFloating, and
// showing takes them off again.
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

// Asked anew on each call, as a desktop's tray can come and go while the program runs.
bool TZendrikMainForm::TrayAvailable() const {
  return QSystemTrayIcon::isSystemTrayAvailable();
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
    // The menu runs downwards from 90%: index 0 is level 0 for no limit, index 1 gives 10 - 1 = 9
    // and the text 90%, and index 9 gives 1 and 10%.
    const int level = i == 0 ? 0 : 10 - i;
    QAction *a = m_trayLimitMenu->addAction(i == 0 ? QStringLiteral("No limit")
                                                   : QStringLiteral("%1%").arg(level * 10));
    a->setObjectName(QString::fromLatin1(limits[i]));
    a->setCheckable(true);
    a->setData(level);
    m_actions.insert(a->objectName(), a);
    connect(a, &QAction::triggered, this, [this, level] {
      // Set before the signal, so a listener that reads SpeedLimitLevel sees the new value.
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

  // Inverts the toolbar button and ignores the tray entry's own mark. As the value really changes,
  // setChecked emits toggled and the button's handler runs.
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
    // MarkExiting comes first so that m_exiting is already set when close() delivers its close
    // event.
    MarkExiting();
    emit exitRequested();
    close();
  });
  connect(m_trayPopup, &QMenu::aboutToShow, this, &TZendrikMainForm::tray_popupPopup);

  // The icon object is made even where the desktop has no tray, because trayiconDblClick uses it
  // in either case.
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

// ------------------------------------------------------------------ tray

void TZendrikMainForm::tray_popupPopup() {
  // The toolbar buttons hold the real state, which is copied here before the menu shows. The tray
  // entries are connected through triggered, which setChecked does not emit, so the copying flips
  // no button.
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
  // Reverses the numbering of buildTray: level 9 is entry 10 - 9 = 1, level 1 is entry 9 and level
  // 0 is the first entry. The bound keeps a level such as 12 inside the ten entries.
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
  // With the window back, the icon stays only if the option asks for it; MinimizeToTray may have
  // shown it just for the time being.
  m_tray->setVisible(m_options->AlwaysShowTray && TrayAvailable());
}

void TZendrikMainForm::MinimizeToTray(bool ToTray) {
  // Without a tray the window only minimises, so it stays within reach.
  if (ToTray && TrayAvailable()) {
    // The icon appears before the window goes, so there is a way back.
    m_tray->show();
    HideFloatingWindows();
    hide();
  } else {
    HideFloatingWindows();
    showMinimized();
  }
}

void TZendrikMainForm::MarkExiting() {
  m_exiting = true;
}

void TZendrikMainForm::HideFloatingWindows() {
  // Every free-standing window of the main window: undocked tabs, NFO
  // viewers and the dialogs its buttons opened. A modal dialog stays: hiding
  // it would end its exec() as if the user had cancelled it.
  for (QWidget *window : QApplication::topLevelWidgets()) {
    // Windows that are already hidden are passed over, so ShowFloatingWindows does not bring up
    // one that was closed earlier. The list test keeps a window from being noted twice.
    if (window != this && window->isVisible() && !window->isModal() &&
        window->parentWidget() != nullptr && window->parentWidget()->window() == this &&
        !m_hiddenFloating.contains(window)) {
      m_hiddenFloating.append(window);
      window->hide();
    }
  }
}

void TZendrikMainForm::ShowFloatingWindows() {
  // Emptying the list first makes a repeated call find nothing, which matters because restoring
  // can arrive here through changeEvent as well as trayiconDblClick. A window destroyed in between
  // leaves a null QPointer and is skipped.
  const QList<QPointer<QWidget>> hidden = std::exchange(m_hiddenFloating, {});
  for (const QPointer<QWidget> &window : hidden) {
    if (window) {
      window->show();
    }
  }
}

// Catches minimising and restoring however they were started, such as from the title bar. With the
// option on and a tray present the window goes to the tray, other minimising just hides the
// floating windows, and a visible window that is no longer minimised gets them back.
void TZendrikMainForm::changeEvent(QEvent *event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized() && m_options->MinimizeToTray &&
      TrayAvailable()) {
    // Waits for the event loop, so the window is not hidden while its state change is still being
    // handled.
    QTimer::singleShot(0, this, [this] { MinimizeToTray(true); });
  } else if (event->type() == QEvent::WindowStateChange && isMinimized()) {
    HideFloatingWindows();
  } else if (event->type() == QEvent::WindowStateChange && !isMinimized() && isVisible()) {
    ShowFloatingWindows();
  }
}
