// The options dialog of the running program: every page edits its settings
// and OK writes them to config.zdk; Cancel writes nothing; changes made
// elsewhere while it is open survive its OK; refused values are named and
// nothing is written.
#include "SetupFixture.h"
#include "foundation/ServersFile.h"
#include "setup/ui/CategoriesDialog.h"
#include "setup/ui/MaskListEditor.h"
#include "setup/ui/ScheduleImage.h"
#include "setup/ui/SchedulerGrid.h"
#include "setup/ui/ServersPage.h"

#include <QGroupBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>

namespace {

// Drives the options dialog through its named widgets and compares the live Options and Servers
// with what is read back from disk. The tests start the program first, because the dialog works on
// a copy of its settings, then open the dialog and edit. OK has to carry the edits to both places,
// while Cancel or a refused OK has to leave both alone. Where a test checks that a dialog is gone,
// settle() runs first. The page test runs from a table that pairs an edit with a predicate on the
// settings.
struct TPageEdit {
  int node;
  std::function<void(SetupDialog *)> edit;
  std::function<bool(const TOptions &)> saved;
};

// The assertion returns only from this helper, so a missing widget is recorded as a failure while
// the calling test goes on. click() flips a checkbox, fires a push button and does nothing on a
// disabled one.
void toggle(SetupDialog *d, const char *name) {
  auto *box = d->findChild<QAbstractButton *>(name);
  ASSERT_NE(box, nullptr) << name;
  box->click();
}

// Chooses by row, not by text, so the choice doesn't depend on the interface language.
void choose(SetupDialog *d, const char *name, int row) {
  auto *box = d->findChild<QComboBox *>(name);
  ASSERT_NE(box, nullptr) << name;
  box->setCurrentIndex(row);
}

} // namespace

using SetupDialogRun = SetupFixture;

