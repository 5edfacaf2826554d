/*
 * Runs the queue's commands as a user would: a selection is set, an action is triggered by name or
 * a view method is called, and the collections a, b and c are read back from the model. Each of
 * the three starts with three files. Questions to the user go to the fixture's dialogs object,
 * whose answers have to be set before the trigger, and which counts how often it was asked. The
 * popup has to be prepared with DQ_popupPopup before its ticks or category entries are read.
 * Categories is shared beyond the fixture, so tests that fill it empty it again.
 */
#include "QueueViewFixture.h"
#include "foundation/Categories.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

using QueueCommandsTest = QueueViewFixture;

// The enabling table, toolbar and popup, for each kind of selection.
TEST_F(QueueCommandsTest, EnablingFollowsTheSelection) {
  // The selection holds only placeholders, and its length picks the real nodes in the loop: one
  // stands for a, two for a and c, and three for two files of b.
  struct Case {
    const char *what;
    QList<QueueTreeNode *> selection;
    QStringList enabled;
    QStringList disabled;
  };
  // The lists name the actions that tell the kinds apart. Joining, for example, is on for two
  // collections and off for one, while splitting is on for files alone.
  const QList<Case> cases = {
      {"nothing",
       {},
       {"DQ_expandallbutton", "DQ_collapseallbutton"},
       {"dq_pausebutton", "DQ_joinbutton", "DQ_splitbutton", "DQ_passbutton",
        "DQ_exporttoNZBbutton"}},
      {"one collection",
       {nullptr},
       {"dq_pausebutton", "DQ_movetotopbutton", "DQ_exporttoNZBSbutton", "dq_unrarbutton",
        "DQ_renamecollection_button", "DQ_passbutton", "dq_playbutton", "dq_executebutton"},
       {"DQ_joinbutton", "DQ_splitbutton"}},
      {"two collections",
       {nullptr, nullptr},
       {"DQ_joinbutton", "DQ_changefolderbutton", "dq_unrarfolderbutton"},
       {"DQ_splitbutton", "DQ_renamecollection_button", "DQ_passbutton", "dq_playbutton"}},
      {"files",
       {nullptr, nullptr, nullptr},
       {"DQ_splitbutton", "dq_unpausebutton", "DQ_exporttoNZBbutton", "dq_eta_button"},
       {"DQ_joinbutton", "DQ_exporttoNZBSbutton", "dq_unrarbutton", "DQ_changefolderbutton",
        "DQ_passbutton"}},
  };
  // Each case is copied so that its placeholders can be replaced before they reach select(); a
  // null node is not meant to be selected.
  for (Case k : cases) {
    SCOPED_TRACE(k.what);
    if (k.selection.size() == 1) {
      k.selection = {a};
    } else if (k.selection.size() == 2) {
      k.selection = {a, c};
    } else if (k.selection.size() == 3) {
      // Files 0 and 2 leave a gap, so splitting is expected to be enabled for files that are not
      // neighbours too.
      k.selection = {b->child(0), b->child(2)};
    }
    select(k.selection);
    for (const QString &name : k.enabled) {
      EXPECT_TRUE(view->action(name)->isEnabled()) << name.toStdString();
    }
    for (const QString &name : k.disabled) {
      EXPECT_FALSE(view->action(name)->isEnabled()) << name.toStdString();
    }
  }
}

