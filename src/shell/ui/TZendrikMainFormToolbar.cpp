// The main toolbar: its buttons, their popup (buttons shown, icons and
// text), the Pause for and shutdown-method menus and the buttons whose work
// is done here.
#include "engine/ui/DownloadQueueView.h"
#include "engine/ui/QueueViewDialogs.h"
#include "foundation/LangConsts.h"
#include "foundation/Options.h"
#include "foundation/ui/KeyboardState.h"
#include "postprocess/ui/Par2Tab.h"
#include "shell/StatusTexts.h"
#include "shell/ui/MainWindowSettings.h"
#include "shell/ui/SkinChooser.h"
#include "shell/ui/TZendrikMainForm.h"
#include "shell/ui/ToolbarExtensionRoom.h"

#include <QAction>
#include <QCursor>
#include <QInputDialog>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <utility>

// Builds the main toolbar from a table of buttons and runs the popups and commands that hang on
// it. Buttons are actions looked up by name, and the checkable ones act on toggled, so a state set
// from code, as the tray menu does, takes the same path as a click. Menu marks are refreshed from
// the options or the toolbar as a menu opens. buildToolbar comes first: buildToolbarPopup needs
// its toolbar and the tray menu copies its Pause for entries. The queue commands do nothing to the
// queue when there is no queue view.
void TZendrikMainForm::buildToolbar() {
  m_toolbar = new QToolBar(this);
  m_toolbar->setObjectName(QStringLiteral("maintoolbar"));
  m_toolbar->setContextMenuPolicy(Qt::CustomContextMenu);
  m_toolbar->setIconSize(QSize(24, 24));
  addToolBar(Qt::TopToolBarArea, m_toolbar);
  KeepRoomForToolbarExtension(m_toolbar);
  // A null caption marks a divider, which uses just the name. Table order is toolbar order.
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
  TidyMainToolbarDividers(m_toolbar);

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
    SkinChooser chooser(SkinNames(), m_skinIndex, this);
    if (chooser.exec() == QDialog::Accepted) {
      setSkinIndex(chooser.chosen());
    }
  });
  // The signal carries the button's name, so one signal serves these windows and the listener
  // picks which to open.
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
    // A structured binding cannot be captured by a lambda before C++20, hence the plain copy.
    // Disable goes through the same signal as the real lengths, with 0 minutes.
    const int m = minutes;
    connect(a, &QAction::triggered, this, [this, m] { emit pauseForChosen(m); });
  }
  // Kept as a member because later lengths are inserted in front of it and the tray menu leaves it
  // out when copying.
  m_pauseForCustom = m_pauseForMenu->addAction(QStringLiteral("Custom..."));
  m_pauseForCustom->setObjectName(QStringLiteral("pauseforCustom1"));
  connect(m_pauseForCustom, &QAction::triggered, this, &TZendrikMainForm::pauseforCustom1Click);
  action(QStringLiteral("mtb_pausefor_button"))->setMenu(m_pauseForMenu);

  m_shutdownMethodMenu = new QMenu(this);
  m_shutdownMethodMenu->setObjectName(QStringLiteral("shutdownmethod_popup"));
  // The position in this list is the number kept in ShutdownMethod, so 2 means Sleep. Reordering
  // the texts would change what a stored number means, and the loop's 4 has to match the list's
  // length.
  const char *methods[] = {"Power off the computer", "Hibernate", "Sleep", "Exit Zendrik"};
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
    QAction *opener = action(QString::fromLatin1(name));
    if (auto *button = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(opener))) {
      // InstantPopup opens the menu on the press, without triggering the action, so these two
      // buttons need no click handler.
      button->setPopupMode(QToolButton::InstantPopup);
      // The menu takes the mouse while open, so the button never hears it
      // leave: once the menu is gone, a button the pointer is no longer on
      // drops its hover frame.
      connect(opener->menu(), &QMenu::aboutToHide, button, [button] {
        // The zero delay lets Qt finish closing the menu before the pointer is checked. With the
        // button as context, the pending call is dropped if the button is destroyed first.
        QTimer::singleShot(0, button, [button] {
          if (!button->rect().contains(button->mapFromGlobal(QCursor::pos()))) {
            button->setAttribute(Qt::WA_UnderMouse, false);
            button->update();
          }
        });
      });
    }
  }
}

// The Buttons submenu stays empty until maintoolbar_popupPopup fills it. That runs on aboutToShow,
// before the menu appears, so the list matches the toolbar at that moment.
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

void TZendrikMainForm::pauseforCustom1Click() {
  askPauseForMinutes();
}