// All pages are edited in one open dialog and a single OK commits them together, so an edit lost
// on a page switch fails its predicate.
TEST_F(SetupDialogRun, EveryPageEditsItsSettingsAndOkWritesThem) {
  startProgram();
  SetupDialog *dialog = openSetup();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(windows->SetupFormOpen());
  EXPECT_EQ(dialog->pageCount(), 17);
  EXPECT_EQ(openSetup(), dialog); // a second press opens no second dialog
  EXPECT_EQ(window->findChildren<SetupDialog *>().size(), 1);

  // The toggle rows depend on the starting values: !o.SkipFileIfExists holds after one click only
  // if the box was ticked before. Some fields scale what is typed: 5 in cachesize_edit is stored
  // as 5'000'000, and 2 in newversionhours_edit as 120 minutes.
  const std::vector<TPageEdit> edits = {
      {0, [](SetupDialog *d) { toggle(d, "skipfile_checkbox"); },
       [](const TOptions &o) { return !o.SkipFileIfExists; }},
      {1, [](SetupDialog *d) { type(d, "cachesize_edit", "5"); },
       [](const TOptions &o) { return o.ArticleCacheSize == 5'000'000; }},
      {2, [](SetupDialog *d) { toggle(d, "mergenzb_checkbox"); },
       [](const TOptions &o) { return !o.MergeNZB; }},
      {3, [](SetupDialog *d) { type(d, "par2recsizeedit", "123456"); },
       [](const TOptions &o) { return o.PausePar2RecoveryFilesSize == 123456; }},
      {4,
       [](SetupDialog *d) {
         // The group has to exist before the host is typed, as the host goes into the server just
         // added.
         d->serversPage()->addGroup();
         type(d, "serverhost_edit", "news.example.invalid");
       },
       [](const TOptions &) { return true; }}, // read back below from servers.zdk
      {5, [](SetupDialog *d) { type(d, "maxvisiblelineslog_edit", "321"); },
       [](const TOptions &o) { return o.MaxLines == 321; }},
      {6, [](SetupDialog *d) { type(d, "globalconntimeout_edit", "45"); },
       [](const TOptions &o) { return o.ConnectionTimeout == 45; }},
      {7,
       [](SetupDialog *d) {
         // The tick is an edit of its own: the predicate wants HTTPProxy_enabled as well as the
         // address and the port.
         d->findChild<QGroupBox *>("httpproxy_checkbox")->setChecked(true);
         type(d, "httpproxyaddress_edit", "127.0.0.1");
         type(d, "httpproxyport_edit", "3128");
       },
       [](const TOptions &o) {
         return o.HTTPProxy_enabled && o.HTTPProxy_address == "127.0.0.1" &&
                o.HTTPProxy_port == "3128";
       }},
      {8,
       [](SetupDialog *d) {
         // A left click on Monday 03:00 (no limit) turns it to no downloading.
         auto *grid = d->findChild<SchedulerGrid *>();
         ASSERT_NE(grid, nullptr);
         // x = 3 * 17 + 8 = 59 lies in column 3 of cells 17 pixels wide, and y = 8 in row 0. The
         // predicate also wants hour 4 still at 10, so a click that reached the neighbour fails.
         QTest::mouseClick(grid->image(), Qt::LeftButton, {}, QPoint(3 * 17 + 8, 8));
       },
       [](const TOptions &o) { return o.WeekSchedule[0][3] == 0 && o.WeekSchedule[0][4] == 10; }},
      {9, [](SetupDialog *d) { toggle(d, "par2_recheckonstartcheckbox"); },
       [](const TOptions &o) { return o.RecheckPAR2AfterStart; }},
      {10,
       [](SetupDialog *d) {
         // The spaces around the mask are dropped and the new entry goes to the end unticked,
         // hence 0*.srr. Item 0 is therefore still *.nfo, and ticking it puts the 1 in front of
         // that mask.
         type(d, "movetounrarfolderfilemask_edit", " *.srr ");
         toggle(d, "movetounrarfolder_addnew_button");
         d->findChild<QListWidget *>("movetounrarfolder_checkListBox")
             ->item(0)
             ->setCheckState(Qt::Checked);
       },
       [](const TOptions &o) { return o.MoveFilesToUnrarDir == "1*.nfo|0*.jpg|0*.srr"; }},
      {11, [](SetupDialog *d) { choose(d, "autospeedlimit_combo", 3); },
       [](const TOptions &o) { return o.SpeedLimit == 3; }},
      {12, [](SetupDialog *d) { type(d, "newversionhours_edit", "2"); },
       [](const TOptions &o) { return o.CheckForNewVersionMinutes == 120; }},
      {13, [](SetupDialog *d) { toggle(d, "pause_coll_on_dmca_checkbox"); },
       [](const TOptions &o) { return !o.PauseCollonDMCA; }},
      {14, [](SetupDialog *d) { toggle(d, "invertetaspeed_checkbox"); },
       [](const TOptions &o) { return o.InvertETASpeed; }},
      {15, [](SetupDialog *d) { choose(d, "dq_sizemodecombo", 2); },
       [](const TOptions &o) { return o.DownloadQueueNZBSizeMode == 2; }},
      {16, [](SetupDialog *d) { type(d, "playerexeedit", "/usr/bin/mpv"); },
       [](const TOptions &o) { return o.PathToPlayerExe == "/usr/bin/mpv"; }},
  };
  // The same 17 as pageCount() above, so a row missing from the table is noticed.
  ASSERT_EQ(edits.size(), 17u);
  for (const TPageEdit &e : edits) {
    dialog->showPage(e.node);
    // The tree items carry their page number as UserRole data. Stopping here keeps an edit from
    // going to a page that isn't the one shown.
    ASSERT_EQ(dialog->setuptree()->currentItem()->data(0, Qt::UserRole).toInt(), e.node);
    e.edit(dialog);
  }
  // Elsewhere while the dialog is open: a question ticked off, the top speed
  // learned, a setting no control edits.
  Options.Delete = false;
  Options.MaxSpeed = 4321;
  Options.MainToolbarMode = 2;

  // The raw pointer must not be used once the dialog is destroyed; the QPointer turns null at that
  // moment and can still be tested.
  QPointer<SetupDialog> open = dialog;
  ASSERT_TRUE(dialog->setup_okbuttonClick()) << qPrintable(dialog->lastErrors().join('\n'));
  settle();
  EXPECT_TRUE(open.isNull()); // closed and freed
  EXPECT_FALSE(windows->SetupFormOpen());

  const TOptions saved = savedSettings();
  // Each predicate runs on the file and on the live Options, so an OK that updates only one of
  // them fails. The row of page 4 accepts any options; its result is checked through servers.zdk
  // below.
  for (const TPageEdit &e : edits) {
    EXPECT_TRUE(e.saved(saved)) << "page " << e.node;
    EXPECT_TRUE(e.saved(Options)) << "page " << e.node;
  }
  // These three were changed in the live Options after the dialog took its copy. An OK that wrote
  // the whole copy back would undo them.
  EXPECT_FALSE(saved.Delete);
  EXPECT_EQ(saved.MaxSpeed, 4321);
  EXPECT_EQ(saved.MainToolbarMode, 2);
  TMultiservers written;
  ASSERT_TRUE(loadServersFrom(misc() + "/servers.zdk", written, serverPasswordKey()));
  ASSERT_EQ(written.size(), 1);
  EXPECT_EQ(written[0][0].Host, "news.example.invalid");
  EXPECT_EQ(Servers, written);
}