TEST_F(QueueCommandsTest, PopupEnablingAndTicks) {
  options.DeleteUnraredFiles = true;
  select({a});
  view->DQ_popupPopup();
  EXPECT_TRUE(act("DQ_delarch1")->isEnabled());
  EXPECT_TRUE(act("DQ_delarch1")->isChecked()); // 0 follows the setting
  EXPECT_TRUE(act("dq_openmenuitem")->isEnabled());
  EXPECT_TRUE(act("dq_setcategorymenuitem")->isEnabled());
  EXPECT_TRUE(act("DQ_deletemenuitem")->isEnabled());
  // The tick shown came from the setting while the stored value was 0. Unticking stores 2, an
  // explicit no, because going back to 0 would show the tick again.
  act("DQ_delarch1")->trigger();
  EXPECT_EQ(a->DeleteArchives, 2);
  EXPECT_TRUE(a->Dirty);
  // The tick is worked out when the popup is prepared, so this call comes before reading it.
  view->DQ_popupPopup();
  EXPECT_FALSE(act("DQ_delarch1")->isChecked());
  act("DQ_delarch1")->trigger(); // ticked again, now whatever the setting says
  EXPECT_EQ(a->DeleteArchives, 1);
  // Turning the setting off tells the stored 1 from a 0: with 0 the tick would go, with 1 it
  // stays.
  options.DeleteUnraredFiles = false;
  view->DQ_popupPopup();
  EXPECT_TRUE(act("DQ_delarch1")->isChecked());

  // With a file selected the entries that belong to a whole collection are off, while splitting
  // and moving remain.
  select({a->child(0)});
  view->DQ_popupPopup();
  EXPECT_FALSE(act("DQ_delarch1")->isEnabled());
  EXPECT_FALSE(act("dq_openmenuitem")->isEnabled());
  EXPECT_FALSE(act("dq_setcategorymenuitem")->isEnabled());
  EXPECT_TRUE(act("DQ_splitmenuitem")->isEnabled());
  EXPECT_TRUE(act("DQ_movemenuitem")->isEnabled());
}

