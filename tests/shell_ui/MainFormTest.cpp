/*
 * Drives the real main form through its handlers and named actions and checks the tabs, toolbar,
 * tray menu, log, sounds and panels that result. The fixture builds a form for each test on its
 * own queue, log and options, so a test can act on the form and read the data, or the other way
 * round. Popup handlers are called by hand, because they bring a menu in line with the current
 * state before it is read. The log tests also show the window and run the event loop between
 * steps, since scrolling and layout depend on events.
 */
#include "../engine/QueueTestSupport.h"
#include "engine/ui/DownTree.h"
#include "engine/ui/DownloadQueueView.h"
#include "foundation/LogModel.h"
#include "foundation/Options.h"
#include "foundation/ui/SkinColors.h"
#include "shell/ui/LogTab.h"
#include "shell/ui/TZendrikMainForm.h"
#include "support/TestFiles.h"
#include "support/TestWaits.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>

#include <gtest/gtest.h>
#include <memory>

class MainFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    // One collection, so the queue's model has exactly one top-level row.
    queuetest::addCollection(queue, QStringLiteral("Holiday"), 2, 3);
    TMainFormParts parts;
    parts.Queue = &queue;
    parts.Log = &log;
    parts.Settings = &options;
    form = std::make_unique<TZendrikMainForm>(parts);
  }
  QAction *act(const char *name) { return form->action(QString::fromLatin1(name)); }
  // The window shown with the log tab in front; the tab's index (-1: none).
  int showLogTab() {
    // A fixed size limits the list's height, so that 200 rows overflow it and the scroll bar gets
    // a range.
    form->resize(900, 600);
    form->show();
    QTabWidget *tabs = form->mainpagecontrol();
    // A missing page gives a null widget and so index -1, which the callers assert against.
    const int logTab = tabs->indexOf(tabs->findChild<QWidget *>(QStringLiteral("log_tabsheet")));
    tabs->setCurrentIndex(logTab);
    return logTab;
  }

  TOptions options;
  QueueModel queue;
  LogModel log;
  // Declared last and so destroyed first: the form holds pointers to the queue, log and options
  // above.
  std::unique_ptr<TZendrikMainForm> form;
};

TEST_F(MainFormTest, ShowsTabsToolbarStatusBarAndQueue) {
  form->show();
  QTabWidget *tabs = form->mainpagecontrol();
  // Fatal on failure, because the lines below dereference pages up to index 13.
  ASSERT_EQ(tabs->count(), 14);
  EXPECT_EQ(tabs->tabText(2), QStringLiteral("Download queue"));
  EXPECT_EQ(tabs->currentWidget()->objectName(), QStringLiteral("download_queue_tabsheet"));
  EXPECT_EQ(tabs->widget(13)->objectName(), QStringLiteral("log_tabsheet"));
  // The window moves the tabs itself as they are dragged, never the strip.
  EXPECT_FALSE(tabs->isMovable());
  for (const char *name : {"mtb_connect_button", "mtb_pause_button", "mtb_nzbimport_buton",
                           "mtb_cleanup_button", "mtb_stats_button", "tray_nolimit", "Tray_exit",
                           "TogglePauseAction", "GlobalSearchAction"}) {
    EXPECT_NE(act(name), nullptr) << name;
  }
  EXPECT_TRUE(act("mtb_connect_button")->isCheckable());
  ASSERT_NE(form->statusPanel(QStringLiteral("msb_queue")), nullptr);
  EXPECT_FALSE(form->statusPanel(QStringLiteral("msb_queue"))->text().isEmpty());
  ASSERT_NE(form->queueView(), nullptr);
  EXPECT_EQ(form->queueView()->tree()->model()->rowCount(), 1);
  EXPECT_NE(form->findChild<QWidget *>(QStringLiteral("downtree")), nullptr);
  EXPECT_NE(form->findChild<QWidget *>(QStringLiteral("logtree")), nullptr);
}