// Neither start value fits the unit its field shows: 5500000 / 1000000 appears as 5 and 90 / 60 as
// 1, cut off and not rounded.
TEST_F(SetupDialogRun, CancelWritesNothingAndOkWithoutEditsKeepsTheValues) {
  startProgram("[Basic]\r\nArticleCacheSize=5500000\r\nCheckForNewVersionMinutes=90\r\n");
  ASSERT_EQ(Options.ArticleCacheSize, 5'500'000);
  // Both snapshots are taken after the start, so anything the start itself wrote is already part
  // of the baseline.
  const QByteArray before = configBytes();
  const TOptions program = Options;
  SetupDialog *dialog = openSetup();
  EXPECT_EQ(dialog->findChild<QLineEdit *>("cachesize_edit")->text(), "5");
  EXPECT_EQ(dialog->findChild<QLineEdit *>("newversionhours_edit")->text(), "1");
  toggle(dialog, "skipfile_checkbox");
  type(dialog, "globalconntimeout_edit", "45");
  // Changes the working copy without going through the grid; Cancel must drop this just like the
  // edits made in widgets.
  dialog->copy().edited().WeekSchedule[6][0] = 3;
  dialog->serversPage()->addGroup();
  dialog->findChild<QPushButton *>("setup_cancelbutton")->click();
  settle();
  EXPECT_FALSE(windows->SetupFormOpen());
  EXPECT_EQ(configBytes(), before);
  // Compares the whole of Options with the snapshot, so an edit that got past Cancel needs no
  // check of its own.
  EXPECT_EQ(Options, program);
  EXPECT_TRUE(Servers.isEmpty());
  EXPECT_FALSE(QFile::exists(misc() + "/servers.zdk"));

  // Without edits the values stay as they are; the two shown in coarser
  // units are stored in those units.
  dialog = openSetup();
  ASSERT_TRUE(dialog->setup_okbuttonClick());
  const TOptions saved = savedSettings();
  // What goes back is the shown figure times its unit: 5 * 1'000'000 and 1 * 60. The 500'000 and
  // the 30 minutes that weren't shown are lost, even though nobody touched the fields.
  EXPECT_EQ(saved.ArticleCacheSize, 5'000'000);
  EXPECT_EQ(saved.CheckForNewVersionMinutes, 60);
  EXPECT_EQ(saved.SkipFileIfExists, program.SkipFileIfExists);
  EXPECT_EQ(saved.ConnectionTimeout, program.ConnectionTimeout);
  EXPECT_EQ(saved.WeekSchedule, program.WeekSchedule);
  EXPECT_EQ(saved.DownloadDir, program.DownloadDir);
}