TEST_F(QueueCommandsTest, SelectionKeepsOneLevel) {
  select({a});
  // Added straight through the selection model without clearing, like a click with Ctrl held. The
  // tree itself has to drop a, because collections and files may not be selected together; the
  // newer level wins.
  view->tree()->selectionModel()->select(model.indexForNode(b->child(1)),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
  const QList<QueueTreeNode *> sel = view->tree()->selectedNodes();
  ASSERT_EQ(sel.size(), 1);
  EXPECT_EQ(sel.first(), b->child(1));
}

TEST_F(QueueCommandsTest, PauseAndUnpauseFromToolbarAndPopup) {
  const qint64 before = model.QueueRemainingBytes;
  select({b});
  act("dq_pausebutton")->trigger();
  EXPECT_EQ(b->State, CollectionPaused);
  EXPECT_LT(model.QueueRemainingBytes, before);
  // The popup entry undoes what the toolbar button did, and the byte total has to come back to
  // exactly its old value.
  act("DQ_unpausemenuitem")->trigger();
  EXPECT_EQ(b->State, CollectionActive);
  EXPECT_EQ(model.QueueRemainingBytes, before);

  select({c->child(0), c->child(1)});
  act("DQ_pausemenuitem")->trigger();
  EXPECT_EQ(c->child(0)->State, FilePaused);
  EXPECT_EQ(c->child(1)->State, FilePaused);
  EXPECT_EQ(c->child(2)->State, FileQueued);
  // The running total is adjusted with each pause, so it is compared with a fresh sum over the
  // queue to catch drift.
  EXPECT_EQ(model.QueueRemainingBytes, model.RecomputeQueueRemainingBytes());
  EXPECT_TRUE(model.CheckIndex());
}

TEST_F(QueueCommandsTest, MovesKeepBlocksTogether) {
  // From A, B, C the pair moves up as a block to B, C, A. The second move must not let C pass B
  // just because B can go no further.
  select({b, c});
  act("DQ_moveupbutton")->trigger();
  EXPECT_EQ(collectionNames(), QStringList({"B", "C", "A"}));
  act("DQ_Moveupmenuitem")->trigger(); // already on top: nothing
  EXPECT_EQ(collectionNames(), QStringList({"B", "C", "A"}));
  select({b});
  // The selection stays on B through the next moves: to the bottom gives C, A, B, to the top B, C,
  // A, and one down C, B, A.
  act("DQ_movetobottombutton")->trigger();
  EXPECT_EQ(collectionNames(), QStringList({"C", "A", "B"}));
  act("DQ_Movetotopmenuitem")->trigger();
  EXPECT_EQ(collectionNames(), QStringList({"B", "C", "A"}));
  act("DQ_movedownbutton")->trigger();
  EXPECT_EQ(collectionNames(), QStringList({"C", "B", "A"}));

  QueueTreeNode *last = a->child(2);
  // For a file the top is the first place in its own collection, and the changed order marks that
  // collection dirty.
  select({last});
  act("DQ_Movetotopmenuitem")->trigger();
  EXPECT_EQ(a->child(0), last);
  EXPECT_TRUE(a->Dirty);
  EXPECT_TRUE(model.CheckIndex());
}

TEST_F(QueueCommandsTest, JoinAndSplit) {
  select({a, b, c});
  // The files are appended in collection order, three from each, so B starts at index 3 and C ends
  // at index 8. One collection is left, and only joined is used from here on.
  act("DQ_joinbutton")->trigger();
  ASSERT_EQ(model.collectionCount(), 1);
  QueueTreeNode *joined = model.collection(0);
  ASSERT_EQ(joined->childCount(), 9);
  EXPECT_EQ(joined->child(0)->Name, QStringLiteral("A file0"));
  EXPECT_EQ(joined->child(3)->Name, QStringLiteral("B file0"));
  EXPECT_EQ(joined->child(8)->Name, QStringLiteral("C file2"));
  EXPECT_TRUE(joined->Dirty);

  // One file comes from the former A and one from the former B. Two of nine leave, so seven
  // remain, and the new collection follows the old one and takes over its name.
  select({joined->child(1), joined->child(4)});
  act("DQ_splitmenuitem")->trigger();
  ASSERT_EQ(model.collectionCount(), 2);
  EXPECT_EQ(model.collection(0)->childCount(), 7);
  EXPECT_EQ(model.collection(1)->childCount(), 2);
  EXPECT_EQ(model.collection(1)->Name, joined->Name);
  EXPECT_EQ(model.QueueRemainingBytes, model.RecomputeQueueRemainingBytes());
  EXPECT_TRUE(model.CheckIndex());
}

TEST_F(QueueCommandsTest, PasswordUnrarAndFolders) {
  select({a});
  dialogs.text = QStringLiteral("secret");
  act("DQ_passbutton")->trigger();
  EXPECT_EQ(a->Password, QStringLiteral("secret"));
  EXPECT_TRUE(a->Dirty);
  // With the answer refused, the typed text must be ignored even though the dialog holds one.
  dialogs.textAccepted = false;
  dialogs.text = QStringLiteral("other");
  act("DQ_passmenuitem")->trigger();
  EXPECT_EQ(a->Password, QStringLiteral("secret")); // cancelled: unchanged

  act("dq_unrarbutton")->trigger();
  EXPECT_TRUE(a->Unpack);
  EXPECT_EQ(model.data(model.indexForNode(a, QueueModel::ColUnrar)).toString().left(4),
            QStringLiteral("(*) "));
  act("DQ_notunrarmenuitem")->trigger();
  EXPECT_FALSE(a->Unpack);

  QTemporaryDir dir;
  options.BasedOnNZBName = true;
  // Equal folders make the unrar folder follow the download folder below. BasedOnNZBName adds the
  // collection's name as the last folder, which gives "/A/" and "/B/".
  a->UnrarDir = a->DownloadDir;
  select({a, b});
  dialogs.folder = dir.path();
  act("DQ_changefolderbutton")->trigger();
  EXPECT_EQ(a->DownloadDir, dir.path() + QStringLiteral("/A/"));
  EXPECT_EQ(a->UnrarDir, a->DownloadDir); // followed the download folder
  EXPECT_EQ(b->DownloadDir, dir.path() + QStringLiteral("/B/"));
  // Without this option the unrar folder is the picked one itself, with just a closing slash and
  // no collection name.
  options.CreateDirNZBName = false;
  act("dq_unrarfoldermenuitem")->trigger();
  EXPECT_EQ(b->UnrarDir, dir.path() + QLatin1Char('/'));
  // An empty folder is how the picker reports a cancel; it must not be stored as a path.
  dialogs.folder.clear(); // cancelled picker
  act("DQ_changefoldermenuitem")->trigger();
  EXPECT_EQ(b->DownloadDir, dir.path() + QStringLiteral("/B/"));
}

TEST_F(QueueCommandsTest, TooLongDownloadFolderPausesAndWarns) {
  QStringList warnings;
  QObject::connect(view.get(), &DownloadQueueView::warningRequested,
                   [&](const QString &t) { warnings.append(t); });
  // The picked folder alone has 26 characters, so it is over the limit of 20 even before the name
  // is added.
  options.Max_Path_Length = 20;
  options.BasedOnNZBName = true;
  select({a});
  dialogs.folder = QStringLiteral("/a/rather/long/folder/name");
  act("DQ_changefolderbutton")->trigger();
  EXPECT_EQ(a->State, CollectionPaused);
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings.first().contains(QStringLiteral("A"))) << warnings.first().toStdString();
  EXPECT_TRUE(warnings.first().contains(QStringLiteral("paused")));
}