TEST_F(MainFormTest, ToggleButtonsSignalAndTrayMirrorsThem) {
  bool connected = false;
  QObject::connect(form.get(), &TZendrikMainForm::connectToggled,
                   [&](bool down) { connected = down; });
  // Triggering the tray entry must act as the toolbar button does: it emits the signal and leaves
  // that button checked.
  act("tray_Connect")->trigger();
  EXPECT_TRUE(connected);
  EXPECT_TRUE(act("mtb_connect_button")->isChecked());
  act("Tray_pause")->trigger();
  form->SpeedLimitLevel = 3;
  // The tray entries are read only after this handler has run. It takes the pause and connect
  // marks from the toolbar state and the limit mark from SpeedLimitLevel: 3 checks tray_30, 0
  // checks tray_nolimit.
  form->tray_popupPopup();
  EXPECT_TRUE(act("tray_Connect")->isChecked());
  EXPECT_TRUE(act("Tray_pause")->isChecked());
  EXPECT_TRUE(act("tray_30")->isChecked());
  EXPECT_FALSE(act("tray_nolimit")->isChecked());
  form->SpeedLimitLevel = 0;
  form->tray_popupPopup();
  EXPECT_TRUE(act("tray_nolimit")->isChecked());
  // Pause was switched on above through the tray, so this toggle switches it off.
  act("TogglePauseAction")->trigger(); // F1
  EXPECT_FALSE(act("mtb_pause_button")->isChecked());
}

TEST_F(MainFormTest, ToolbarModesKeepOneOfIconsAndText) {
  // Mode 0 shows icons and text, 1 icons only, 2 text only. Each menu click flips one of the two,
  // but a click that would leave neither is ignored: 0 to 1, stays 1, back to 0, then 2.
  form->SetMainToolbarMode(0);
  form->mtb_Showtext_menuitemClick(); // icons only
  EXPECT_EQ(options.MainToolbarMode, 1);
  form->mtb_Showicons_menuitemClick(); // the last one stays
  EXPECT_EQ(options.MainToolbarMode, 1);
  form->mtb_Showtext_menuitemClick();
  EXPECT_EQ(options.MainToolbarMode, 0);
  form->mtb_Showicons_menuitemClick();
  EXPECT_EQ(options.MainToolbarMode, 2);
  EXPECT_EQ(form->maintoolbar()->toolButtonStyle(), Qt::ToolButtonTextOnly);
}

TEST_F(MainFormTest, HidingAGroupOfButtonsLeavesOneSpacer) {
  // The list keeps hidden buttons and spacers too, so a button's index stays the same while others
  // are hidden.
  const QList<QAction *> controls = form->maintoolbar()->actions();
  auto indexOf = [&](const char *name) {
    for (int i = 0; i < controls.size(); ++i) {
      if (controls[i]->objectName() == QLatin1String(name)) {
        return i;
      }
    }
    return -1;
  };
  // The group between spacer_mali1 and spacer_mali2.
  for (const char *name :
       {"mtb_nzbimport_buton", "mtb_downloadfolder_button", "mtb_cleanup_button"}) {
    // The handler counts from 1, hence the + 1. Each call flips the button's visibility, so
    // calling it again for the same button shows it once more.
    form->Enabledisablemaintoolbarbuttons(indexOf(name) + 1);
  }
  // With the whole group hidden the two spacers would stand side by side, so only the first stays.
  // QAction visibility is a property of the action, so the form needn't be shown for these checks.
  EXPECT_TRUE(act("spacer_mali1")->isVisible());
  EXPECT_FALSE(act("spacer_mali2")->isVisible());
  form->Enabledisablemaintoolbarbuttons(indexOf("mtb_cleanup_button") + 1);
  EXPECT_TRUE(act("spacer_mali2")->isVisible());
  form->maintoolbar_popupPopup();
  // The popup handler makes a menu entry for the button, named after it with "_visible" added.
  EXPECT_NE(form->findChild<QAction *>(QStringLiteral("mtb_cleanup_button_visible")), nullptr);
}