// A refused OK makes no folder either: those it made for other fields go.
TEST_F(SetupDialogRun, RefusedValuesAreNamedAndNothingIsWritten) {
  startProgram();
  // No folder can be created beneath a plain file, whatever rights the user has, so plain/sub is a
  // dependable refusal.
  QFile plain(home.filePath("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  // Each refused value: the name its message gives and the field OK shows.
  struct Case {
    std::function<void(SetupDialog *)> edit;
    const char *named;
    // Both proxy cases are named just Port, so only this object name tells which of the two fields
    // OK picked.
    const char *field;
  } cases[] = {
      {[](SetupDialog *d) {
         // The box is ticked so that the proxy is in use when OK judges its port; 65536 is one
         // above the highest port.
         d->findChild<QGroupBox *>("proxy_checkbox")->setChecked(true);
         type(d, "proxyport_edit", "65536");
       },
       "Port", "proxyport_edit"},
      {[](SetupDialog *d) {
         d->findChild<QGroupBox *>("httpproxy_checkbox")->setChecked(true);
         type(d, "httpproxyport_edit", "0");
       },
       "Port", "httpproxyport_edit"},
      {[](SetupDialog *d) { type(d, "cachetime_edit", "0"); },
       "Remove articles stored in cache for more then", "cachetime_edit"},
      {[](SetupDialog *d) { type(d, "autosavequeuetime_edit", "0"); },
       "Autosave download queue every", "autosavequeuetime_edit"},
      {[](SetupDialog *d) { type(d, "maxdownspeed_edit", "2147483648"); }, "Maximum download speed",
       "maxdownspeed_edit"},
      {[](SetupDialog *d) { type(d, "newversionhours_edit", "1000"); },
       "Check for new Zendrik version every", "newversionhours_edit"},
      {[](SetupDialog *d) { type(d, "retrycount_edit", ""); }, "Retry count", "retrycount_edit"},
      {[this](SetupDialog *d) { type(d, "defdownloadedit", home.filePath("plain/sub")); },
       "Default download folder", "defdownloadedit"},
      {[](SetupDialog *d) {
         // The added server is called New server, and the message puts that name in brackets after
         // the field. With several servers, Port alone wouldn't tell which one is meant.
         d->serversPage()->addGroup();
         type(d, "serverport_edit", "70000");
       },
       "Port (New server)", "serverport_edit"},
      {[](SetupDialog *d) {
         d->serversPage()->addGroup();
         type(d, "serverconnections_edit", "201");
       },
       "Connections (New server)", "serverconnections_edit"},
  };
  const QByteArray before = configBytes();
  const TOptions program = Options;
  // Every round opens its own dialog and cancels it at the end, so a refused edit can't carry over
  // and add a second error to the next case.
  for (const Case &c : cases) {
    SetupDialog *dialog = openSetup();
    ASSERT_NE(dialog, nullptr);
    toggle(dialog, "skipfile_checkbox");                    // a good edit beside the bad one
    type(dialog, "defnzbedit", home.filePath("fresh/nzb")); // and a folder to make
    c.edit(dialog);
    dialog->showPage(0); // OK pressed while another page is shown
    EXPECT_FALSE(dialog->setup_okbuttonClick()) << c.named;
    // The refused field is shown: its page selected, the field focused.
    auto *field = dialog->findChild<QLineEdit *>(c.field);
    ASSERT_NE(field, nullptr) << c.field;
    // isVisibleTo() asks whether the field would show within the dialog, and focusWidget() which
    // child holds the dialog's focus. Neither needs the window to be active on the desktop.
    EXPECT_TRUE(field->isVisibleTo(dialog)) << c.field;
    EXPECT_EQ(dialog->focusWidget(), field) << c.field;
    // Exactly one error: the good checkbox edit and the folder still to be made must add none.
    ASSERT_EQ(dialog->lastErrors().size(), 1) << qPrintable(dialog->lastErrors().join('\n'));
    EXPECT_TRUE(dialog->lastErrors().first().startsWith(c.named))
        << qPrintable(dialog->lastErrors().first());
    // The box is looked up after setup_okbuttonClick() has returned, so the test relies on OK not
    // waiting for an answer to it.
    auto *box = dialog->findChild<QMessageBox *>("setup_message_box");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(c.named));
    EXPECT_TRUE(windows->SetupFormOpen()); // the dialog stays open
    EXPECT_EQ(configBytes(), before);
    EXPECT_EQ(Options, program);
    EXPECT_FALSE(QFile::exists(misc() + "/servers.zdk"));
    // Looks at the parent fresh, not at fresh/nzb: both levels would have to be made for that
    // path, and neither may remain.
    EXPECT_FALSE(QFileInfo::exists(home.filePath("fresh"))) << "a refused OK made a folder";
    // openSetup() gives back a dialog that is still open, so this one has to be gone before the
    // next case.
    dialog->setup_cancelbuttonClick();
    settle();
  }
  EXPECT_FALSE(QFileInfo::exists(home.filePath("plain/sub")));
  // Accepted, the OK makes the folder typed.
  SetupDialog *dialog = openSetup();
  ASSERT_NE(dialog, nullptr);
  // The same path as in the refused rounds, which shows that this field wasn't what made them
  // fail.
  type(dialog, "defnzbedit", home.filePath("fresh/nzb"));
  EXPECT_TRUE(dialog->setup_okbuttonClick()) << qPrintable(dialog->lastErrors().join('\n'));
  EXPECT_TRUE(QFileInfo(home.filePath("fresh/nzb")).isDir());
  settle();
}

// The start text holds a mask flagged 1, one flagged 0 and one without a flag. With *.jpg deleted,
// the unflagged *.txt is written with a 0, giving 1*.nfo|0*.txt.
TEST_F(SetupDialogRun, PastedProxyAddressKeepsItsFirstLineAndMasksKeepTheirFlags) {
  startProgram("[Unrar]\r\nMoveFilesToUnrarDir=1*.nfo|0*.jpg|*.txt\r\n");
  SetupDialog *dialog = openSetup();
  auto *address = dialog->findChild<QLineEdit *>("proxyaddress_edit");
  // The text is checked before OK, so the cut at the line break and the trimming have to happen in
  // the field, not on saving.
  address->setText(" proxy.example.invalid \r\nsecond line");
  EXPECT_EQ(address->text(), "proxy.example.invalid");
  // The password fields of both proxies too: a pasted line break and what
  // follows it never reach the settings.
  dialog->findChild<QGroupBox *>("proxyauth_checkbox")->setChecked(true);
  dialog->findChild<QGroupBox *>("httpproxyauth_checkbox")->setChecked(true);
  auto *password = dialog->findChild<QLineEdit *>("proxypass_edit");
  auto *webPassword = dialog->findChild<QLineEdit *>("httpproxypass_edit");
  ASSERT_TRUE(password && webPassword);
  // The pasted text has the form of the settings file. With its line breaks kept, [PAR2] would
  // open a section and the next line would be read as a setting, which is why the test ends by
  // comparing PAR2cmdpath with its default.
  password->setText("secret\r\n[PAR2]\r\nPAR2cmdpath=/tmp/evil");
  // A lone \n ends the text just as \r\n does, while the space inside the first line stays.
  webPassword->setText("web secret\nsecond");
  EXPECT_EQ(password->text(), "secret");
  EXPECT_EQ(webPassword->text(), "web secret");
  auto *list = dialog->findChild<QListWidget *>("movetounrarfolder_checkListBox");
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
  // Without a flag digit nothing may be stripped from the front, or the mask would lose its
  // asterisk.
  EXPECT_EQ(list->item(2)->text(), "*.txt");
  // Deleting goes by selection, not by tick: this entry is unticked, and the ticked *.nfo stays.
  list->item(1)->setSelected(true);
  toggle(dialog, "movetounrarfolder_delete_button");
  auto *deleteList = dialog->findChild<QListWidget *>("deleteafterunraring_checkListbox");
  // With every entry deleted, the setting must be saved and read back as an empty string.
  deleteList->selectAll();
  toggle(dialog, "deleteafterunraring_delete_button");
  ASSERT_TRUE(dialog->setup_okbuttonClick());
  const TOptions saved = savedSettings();
  EXPECT_EQ(saved.MoveFilesToUnrarDir, "1*.nfo|0*.txt");
  EXPECT_EQ(saved.DeleteFilesAfterUnrar, "");
  EXPECT_EQ(saved.Proxy_address, "proxy.example.invalid");
  EXPECT_EQ(saved.Proxy_password, "secret");
  EXPECT_EQ(saved.HTTPProxy_password, "web secret");
  EXPECT_EQ(saved.PAR2cmdpath, TOptions().PAR2cmdpath);
}

// The categories dialog is opened once by its button and once by a direct call, and both must lead
// to the same object. Cancel on the options dialog then has to destroy it too, which the QPointer
// shows.
TEST_F(SetupDialogRun, ACategoriesDialogGoesWithItsSetupDialog) {
  startProgram();
  SetupDialog *dialog = openSetup();
  dialog->findChild<QPushButton *>("Categories_button")->click();
  QPointer<CategoriesDialog> categories = dialog->categoriesDialog();
  ASSERT_FALSE(categories.isNull());
  dialog->Categories_buttonClick();
  EXPECT_EQ(dialog->categoriesDialog(), categories); // one at a time
  dialog->setup_cancelbuttonClick();
  settle();
  EXPECT_TRUE(categories.isNull());
  // The layout is saved although the categories dialog was closed along with its owner and not by
  // a button of its own.
  EXPECT_TRUE(QFile::exists(CategoriesDialog::layoutFile()));
  // A new options dialog must be able to open a categories dialog again after the earlier one was
  // destroyed.
  dialog = openSetup();
  dialog->Categories_buttonClick();
  EXPECT_NE(dialog->categoriesDialog(), nullptr);
}

// The wizard writes Servers directly while the open dialog holds its own copy of the list. The
// dialog has to take the new list over after the run, or its tree would go on showing the older
// one.
TEST_F(SetupDialogRun, RunWizardShowsTheServersTheWizardWrote) {
  startProgram();
  SetupDialog *dialog = openSetup();
  auto *button = dialog->findChild<QPushButton *>("runwizard_button");
  EXPECT_FALSE(button->isEnabled()); // no wizard to run
  int runs = 0;
  // Setting a runner must enable the button in the dialog that is already open. The lambda holds
  // runs by reference, so it is only valid while this test's body runs.
  windows->setWizardRunner([&runs](QWidget *) {
    ++runs;
    // Two groups of one server each; the second group's server is then made a copy of the first.
    TMultiservers written(2, Tserversarray{Tserver{}});
    written[0][0].Name = "provider";
    written[0][0].Port = "563";
    written[0][0].Connections = "8";
    written[1][0] = written[0][0];
    Servers = written;
    return true;
  });
  ASSERT_TRUE(button->isEnabled());
  button->click();
  EXPECT_EQ(runs, 1);
  auto *tree = dialog->findChild<QTreeWidget *>("servers_tree");
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  // Groups are the top-level items and servers their children, so the name is read one level down.
  EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "provider");
  ASSERT_TRUE(dialog->setup_okbuttonClick());
  TMultiservers saved;
  ASSERT_TRUE(loadServersFrom(misc() + "/servers.zdk", saved, serverPasswordKey()));
  EXPECT_EQ(saved.size(), 2);
  // OK without further edits must leave the wizard's list as it was, in the file and in memory.
  EXPECT_EQ(saved, Servers);
}