// The picked folder is normalised and gets the collection's safe name; an
// unrar folder equal to the old download folder follows it, another stays.
// With the alternate method one collection opens the rename dialog instead.
TEST_F(QueueCommandsTest, FolderNamesAndTheRenameDialog) {
  QTemporaryDir dir;
  options.BasedOnNZBName = true;
  // The colon is not allowed in a folder name, so the folder becomes "A one", while the doubled
  // slash in the picked path shrinks to one.
  a->Name = QStringLiteral("A: one");
  a->UnrarDir = a->DownloadDir;
  b->UnrarDir = QStringLiteral("/elsewhere/");
  select({a, b});
  dialogs.folder = dir.path() + QStringLiteral("//place");
  act("DQ_changefolderbutton")->trigger();
  EXPECT_EQ(a->DownloadDir, dir.path() + QStringLiteral("/place/A one/"));
  EXPECT_EQ(a->UnrarDir, a->DownloadDir);
  EXPECT_EQ(b->DownloadDir, dir.path() + QStringLiteral("/place/B/"));
  EXPECT_EQ(b->UnrarDir, QStringLiteral("/elsewhere/"));

  options.AlternateRenameMethod = true;
  // The counter is compared with its value before the click, which shows that the user was asked
  // once more and not how many questions came earlier.
  const int asked = dialogs.asked;
  dialogs.folder = QStringLiteral("/two");
  act("DQ_changefolderbutton")->trigger(); // two collections: still the picker
  EXPECT_EQ(dialogs.asked, asked + 1);
  EXPECT_EQ(a->DownloadDir, QStringLiteral("/two/A one/"));

  // The dialog shows a folder ending in the name as its parent plus the flag;
  // "$GROUP" becomes the first file's group, a bare name in lower case.
  a->Name = QStringLiteral("A one");
  // The slashes are taken out of the group, so "Alt.Binaries/../X" becomes the single folder
  // "alt.binaries..x" and cannot lead up out of "/d/".
  a->child(0)->Groups = QStringLiteral("Alt.Binaries/../X");
  // Both flags for adding the name are false, so the new name N must not show up in either folder.
  // The unrar folder is given without a closing slash and has to gain one.
  dialogs.renameAnswer = TRenameValues{QStringLiteral("N"),
                                       QStringLiteral("/d/$GROUP/"),
                                       false,
                                       QStringLiteral("/u/$GROUP"),
                                       false,
                                       true,
                                       QStringLiteral("pw")};
  a->Dirty = false;
  select({a});
  act("DQ_changefoldermenuitem")->trigger();
  // The stored "/two/A one/" ends in the collection's name, so the dialog gets "/two/" with the
  // flag set.
  EXPECT_EQ(dialogs.renameShown.DownloadDir, QStringLiteral("/two/"));
  EXPECT_TRUE(dialogs.renameShown.AddNameToDownloadDir);
  EXPECT_EQ(a->Name, QStringLiteral("N"));
  EXPECT_EQ(a->DownloadDir, QStringLiteral("/d/alt.binaries..x/"));
  EXPECT_EQ(a->UnrarDir, QStringLiteral("/u/alt.binaries..x/"));
  EXPECT_EQ(a->Password, QStringLiteral("pw"));
  EXPECT_TRUE(a->Unpack);
  EXPECT_TRUE(a->Dirty);
  EXPECT_EQ(a->State, CollectionActive);

  dialogs.renameAnswer.reset(); // cancelled: nothing changes
  // The unrar folder button opens the same dialog here. The picker would still have answered
  // "/two", so the unchanged folder shows that it was not used.
  act("dq_unrarfolderbutton")->trigger();
  EXPECT_EQ(a->UnrarDir, QStringLiteral("/u/alt.binaries..x/"));
  EXPECT_EQ(a->Name, QStringLiteral("N"));
}