TEST_F(MainFormTest, TabsMenuHidesTabsAndKeysSkipHiddenOnes) {
  QTabWidget *tabs = form->mainpagecontrol();
  form->mainpagepopupPopup();
  // Flips the tab at index 3, which the key handlers must then step over in both directions: 2 to
  // 4 and back to 2. At the ends they wrap, 13 to 0 and 0 to 13.
  form->EnabledisablePages(3); // PAR2
  EXPECT_FALSE(tabs->isTabVisible(3));
  tabs->setCurrentIndex(2);
  form->NextTabActionExecute();
  EXPECT_EQ(tabs->currentIndex(), 4);
  form->PreviousTabActionExecute();
  EXPECT_EQ(tabs->currentIndex(), 2);
  tabs->setCurrentIndex(13);
  form->NextTabActionExecute();
  EXPECT_EQ(tabs->currentIndex(), 0);
  form->PreviousTabActionExecute();
  EXPECT_EQ(tabs->currentIndex(), 13);
  form->ApplyTabImages(true, true);
  EXPECT_EQ(tabs->iconSize(), QSize(16, 16));
  // With the first argument false the icons go, whatever the second one says.
  form->ApplyTabImages(false, true);
  EXPECT_TRUE(tabs->tabIcon(0).isNull());
}

TEST_F(MainFormTest, CloseWithMinimizeToTrayKeepsRunningAndStaysReachable) {
  options.MinimizeToTrayOnClose = true;
  form->show();
  // close() returns false when the close event is refused, so the form survives.
  EXPECT_FALSE(form->close());
  // Whether there is a tray depends on the desktop the test runs on, so either outcome is accepted
  // as long as the user can get back to the window.
  if (form->TrayAvailable()) {
    EXPECT_TRUE(form->trayicon()->isVisible());
  } else {
    // No tray: only minimised, never hidden away.
    EXPECT_TRUE(form->isVisible());
  }
  form->trayiconDblClick();
  EXPECT_TRUE(form->isVisible());
  // The setting is still on, yet the tray's exit must really close the form instead of minimising
  // it again.
  act("Tray_exit")->trigger();
  EXPECT_FALSE(form->isVisible());
}

TEST_F(MainFormTest, SkinChangeRecolours) {
  form->setSkinIndex(0);
  EXPECT_EQ(SkinColors.QueueFileBack, WinColor(0xC7FFC7));
  EXPECT_EQ(SkinColors.QueueFileText, QColor(Qt::black));
  form->setSkinIndex(2); // Superiority
  // On this dark skin the light skin's background colour becomes the text colour, and the row
  // background falls back to the window's.
  EXPECT_EQ(SkinColors.QueueFileText, WinColor(0xC7FFC7));
  EXPECT_EQ(SkinColors.QueueFileBack, SkinColors.WindowColor);
  EXPECT_EQ(SkinColors.LogErrorText, WinColor(0x4C4FFF));
  EXPECT_TRUE(IsDarkSkin(QStringLiteral("SmartStyle_Blue")));
  // SkinColors is shared by the whole process. Going back shows that the change is reversible and
  // leaves later tests with the first skin's colours.
  form->setSkinIndex(0);
  EXPECT_EQ(SkinColors.QueueFileBack, WinColor(0xC7FFC7));
}

TEST_F(MainFormTest, LogTabCopiesAndClears) {
  log.appendRow(QStringLiteral("first"), 0);
  log.appendRow(QStringLiteral("second"), 2);
  LogTree *tree = form->logtree();
  tree->LOG_popupPopup();
  // Checked before anything is selected: the entry follows whether the log has rows, and is
  // disabled again once they are cleared.
  EXPECT_TRUE(tree->popup()->actions().first()->isEnabled());
  tree->selectAll();
  tree->log_Copy_menuitemClick();
  // Each row ends in CR LF, the last one included.
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("first\r\nsecond\r\n"));
  tree->log_clear_menuitemClick();
  EXPECT_EQ(log.rowCount(), 0);
  tree->LOG_popupPopup();
  EXPECT_FALSE(tree->popup()->actions().first()->isEnabled());
}