// Asks for a length without blocking: open() returns at once, and an accepted answer arrives as
// pauseForCustomAnswered. The text is passed on as typed, with no check here, so a listener that
// rejects it can call this again with the old text and a problem to show above the question.
// Cancelling sends nothing.
void TZendrikMainForm::askPauseForMinutes(const QString &typed, const QString &problem) {
  auto *dialog = new QInputDialog(this);
  dialog->setObjectName(QStringLiteral("pauseforCustomDialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(LangText(LangConst::str_pausefor_caption));
  dialog->setLabelText(problem.isEmpty() ? LangText(LangConst::str_pausefor_minutes)
                                         : problem + QStringLiteral("\n\n") +
                                               LangText(LangConst::str_pausefor_minutes));
  dialog->setInputMode(QInputDialog::TextInput);
  dialog->setTextValue(typed);
  connect(dialog, &QInputDialog::textValueSelected, this,
          [this](const QString &answer) { emit pauseForCustomAnswered(answer); });
  dialog->open();
}

// Adds a length to the popup, just above Custom, and to the end of the tray's submenu. The minutes
// are kept in a property on the item, so a second call with 45 finds the first one and stops.
// buildToolbar and buildTray must both have run, since the menus they make are used here.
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
  // insertAction does not take ownership, so the menu is made the parent and frees the item.
  auto *item = new QAction(fillText(LangText(LangConst::str_pausefor_menuitem_caption), typed),
                           m_pauseForMenu);
  item->setProperty("zendrikPauseMinutes", minutes);
  m_pauseForMenu->insertAction(m_pauseForCustom, item);
  connect(item, &QAction::triggered, this, [this, minutes] { emit pauseForChosen(minutes); });
  // The tray copy triggers the popup's item instead of sending the signal itself, so
  // pauseForChosen goes out once and from one place.
  if (auto *tray = m_trayPopup->findChild<QMenu *>(QStringLiteral("tray_pausefor"))) {
    QAction *copy =
        tray->addAction(fillText(LangText(LangConst::str_pausefor_tray_menuitem_caption), typed));
    copy->setProperty("zendrikPauseMinutes", minutes);
    connect(copy, &QAction::triggered, item, &QAction::trigger);
  }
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
    // Tags count from 1 and include the dividers skipped above, so they remain true positions in
    // the toolbar's action list: the action at index 4 gets tag 5.
    a->setData(i + 1);
    connect(a, &QAction::triggered, this, [this, i] { Enabledisablemaintoolbarbuttons(i + 1); });
  }
  // Mode 0 shows icons and text, 1 icons alone and 2 text alone, so mode 0 sets both marks.
  const int mode = m_options->MainToolbarMode;
  action(QStringLiteral("mtb_Showicons_menuitem"))->setChecked(mode == 0 || mode == 1);
  action(QStringLiteral("mtb_Showtext_menuitem"))->setChecked(mode == 0 || mode == 2);
}

// The tag is the position handed out by maintoolbar_popupPopup, and one outside the list is
// ignored. The dividers are tidied afterwards because hiding a button can leave two of them side
// by side or one at an edge.
void TZendrikMainForm::Enabledisablemaintoolbarbuttons(int tag) {
  const QList<QAction *> controls = m_toolbar->actions();
  if (tag < 1 || tag > controls.size()) {
    return;
  }
  QAction *c = controls[tag - 1];
  c->setVisible(!c->isVisible());
  TidyMainToolbarDividers(m_toolbar);
}

// Switches the icons while keeping at least one of icons and text on. Mode 2 becomes 0 and mode 0
// becomes 2; in mode 1 the icons are the sole content, so the mode stays.
void TZendrikMainForm::mtb_Showicons_menuitemClick() {
  const int mode = m_options->MainToolbarMode;
  const bool icons = mode == 0 || mode == 1;
  const bool text = mode == 0 || mode == 2;
  if (!icons) {
    SetMainToolbarMode(0);
  } else if (text) {
    SetMainToolbarMode(2);
  }
  // Qt has already flipped the clicked entry's mark, so this refresh sets it back to the real
  // mode, which matters when the click changed nothing.
  maintoolbar_popupPopup();
}

// The counterpart for text: mode 1 becomes 0, mode 0 becomes 1, and mode 2 stays because the
// buttons would otherwise show nothing.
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

// An out-of-range mode such as 3 turns into 0, and the corrected number is what gets stored, so
// the marks and the two click handlers see a mode from 0 to 2.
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
  // The unrar folder needs both Shift and the option for a separate one; otherwise the download
  // folder opens. The tray's Download folder entry runs this method too, so Shift counts there as
  // well.
  const bool unrar = IsShiftDown() && m_options->UnrarToDifferentDir;
  m_queueView->dialogs().OpenFolder(unrar ? m_options->UnrarDifferentDir : m_options->DownloadDir);
}

// The two halves are independent: finished PAR2 sets are cleaned up even without a queue view,
// provided the option is on and the tab was built.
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

// Stores the choice and nothing more; the marks follow when the menu next opens.
void TZendrikMainForm::ChangeShutdownMethod(int method) {
  m_options->ShutdownMethod = method;
}

// Comparing numbers leaves one mark at most and clears the one Qt toggled on the last click. A
// stored value outside 0 to 3 marks nothing.
void TZendrikMainForm::shutdownmethod_popupPopup() {
  for (QAction *a : m_shutdownMethodMenu->actions()) {
    a->setChecked(a->data().toInt() == m_options->ShutdownMethod);
  }
}