TEST_F(QueueCommandsTest, RenameInPlaceMovesMatchingFolders) {
  a->DownloadDir = QStringLiteral("/dl/A/");
  a->UnrarDir = QStringLiteral("/x/other/");
  // The cell editor needs a visible view, so the view is shown before the rename button is
  // pressed.
  view->show();
  select({a});
  act("DQ_renamecollection_button")->trigger();
  ASSERT_TRUE(view->tree()->isEditingCell());
  // The new text goes in through the model, the way an editor commits it. The colon is dropped,
  // and only the folder that ended in the old name changes.
  model.setData(model.indexForNode(a, QueueModel::ColSubject), QStringLiteral("New:Name"));
  EXPECT_EQ(a->Name, QStringLiteral("NewName"));
  EXPECT_EQ(a->DownloadDir, QStringLiteral("/dl/NewName/"));
  EXPECT_EQ(a->UnrarDir, QStringLiteral("/x/other/"));
  EXPECT_TRUE(a->Dirty);

  act("dq_executebutton")->trigger();
  // The same in-place editor serves two columns; EditColumn tells which of them the button chose.
  EXPECT_EQ(view->EditColumn, int(QueueModel::ColExecute));
  model.setData(model.indexForNode(a, QueueModel::ColExecute), QStringLiteral("run.sh"));
  EXPECT_EQ(a->ExecuteCommand, QStringLiteral("run.sh"));
}

// A download folder that already holds the collection's files stays
// whatever renames the collection, in place or through the dialog (with the
// unrar folder that was the same folder); an empty one follows the name.
TEST_F(QueueCommandsTest, RenameKeepsADownloadFolderThatHoldsFiles) {
  // Two ways to rename, each with a filled and an empty folder. The filled ones run first, so the
  // later passes start with the pending folders those left behind.
  struct Case {
    bool dialog;
    bool filesDone;
  } cases[] = {{false, true}, {true, true}, {false, false}, {true, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "dialog " << c.dialog << ", files " << c.filesDone);
    QTemporaryDir dir;
    const QString old = dir.path() + QStringLiteral("/A/");
    ASSERT_TRUE(QDir().mkpath(old));
    if (c.filesDone) {
      // The file stays empty, as its presence is what makes the folder count as filled.
      QFile done(old + QStringLiteral("a.part1.rar"));
      ASSERT_TRUE(done.open(QIODevice::WriteOnly));
    }
    // The pass before has renamed a, so the name and both folders are set back. The pending
    // folders are not, and the rename has to clear them itself where none is expected.
    a->Name = QStringLiteral("A");
    a->DownloadDir = old;
    a->UnrarDir = old;
    options.AlternateRenameMethod = c.dialog;
    dialogs.renameAnswer =
        TRenameValues{QStringLiteral("New"), dir.path(), true, dir.path(), true, false, QString()};
    view->show();
    select({a});
    act("DQ_renamecollection_button")->trigger();
    // The dialog applies its answer during the trigger; the in-place edit only opens the editor
    // and still needs its text.
    if (!c.dialog) {
      model.setData(model.indexForNode(a, QueueModel::ColSubject), QStringLiteral("New"));
    }
    EXPECT_EQ(a->Name, QStringLiteral("New"));
    // A filled folder stays where its files are, for the unrar folder as well since it was the
    // same one. An empty one takes the new name at once and leaves nothing pending.
    const QString expected = c.filesDone ? old : dir.path() + QStringLiteral("/New/");
    EXPECT_EQ(a->DownloadDir, expected);
    EXPECT_EQ(a->UnrarDir, expected);
    // The folder of the new name waits for the move of the filled one.
    const QString pending = c.filesDone ? dir.path() + QStringLiteral("/New/") : QString();
    EXPECT_EQ(a->PendingDownloadDir, pending);
    EXPECT_EQ(a->PendingUnrarDir, pending);
  }
  options.AlternateRenameMethod = false;
}