TEST_F(MainFormTest, LogFollowsTheNewestRowAndLaysOutNothingWhileHidden) {
  const int logTab = showLogTab();
  ASSERT_GE(logTab, 0);
  QTabWidget *tabs = form->mainpagecontrol();
  LogTree *tree = form->logtree();
  for (int i = 0; i < 200; ++i) {
    log.appendRow(QStringLiteral("shown %1").arg(i), 0);
  }
  QApplication::processEvents();
  QScrollBar *bar = tree->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 0);
  EXPECT_GE(bar->value(), bar->maximum() - 1); // followed while shown (the list's own test)

  // Another tab in front: rows keep coming, the hidden list stays as it was.
  tabs->setCurrentIndex(2);
  ASSERT_FALSE(tree->isVisible());
  const int maximumWhenHidden = bar->maximum();
  // Events run after each row, giving the hidden list every chance to lay itself out; an unchanged
  // scroll maximum shows that it did not.
  for (int i = 0; i < 200; ++i) {
    log.appendRow(QStringLiteral("hidden %1").arg(i), 0);
    QApplication::processEvents();
  }
  EXPECT_EQ(bar->maximum(), maximumWhenHidden);

  // Shown again, it is at the newest row.
  tabs->setCurrentIndex(logTab);
  QApplication::processEvents();
  EXPECT_GT(bar->maximum(), maximumWhenHidden);
  EXPECT_GE(bar->value(), bar->maximum() - 1);
  // The rectangle is in viewport coordinates. Intersecting is enough here, since the last row may
  // be partly cut off.
  const QRect last = tree->visualRect(log.index(log.rowCount() - 1, 0));
  EXPECT_TRUE(tree->viewport()->rect().intersects(last));

  // Scrolled up by the user, it stays put, hidden or not.
  bar->setValue(0);
  tabs->setCurrentIndex(2);
  log.appendRow(QStringLiteral("later"), 0);
  tabs->setCurrentIndex(logTab);
  QApplication::processEvents();
  EXPECT_EQ(bar->value(), 0);
  log.appendRow(QStringLiteral("later still"), 0);
  QApplication::processEvents();
  EXPECT_EQ(bar->value(), 0);
}

// A full log drops its oldest rows as new ones come: a view scrolled back
// keeps showing the same rows, one at the end keeps following the end, shown
// or behind another tab.
TEST_F(MainFormTest, LogKeepsItsRowsInViewWhenTheOldestGo) {
  const int logTab = showLogTab();
  ASSERT_GE(logTab, 0);
  QTabWidget *tabs = form->mainpagecontrol();
  LogTree *tree = form->logtree();
  constexpr int maxRows = 200;
  // Keeps counting across calls, so every row has its own text and topRow() can identify a row by
  // it.
  int next = 0;
  auto logLines = [&](int count) {
    for (int i = 0; i < count; ++i) {
      // Trimming to 199 before appending keeps the log at 200 at most: at 200 rows the oldest
      // goes, then the new one takes it back to 200.
      log.removeOldestAbove(maxRows - 1);
      log.appendRow(QStringLiteral("line %1").arg(next++), 0);
      QApplication::processEvents();
    }
  };
  auto topRow = [&] { return tree->indexAt(QPoint(4, 4)).data().toString(); };
  logLines(maxRows);
  QScrollBar *bar = tree->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 20);

  // The middle is away from both ends, so dropping the ten oldest rows below doesn't take the rows
  // on view, and the view isn't following the end.
  bar->setValue(bar->maximum() / 2);
  QApplication::processEvents();
  const QString shownTop = topRow();
  ASSERT_FALSE(shownTop.isEmpty());
  logLines(5);
  // Confirms that the log was full and old rows really went; otherwise the next check would prove
  // little.
  ASSERT_EQ(log.rowCount(), maxRows);
  EXPECT_EQ(topRow(), shownTop);

  tabs->setCurrentIndex(2);
  logLines(5);
  tabs->setCurrentIndex(logTab);
  QApplication::processEvents();
  EXPECT_EQ(topRow(), shownTop);

  tree->scrollToBottom();
  QApplication::processEvents();
  logLines(5);
  const QRect last = tree->visualRect(log.index(log.rowCount() - 1, 0));
  // Stricter than in the test above: the last row must be wholly in view.
  EXPECT_TRUE(tree->viewport()->rect().contains(last)) << qPrintable(topRow());

  tabs->setCurrentIndex(2);
  logLines(5);
  tabs->setCurrentIndex(logTab);
  QApplication::processEvents();
  const QRect lastAfterHidden = tree->visualRect(log.index(log.rowCount() - 1, 0));
  EXPECT_TRUE(tree->viewport()->rect().contains(lastAfterHidden)) << qPrintable(topRow());
}