namespace {

// The button has two effects: it calls the clearer given to windows once, and it empties the
// search text in the dialog's working copy.
TEST_F(SetupDialogRun, ClearHistoryEmptiesTheSearchHistories) {
  startProgram();
  int cleared = 0;
  windows->setHistoryClearer([&cleared] { ++cleared; });
  SetupDialog *dialog = openSetup();
  ASSERT_NE(dialog, nullptr);
  // Without this the last check could pass on a text that was empty from the start.
  dialog->copy().edited().GSsearchstrings = QStringLiteral("a|b");
  auto *clear = control<QPushButton>(dialog, "setup_clearhistbutton");
  ASSERT_TRUE(clear->isEnabled());
  clear->click();
  EXPECT_EQ(cleared, 1);
  EXPECT_TRUE(dialog->copy().edited().GSsearchstrings.isEmpty());
}

} // namespace

// A top speed the program learned on a fast line, or one its file holds, is
// above what a user is likely to type; OK with that field untouched, after
// an edit on another page, passes and keeps it.
struct TLearnedSpeed {
  // Used as the ending of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char *name;
  // Settings text the program starts with; empty when the speed is to be learned during the run.
  const char *settings;
  qint64 bytesPerSecond; // received each second until learned; 0: from the file
};

class SetupLearnedMaxSpeed : public SetupFixture,
                             public ::testing::WithParamInterface<TLearnedSpeed> {};