TEST_F(QueueCommandsTest, SetCategoryAppliesFolders) {
  Categories = {TCategory{QStringLiteral("Movies"), QStringLiteral("/cat/down"),
                          QStringLiteral("/cat/unrar"), QStringLiteral("movie"), true, true, false,
                          false, false}};
  select({a, b});
  // The category entries are built when the popup is prepared, so the lookup by object name would
  // find nothing before this call. The number in the name is the position in Categories.
  view->DQ_popupPopup();
  QAction *item = view->findChild<QAction *>(QStringLiteral("dq_setcategory_0"));
  ASSERT_NE(item, nullptr);
  item->trigger();
  EXPECT_EQ(a->DownloadDir, QStringLiteral("/cat/down/A/"));
  // The category's flags add the name to the download folder but not to the unrar folder, which
  // stays "/cat/unrar/" for each collection.
  EXPECT_EQ(b->UnrarDir, QStringLiteral("/cat/unrar/"));
  EXPECT_TRUE(a->Unpack);
  EXPECT_TRUE(b->Dirty);
  // The list is shared, so a category left here would show up in the menus of later tests.
  Categories.clear();
}

// Without categories the submenu does not open empty: it names that there
// is none, and that entry does nothing.
TEST_F(QueueCommandsTest, SetCategoryWithoutCategoriesShowsADisabledNone) {
  Categories.clear();
  select({a});
  view->DQ_popupPopup();
  // The menu is fetched once and read again after the second popup, so it has to be refilled in
  // place.
  QMenu *menu = act("dq_setcategorymenuitem")->menu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_FALSE(menu->actions().first()->isEnabled());
  EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("(none)"));
  Categories = {TCategory{QStringLiteral("Movies"), QStringLiteral("/cat/down"),
                          QStringLiteral("/cat/unrar"), QString(), false, false, false, false,
                          false}};
  view->DQ_popupPopup();
  // Still one entry: the "(none)" line has to be removed before the real category is added.
  ASSERT_EQ(menu->actions().size(), 1);
  EXPECT_TRUE(menu->actions().first()->isEnabled());
  EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Movies"));
  Categories.clear();
}

// The mouse's Back button over the list flips the expansion of each selected
// collection and selects nothing; with files selected it does nothing.
TEST_F(QueueCommandsTest, BackButtonFlipsTheSelectedCollections) {
  DownTree *tree = view->tree();
  view->show();
  view->activateWindow();
  // Real mouse events follow, so the test waits until the window system has made the window
  // active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.get(), testWaitMs(5000)));
  tree->collapseAll();
  auto expanded = [&](QueueTreeNode *node) { return tree->isExpanded(model.indexForNode(node)); };
  auto back = [&] {
    // The point lies on the first row, which an ordinary click would select alone; that is why the
    // selection is compared after the first press.
    QTest::mousePress(tree->viewport(), Qt::BackButton, {}, QPoint(5, 5));
    QTest::mouseRelease(tree->viewport(), Qt::BackButton, {}, QPoint(5, 5));
  };
  select({a, c});
  // One selected collection is open and the other closed, so the test can tell a flip of each from
  // opening or closing both.
  tree->expand(model.indexForNode(c));
  back();
  EXPECT_TRUE(expanded(a));
  EXPECT_FALSE(expanded(b));
  EXPECT_FALSE(expanded(c));
  EXPECT_EQ(tree->selectedNodes(), QList<QueueTreeNode *>({a, c})); // the click selects nothing
  back();
  EXPECT_FALSE(expanded(a));
  EXPECT_TRUE(expanded(c));

  // c is open at this point. A press with one of its files selected must neither close it nor act
  // on the file's parent.
  select({c->child(0)});
  back();
  EXPECT_TRUE(expanded(c));
}