// A finished download plays the chosen sound file through the first player
// program found, not waited for; a file that is not there plays nothing,
// and with the setting off nothing is played at all.
TEST_F(MainFormTest, AFinishedDownloadPlaysTheChosenSoundFile) {
  QTemporaryDir folder;
  const QString player = folder.filePath("paplay");
  writeFileOrFail(player, "#!/bin/sh\necho \"$@\" >> \"$0.calls\"\n");
  ASSERT_TRUE(QFile::setPermissions(player, QFile::ReadOwner | QFile::ExeOwner));
  const QString sound = folder.filePath("done.wav");
  writeFileOrFail(sound, "RIFF");
  // The environment belongs to the whole process, so the old value is put back at the end. The
  // loop uses EXPECT, not ASSERT, so that a failed case still reaches that line.
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", QFile::encodeName(folder.path())); // only the fake player
  struct Case {
    bool playSound;
    QString file;
    bool played;
  };
  const Case cases[] = {
      {true, sound, true}, {true, folder.filePath("missing.wav"), false}, {false, sound, false}};
  for (const Case &c : cases) {
    // A record left by the first case would make the two silent cases fail.
    QFile::remove(player + ".calls");
    options.PlaySound = c.playSound;
    options.OnFinishedDownload = c.file;
    form->AnnounceFinishedCollection(queue.collection(0));
    if (c.played) {
      // The player runs on its own, so its record is polled for up to five seconds. echo adds the
      // newline after the path.
      EXPECT_TRUE(
          spinUntil([&] { return fileBytes(player + ".calls") == sound.toUtf8() + "\n"; }, 5000))
          << qPrintable(c.file);
    } else {
      // Nothing signals that no player was started, so the test can only wait a while and then
      // look.
      spinFor(300);
      EXPECT_FALSE(QFile::exists(player + ".calls")) << qPrintable(c.file);
    }
  }
  qputenv("PATH", path);
}

TEST_F(MainFormTest, ConnectionPanelTogglesAndDeferredWarningShows) {
  form->show();
  // The panel's starting state isn't assumed; only the change counts.
  const bool before = form->connectionPanel()->isVisible();
  form->ConnectionPanelShowHideClick();
  EXPECT_NE(form->connectionPanel()->isVisible(), before);
  QString shown;
  QObject::connect(form.get(), &TZendrikMainForm::warningShown,
                   [&](const QString &t) { shown = t; });
  form->DeferredWarningText = QStringLiteral("careful");
  form->StartDeferredWarning();
  // The result needs no check here: after a timeout the text is still empty and the comparison
  // below fails.
  spinUntil([&] { return !shown.isEmpty(); }, 1000);
  EXPECT_EQ(shown, QStringLiteral("careful"));
}