// The two cases differ only in where the speed comes from. Once Options.MaxSpeed is above 150000,
// both take the same path through the dialog.
TEST_P(SetupLearnedMaxSpeed, OkPassesWithTheFieldUntouchedAndKeepsIt) {
  const TLearnedSpeed &c = GetParam();
  startProgram(c.settings);
  if (c.bytesPerSecond > 0) {
    // With learning off, the loop below would add bytes until its time ran out.
    ASSERT_TRUE(runtime->learner().MaxSpeedLearning);
    ASSERT_TRUE(spinUntil(
        [&] {
          // A tenth of the rate goes in about every tenth of a second: 250'000'000 / 10 =
          // 25'000'000 bytes a round. Feeding stops as soon as MaxSpeed passes 150000.
          runtime->engine().Downloads.BytesSinceTick.add(c.bytesPerSecond / 10);
          spinFor(100);
          return Options.MaxSpeed > 150000;
        },
        15000))
        << Options.MaxSpeed;
  }
  // A learned figure depends on timing, so the test keeps whatever was reached and compares with
  // that instead of a fixed number.
  const int learned = Options.MaxSpeed;
  ASSERT_GT(learned, 150000);
  SetupDialog *dialog = openSetup();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->findChild<QLineEdit *>("maxdownspeed_edit")->text(), QString::number(learned));
  toggle(dialog, "skipfile_checkbox");
  dialog->showPage(0);
  ASSERT_TRUE(dialog->setup_okbuttonClick()) << qPrintable(dialog->lastErrors().join('\n'));
  settle();
  // The live value and the file are both checked, since OK could keep one and change the other.
  EXPECT_EQ(Options.MaxSpeed, learned);
  EXPECT_EQ(savedSettings().MaxSpeed, learned);
}

// The second case brings 189907 from the file, already above the 150000 required, and its rate of
// 0 skips the feeding loop.
INSTANTIATE_TEST_SUITE_P(Setup, SetupLearnedMaxSpeed,
                         ::testing::Values(TLearnedSpeed{"LearnedInThisRun", "", 250'000'000},
                                           TLearnedSpeed{"LearnedBeforeAndSaved",
                                                         "[Connection]\r\nMaxSpeed=189907\r\n", 0}),
                         [](const ::testing::TestParamInfo<TLearnedSpeed> &info) {
                           // Gives readable test names that end in /LearnedInThisRun instead of a
                           // bare index such as /0.
                           return info.param.name;
                         });