TEST_F(QueueCommandsTest, DeleteAsksAndRemembersTheCheckBox) {
  select({b});
  // A refusal leaves all three collections in place, and the selection too, so the next trigger
  // asks about b again.
  dialogs.deleteAnswer = false;
  act("DQ_deletemenuitem")->trigger();
  EXPECT_EQ(model.collectionCount(), 3);

  dialogs.deleteAnswer = true;
  dialogs.keepAsking = false;
  act("DQ_deletemenuitem")->trigger();
  EXPECT_EQ(collectionNames(), QStringList({"A", "C"}));
  // Not wanting to be asked again is stored in the options, so it holds for later deletes as well.
  EXPECT_FALSE(options.Delete);
  EXPECT_EQ(view->tree()->selectedNodes(), QList<QueueTreeNode *>({c})); // the next sibling

  const int asked = dialogs.asked;
  select({a->child(0)});
  view->Delete2Click(); // no longer asks
  // The answer is still set to yes, so only the unchanged count shows that the file went without a
  // question.
  EXPECT_EQ(dialogs.asked, asked);
  EXPECT_EQ(a->childCount(), 2);
  EXPECT_EQ(model.QueueRemainingBytes, model.RecomputeQueueRemainingBytes());
}

TEST_F(QueueCommandsTest, CleanupRemovesFinishedCollections) {
  // The finished download is imitated: each part is marked done, and then the byte count and
  // percent, which this test sets by hand, are made to match.
  for (int i = 0; i < b->childCount(); ++i) {
    for (int p = 0; p < b->child(i)->PartCount(); ++p) {
      model.SetPartState(b->child(i), p, PartDone);
    }
  }
  b->Remaining = 0;
  b->Percent = 100;
  // The cleanup works on the whole queue, not on the selection; a and c still have parts to fetch
  // and must stay.
  options.CleanupQueue = true;
  view->CleanupQueueRows();
  EXPECT_EQ(collectionNames(), QStringList({"A", "C"}));
}

TEST_F(QueueCommandsTest, ExportToOneAndToManyNzbFiles) {
  QTemporaryDir dir;
  select({a});
  // An empty file name is how the save dialog reports a cancel.
  dialogs.saveFile.clear();
  act("DQ_exporttoNZBbutton")->trigger(); // cancelled: nothing written
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

  a->Password = QStringLiteral("hidden");
  // The name ends in ".txt", which is not replaced: the extension is added after it, giving
  // "backup.txt.nzb".
  dialogs.saveFile = dir.filePath(QStringLiteral("backup.txt"));
  act("DQ_exporttoNZBmenuitem")->trigger();
  QFile one(dir.filePath(QStringLiteral("backup.txt.nzb")));
  ASSERT_TRUE(one.open(QIODevice::ReadOnly));
  const QByteArray xml = one.readAll();
  EXPECT_EQ(xml.count("<file "), 3);
  // The unrar password must not leave the program in an exported file.
  EXPECT_FALSE(xml.contains("hidden"));

  select({a, c});
  dialogs.folder = dir.path();
  // Several collections need a folder instead of a file name, and each gets a file named after it.
  act("DQ_exporttoNZBSbutton")->trigger();
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("A.nzb"))));
  EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("C.nzb"))));
  EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(QueueCommandsTest, ToggleMenuItemsAndEta) {
  qint64 eta = -1;
  QObject::connect(view.get(), &DownloadQueueView::selectionEtaRequested,
                   [&](qint64 bytes) { eta = bytes; });
  // The files come from two collections, because the estimate adds up the selection wherever its
  // rows are: three times 4000 bytes.
  select({a->child(0), a->child(1), b->child(0)});
  act("dq_eta_button")->trigger();
  EXPECT_EQ(eta, 3 * 4000);
  EXPECT_GT(view->SelectionEtaUntil, 0);

  options.Visible = true;
  // The menu entries write the option itself, so the test reads the option instead of the look of
  // the toolbar.
  act("dq_toolbarvisiblemenuitem")->trigger();
  EXPECT_FALSE(options.Visible);
  options.FilenameMode = false;
  act("dq_filenamemodemenuitem")->trigger();
  EXPECT_TRUE(options.FilenameMode);

  act("DQ_collapseallbutton")->trigger();
  EXPECT_FALSE(view->tree()->isExpanded(model.indexForNode(a)));
  act("DQ_expandallmenuitem")->trigger();
  EXPECT_TRUE(view->tree()->isExpanded(model.indexForNode(a)));
}

TEST_F(QueueCommandsTest, DoubleClickPausesOneRowOnly) {
  select({a->child(0)});
  // The view passes its current selection on, so the same call pauses and then resumes the row
  // that is still selected.
  view->downtreeDblClick();
  EXPECT_EQ(a->child(0)->State, FilePaused);
  view->downtreeDblClick();
  EXPECT_EQ(a->child(0)->State, FileQueued);
  select({b});
  view->downtreeDblClick();
  EXPECT_EQ(b->State, CollectionPaused);
  select({a, c});
  view->downtreeDblClick(); // two rows: nothing
  EXPECT_EQ(a->State, CollectionActive);
  EXPECT_EQ(c->State, CollectionActive);
}

TEST_F(QueueCommandsTest, HeaderClickSortsSelectedFilesAndRoots) {
  a->child(0)->Poster = QStringLiteral("zed");
  a->child(1)->Poster = QStringLiteral("Amy");
  a->child(2)->Poster = QStringLiteral("mo");
  // One selected file is enough: its siblings are sorted with it, giving Amy, mo, zed.
  select({a->child(1)});
  view->downtreeHeaderClick(QueueModel::ColPoster);
  EXPECT_EQ(a->child(0)->Poster, QStringLiteral("Amy"));
  EXPECT_EQ(a->child(2)->Poster, QStringLiteral("zed"));
  view->downtreeHeaderClick(QueueModel::ColPoster); // reversed
  EXPECT_EQ(a->child(0)->Poster, QStringLiteral("zed"));
  EXPECT_TRUE(a->Dirty);
  EXPECT_TRUE(model.CheckIndex());

  // Without a selection a header click means the collections, which move only when the option
  // allows it.
  view->tree()->clearSelection();
  options.AllowRootnodesSort = false;
  view->downtreeHeaderClick(QueueModel::ColSubject);
  EXPECT_EQ(collectionNames(), QStringList({"A", "B", "C"}));
  options.AllowRootnodesSort = true;
  // The refused click above must not have recorded the column. If it had, this click would already
  // be descending and the next one would end in A, B, C.
  view->downtreeHeaderClick(QueueModel::ColSubject); // ascending
  view->downtreeHeaderClick(QueueModel::ColSubject); // descending
  EXPECT_EQ(collectionNames(), QStringList({"C", "B", "A"}));
}

TEST_F(QueueCommandsTest, DragInsideTheListMovesBeforeTheTarget) {
  model.MoveBefore({c}, a);
  EXPECT_EQ(collectionNames(), QStringList({"C", "A", "B"}));
  // The target sits in a, so only a's own file moves there: file0 goes behind file1, to index 1,
  // and b keeps its three files.
  model.MoveBefore({a->child(0), b->child(0)}, a->child(2)); // b's file is skipped
  EXPECT_EQ(a->child(1)->Name, QStringLiteral("A file0"));
  EXPECT_EQ(b->childCount(), 3);
  EXPECT_TRUE(model.CheckIndex());
}
