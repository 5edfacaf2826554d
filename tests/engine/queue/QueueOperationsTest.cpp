/*
 * Changes a queue through the operations of QueueModel and checks that its byte and part counts
 * still add up. A collection's Remaining and Size leave out its paused files, and the model's
 * QueueRemainingBytes leaves out paused collections as well, so pausing, merging, splitting and
 * deleting have to shift bytes between these sums. RecomputeQueueRemainingBytes works out the
 * total anew for comparison. Tests that touch part folders point Options.TempDir to a temporary
 * folder and set it back at the end. The last test runs random operations and compares after each
 * step.
 */
#include "QueueTestSupport.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueServices.h"
#include "foundation/Options.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace queuetest;

namespace {

// Notes the calls the model makes to its services, so a test can check that a delete also dropped
// cached articles or stopped playback.
struct RecordingServices : QueueServices {
  QStringList discarded;
  int playStops = 0;
  void DiscardCachedArticles(const QString &FileId) override { discarded.append(FileId); }
  void StopPlayThread() override { ++playStops; }
};

QStringList fileNames(const QueueTreeNode *c) {
  QStringList out;
  for (int i = 0; i < c->childCount(); ++i) {
    out.append(c->child(i)->Name);
  }
  return out;
}

} // namespace

TEST(QueueOperations, PauseAndResumeOfCollectionsAndFiles) {
  QueueModel model;
  QueueTreeNode *c = addCollection(model, QStringLiteral("c"), 3, 2, 100);
  // 3 files of 2 parts of 100 bytes: 600.
  const qint64 full = model.QueueRemainingBytes;
  model.PauseResumeCollection(c, false, true);
  EXPECT_EQ(c->State, CollectionPaused);
  EXPECT_EQ(model.QueueRemainingBytes, 0);
  model.PauseResumeCollection(c, false, true); // twice: no change
  EXPECT_EQ(model.QueueRemainingBytes, 0);
  // With true as the second argument the state is toggled and the third argument does not matter:
  // false here takes the collection from paused to active and back, and true below makes it
  // active.
  model.PauseResumeCollection(c, true, false);
  model.PauseResumeCollection(c, true, false); // toggled twice: restored
  EXPECT_EQ(c->State, CollectionPaused);
  model.PauseResumeCollection(c, true, true);
  EXPECT_EQ(model.QueueRemainingBytes, full);

  // A paused file in a paused collection counts in neither direction.
  model.PauseFile(c->child(0));
  // The file's 2 parts of 100 bytes leave the queue total and also the collection's Remaining and
  // Size, from 600 to 400.
  EXPECT_EQ(model.QueueRemainingBytes, full - 200);
  EXPECT_EQ(c->Remaining, 400);
  EXPECT_EQ(c->Size, 400);
  // The text counts 2 unpaused files and 1 paused one; a kind with no files is left out, as the
  // "3p" further down shows.
  EXPECT_EQ(c->PartsText, QStringLiteral("2f/1p"));
  model.PauseResumeCollection(c, false, true);
  EXPECT_EQ(model.QueueRemainingBytes, 0);
  // The file's 200 bytes return to the collection's Remaining at once, but reach the queue total
  // only when the collection itself is resumed.
  model.ResumeFile(c->child(0));
  EXPECT_EQ(model.QueueRemainingBytes, 0);
  EXPECT_EQ(c->Remaining, 600);
  model.PauseResumeCollection(c, false, false);
  EXPECT_EQ(model.QueueRemainingBytes, full);
  for (int i = 0; i < 3; ++i) {
    model.PauseFile(c->child(i));
  }
  EXPECT_EQ(c->PartsText, QStringLiteral("3p"));
  EXPECT_TRUE(c->Dirty);

  // Another state value is left alone.
  c->State = 5;
  model.PauseResumeCollection(c, true, true);
  EXPECT_EQ(c->State, 5);
}

TEST(QueueOperations, ResumeResetsRetriesAndPicksTheState) {
  QueueModel model;
  QueueTreeNode *c = addCollection(model, QStringLiteral("r"), 1, 3);
  QueueTreeNode *f = c->child(0);
  model.PauseFile(f);
  // Only part 1 gets retry data, yet the resume below clears the counts and times of all three
  // parts.
  model.SetPartRetry(f, 1, 2, 46000.0);
  // RetryParts is what makes the resumed file wait for a retry; with a running part, as set
  // further down, the state becomes FileRunning instead.
  f->RetryParts = 1;
  model.ResumeFile(f);
  EXPECT_EQ(f->State, FileRetryWait);
  EXPECT_EQ(f->RetryCounts, (QList<qint32>{0, 0, 0}));
  EXPECT_EQ(f->RetryTimes, (QList<double>{0, 0, 0}));
  model.PauseFile(f);
  f->RunningParts = 1;
  model.ResumeFile(f);
  EXPECT_EQ(f->State, FileRunning);
}

TEST(QueueOperations, PauseCollectionByIdWarns) {
  QueueModel model;
  QueueTreeNode *c = addCollection(model, QStringLiteral("damaged"), 1, 1);
  c->RefundEligible = true;
  QStringList warned;
  QObject::connect(&model, &QueueModel::damagedCollectionPaused,
                   [&](const QString &name) { warned.append(name); });
  // Pausing by id also clears RefundEligible and sends the signal with the collection's name,
  // which the plain pause is not asked to do here.
  model.PauseCollectionById(c->Id);
  EXPECT_EQ(c->State, CollectionPaused);
  EXPECT_FALSE(c->RefundEligible);
  EXPECT_EQ(warned, QStringList{QStringLiteral("damaged")});
}

TEST(QueueOperations, DeletingFilesAndCollections) {
  QTemporaryDir temp;
  // Options is shared by the whole test program, so the old folder is kept and put back at the
  // end.
  const QString savedTemp = Options.TempDir;
  Options.TempDir = temp.path();
  // Declared before the model, which holds a pointer to it, so that it is destroyed after the
  // model.
  RecordingServices services;
  QueueModel model;
  model.setSettingsSource([] { return TQueueSettings::fromOptions(Options); });
  model.setServices(&services);
  QueueTreeNode *c = addCollection(model, QStringLiteral("d"), 3, 2, 100);
  QueueTreeNode *f0 = c->child(0);
  // The parts of a file lie in a folder named by the file's id, directly under the temp folder.
  QDir().mkpath(temp.filePath(f0->Id));
  QFile part(temp.filePath(f0->Id + QStringLiteral("/part.1")));
  ASSERT_TRUE(part.open(QIODevice::WriteOnly));
  part.close();
  // Copied now, because the id is still needed for the checks after the node is deleted.
  const QString f0Id = f0->Id;
  model.PauseFile(c->child(1));
  EXPECT_EQ(c->Remaining, 400);

  model.DeleteFileNode(c->child(1)); // paused: no counter changes
  EXPECT_EQ(c->Remaining, 400);
  EXPECT_EQ(c->Size, 400);
  // 400 less the file's 200 bytes; its part folder is removed and its cached articles are
  // discarded in the same call.
  model.DeleteFileNode(f0); // unpaused: both shrink by its Remaining
  EXPECT_EQ(c->Remaining, 200);
  EXPECT_EQ(c->Size, 200);
  EXPECT_FALSE(QDir(temp.filePath(f0Id)).exists());
  EXPECT_TRUE(services.discarded.contains(f0Id));
  EXPECT_EQ(model.QueueRemainingBytes, 200);
  EXPECT_EQ(model.QueueIndex.Count(), 1);

  // The play flag is set on both the collection and the model, so removing this collection has to
  // stop the play thread once and clear the model's flag.
  c->NZBPlay = true;
  model.NZBPlayActive = true;
  model.DeleteFileNode(c->child(0)); // the last file takes the collection along
  EXPECT_EQ(model.collectionCount(), 0);
  EXPECT_EQ(services.playStops, 1);
  EXPECT_FALSE(model.NZBPlayActive);
  EXPECT_EQ(model.QueueRemainingBytes, 0);
  EXPECT_EQ(model.QueueIndex.Count(), 0);

  QueueTreeNode *gone = addCollection(model, QStringLiteral("gone"), 2, 1);
  addCollection(model, QStringLiteral("kept"), 1, 1);
  EXPECT_TRUE(model.DeleteCollectionIfPresent(gone));
  // The pointer now refers to a deleted collection. It may only be compared with the collections
  // still in the queue, not read, and the result is false.
  EXPECT_FALSE(model.DeleteCollectionIfPresent(gone));
  EXPECT_EQ(model.collectionCount(), 1);
  EXPECT_EQ(model.QueueRemainingBytes, model.RecomputeQueueRemainingBytes());
  Options.TempDir = savedTemp;
}

TEST(QueueOperations, DeleteNodesTakesOneLevelOfTheSelection) {
  QueueModel model;
  QueueTreeNode *a = addCollection(model, QStringLiteral("a"), 2, 1);
  QueueTreeNode *b = addCollection(model, QStringLiteral("b"), 2, 1);
  // Files from two collections are deleted in one call, whatever their order in the list.
  model.DeleteNodes({b->child(1), a->child(0)});
  EXPECT_EQ(fileNames(a), QStringList{QStringLiteral("a file1")});
  EXPECT_EQ(fileNames(b), QStringList{QStringLiteral("b file0")});
  // A collection selected with one of its files: the collection goes.
  model.DeleteNodes({a->child(0), a});
  EXPECT_EQ(model.collectionCount(), 1);
  EXPECT_TRUE(model.CheckIndex());
}

TEST(QueueOperations, OrphanPartFoldersAreSweptOnlyWhenOurs) {
  QTemporaryDir temp;
  const QString savedTemp = Options.TempDir;
  Options.TempDir = temp.path();
  QueueModel model;
  model.setSettingsSource([] { return TQueueSettings::fromOptions(Options); });
  QueueTreeNode *c = addCollection(model, QStringLiteral("o"), 1, 1);
  const QString owned = c->child(0)->Id;
  // Three names test the rule: 32 lower-case hex digits that no file in the queue uses are swept,
  // while 32 characters with capitals and an X, or a short name, are left alone.
  const QString orphan = QStringLiteral("0123456789abcdef0123456789abcdef");
  const QString foreign = QStringLiteral("0123456789ABCDEF0123456789ABCDEX");
  for (const QString &name : {owned, orphan, foreign, QStringLiteral("short")}) {
    QDir().mkpath(temp.filePath(name));
    QFile f(temp.filePath(name + QStringLiteral("/part.1")));
    // Each folder gets a file, so the sweep has to remove a folder that is not empty.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  model.DeleteOrphanTempFolders();
  EXPECT_TRUE(QDir(temp.filePath(owned)).exists());
  EXPECT_FALSE(QDir(temp.filePath(orphan)).exists());
  EXPECT_TRUE(QFile::exists(temp.filePath(foreign + QStringLiteral("/part.1"))));
  EXPECT_TRUE(QFile::exists(temp.filePath(QStringLiteral("short/part.1"))));
  Options.TempDir = savedTemp;
}

TEST(QueueOperations, MergeMovesFilesAndCountsByState) {
  QueueModel model;
  QueueTreeNode *target = addCollection(model, QStringLiteral("t"), 1, 1, 100);
  QueueTreeNode *source = addCollection(model, QStringLiteral("s"), 2, 1, 50, CollectionPaused);
  source->HasSmallPar2 = true;
  source->RunningParts = 3;
  target->RefundEligible = true;
  // The source is paused, so its 2 files of 50 bytes are not in the total yet.
  EXPECT_EQ(model.QueueRemainingBytes, 100);
  model.MergeCollections(target, source);
  // The files take on the active state of the target, so their 100 bytes now count: 100 + 100 =
  // 200.
  EXPECT_EQ(model.QueueRemainingBytes, 200);
  EXPECT_EQ(model.collectionCount(), 1);
  EXPECT_EQ(fileNames(target), (QStringList{QStringLiteral("t file0"), QStringLiteral("s file0"),
                                            QStringLiteral("s file1")}));
  EXPECT_EQ(target->Remaining, 200);
  // The source's 3 running parts are added to the target's 0, since their files moved along.
  EXPECT_EQ(target->RunningParts, 3);
  EXPECT_TRUE(target->HasSmallPar2);
  // One collection that is not eligible is enough to clear the flag for the merged one.
  EXPECT_FALSE(target->RefundEligible);
  EXPECT_EQ(target->State, CollectionActive);
  EXPECT_TRUE(model.CheckIndex());
}

TEST(QueueCommands, MovesKeepTheOrderOfSelectedBlocks) {
  QueueModel model;
  QList<QueueTreeNode *> c;
  for (const char *n : {"a", "b", "c", "d", "e"}) {
    c.append(addCollection(model, QString::fromLatin1(n), 1, 1));
  }
  auto order = [&] {
    QString s;
    for (int i = 0; i < model.collectionCount(); ++i) {
      s += model.collection(i)->Name;
    }
    return s;
  };
  // The first collection has nowhere to go, so the order stays as it is.
  model.MoveUp({c[0]});
  EXPECT_EQ(order(), QStringLiteral("abcde"));
  // The neighbours c and d move as one block past b: abcde becomes acdbe.
  model.MoveUp({c[2], c[3]});
  EXPECT_EQ(order(), QStringLiteral("acdbe"));
  model.MoveDown({c[2], c[3]});
  EXPECT_EQ(order(), QStringLiteral("abcde"));
  // The list names e before c, but the block keeps the order of the queue, so c comes out first.
  model.MoveToTop({c[4], c[2]});
  EXPECT_EQ(order(), QStringLiteral("ceabd"));
  // The queue is ceabd here, with e before a, and they land at the bottom in that order.
  model.MoveToBottom({c[4], c[0]});
  EXPECT_EQ(order(), QStringLiteral("cbdea"));
  model.MoveDown({c[0]});
  EXPECT_EQ(order(), QStringLiteral("cbdea"));
  EXPECT_TRUE(model.CheckIndex());
}

TEST(QueueCommands, JoinAndSplit) {
  QueueModel model;
  QueueTreeNode *a = addCollection(model, QStringLiteral("a"), 1, 1, 10);
  QueueTreeNode *b = addCollection(model, QStringLiteral("b"), 2, 1, 10);
  QueueTreeNode *c = addCollection(model, QStringLiteral("c"), 1, 1, 10);
  // The topmost collection takes the others in, though c is named first, and the files follow in
  // queue order. 4 files of 10 bytes give 40.
  model.JoinCollections({c, a, b});
  ASSERT_EQ(model.collectionCount(), 1);
  EXPECT_EQ(fileNames(a), (QStringList{QStringLiteral("a file0"), QStringLiteral("b file0"),
                                       QStringLiteral("b file1"), QStringLiteral("c file0")}));
  EXPECT_EQ(a->PartsText, QStringLiteral("4f"));
  EXPECT_EQ(a->Remaining, 40);

  // A paused file moves without changing any byte count.
  a->ExecuteCommand = QStringLiteral("cmd");
  a->DeleteArchives = 1;
  model.PauseFile(a->child(3));
  const qint64 remaining = model.QueueRemainingBytes;
  // The name is changed before the split, which then marks the new collection as HasSmallPar2.
  a->child(3)->Name = QStringLiteral("x.par2");
  QueueTreeNode *split = model.SplitFiles({a->child(3)});
  EXPECT_EQ(model.QueueRemainingBytes, remaining);
  // The new collection goes directly below the one it came from and takes over its name and its
  // settings.
  EXPECT_EQ(split->row(), 1);
  EXPECT_EQ(split->Name, a->Name);
  // The one file in it is paused, so it brings no bytes along; a had already dropped from 40 to 30
  // when the file was paused.
  EXPECT_EQ(split->Remaining, 0);
  EXPECT_EQ(split->ExecuteCommand, QStringLiteral("cmd"));
  EXPECT_EQ(split->DeleteArchives, 1);
  EXPECT_TRUE(split->HasSmallPar2);
  EXPECT_TRUE(split->Dirty);
  EXPECT_EQ(a->Remaining, 30);

  // Splitting every file of a collection removes the emptied one.
  QueueTreeNode *all = model.SplitFiles({a->child(0), a->child(1), a->child(2)});
  EXPECT_EQ(model.collectionCount(), 2);
  EXPECT_EQ(model.collection(0), all);
  EXPECT_EQ(all->Remaining, 30);
  EXPECT_EQ(model.QueueRemainingBytes, 30);
  // Both were split from a and share its name, yet they must get different ids.
  EXPECT_NE(all->Id, split->Id);
  EXPECT_TRUE(model.CheckIndex());
}

TEST(QueueCommands, CategoryFoldersAndCleanup) {
  QueueModel model;
  QueueTreeNode *c = addCollection(model, QStringLiteral("Show"), 1, 1);
  c->child(0)->Groups = QStringLiteral("../../etc");
  CategoryFolderRule rule;
  rule.DownloadDir = QStringLiteral("/dl/tv");
  rule.DownloadGroupName = true;
  rule.DownloadNZBName = true;
  rule.UnrarDir = QStringLiteral("/x");
  rule.Unrar = true;
  model.SetCategoryFolders(c, rule);
  // The slashes of the group name are dropped, so "../../etc" becomes the single folder name
  // "....etc" and the path stays below /dl/tv. The collection's name and a closing slash follow.
  EXPECT_EQ(c->DownloadDir, QStringLiteral("/dl/tv/....etc/Show/"));
  EXPECT_EQ(c->UnrarDir, QStringLiteral("/x/"));
  EXPECT_TRUE(c->Unpack);
  // An unrar folder equal to the new download folder follows it.
  c->UnrarDir = QStringLiteral("/DL/TV/....ETC/SHOW/");
  // The comparison ignores case: the upper-case path counts as the download folder and is replaced
  // by its exact spelling, and the rule's own /x is not used.
  model.SetCategoryFolders(c, rule);
  EXPECT_EQ(c->UnrarDir, c->DownloadDir);

  QueueTreeNode *done = addCollection(model, QStringLiteral("done"), 1, 1, 10, CollectionPaused);
  // The collection is paused and so not part of the queue total; its Remaining can be set by hand
  // without upsetting the comparison at the end.
  done->Remaining = 0;
  done->Percent = 100;
  QueueTreeNode *decoding = addCollection(model, QStringLiteral("decoding"), 1, 1);
  // At 99 percent and with bytes remaining the collection stays; only the one with nothing left
  // and 100 percent is removed, which leaves 2 of 3.
  decoding->Percent = 99;
  EXPECT_EQ(model.CleanupQueue(), 1);
  EXPECT_EQ(model.collectionCount(), 2);
  EXPECT_EQ(model.QueueRemainingBytes, model.RecomputeQueueRemainingBytes());
}

// Random sequences of every operation keep QueueRemainingBytes equal to its
// recomputation and the hand-out index in step with the records.
TEST(QueueInvariant, RandomOperationsKeepRemainingBytes) {
  // The fixed seed gives the same numbers on each run, so a failing step can be reached again.
  QRandomGenerator rng(4711);
  QueueModel model;
  for (int i = 0; i < 6; ++i) {
    addCollection(model, QStringLiteral("c%1").arg(i), 1 + int(rng.bounded(4)),
                  1 + int(rng.bounded(5)), 10 + rng.bounded(1000),
                  rng.bounded(3) == 0 ? CollectionPaused : CollectionActive);
  }
  // Both pickers return null when there is nothing to pick, so the operations below must accept
  // null as well as the same node twice.
  auto anyCollection = [&]() -> QueueTreeNode * {
    if (model.collectionCount() == 0) {
      return nullptr;
    }
    return model.collection(int(rng.bounded(model.collectionCount())));
  };
  auto anyFile = [&]() -> QueueTreeNode * {
    QueueTreeNode *c = anyCollection();
    return c && c->childCount() ? c->child(int(rng.bounded(c->childCount()))) : nullptr;
  };
  for (int step = 0; step < 3000; ++step) {
    SCOPED_TRACE(step);
    switch (rng.bounded(15)) {
    case 0:
      model.PauseResumeCollection(anyCollection(), rng.bounded(2), rng.bounded(2));
      break;
    case 1:
      model.PauseFile(anyFile());
      break;
    case 2:
      model.ResumeFile(anyFile());
      break;
    case 3:
      // Files are deleted in one of 4 draws of this case, and collections in one of 6 of the next,
      // so the queue does not drain too fast.
      if (rng.bounded(4) == 0) {
        model.DeleteFileNode(anyFile());
      }
      break;
    case 4:
      if (rng.bounded(6) == 0) {
        model.DeleteCollection(anyCollection());
      }
      break;
    case 5:
      // Target and source are drawn separately and can be the same collection.
      model.MergeCollections(anyCollection(), anyCollection());
      break;
    case 6:
      // The list mixes a collection with a file, so both levels of the tree meet in one call.
      model.MoveUp({anyCollection(), anyFile()});
      model.MoveDown({anyFile()});
      break;
    case 7:
      model.MoveToTop({anyFile()});
      model.MoveToBottom({anyCollection()});
      break;
    case 8:
      model.JoinCollections({anyCollection(), anyCollection(), anyCollection()});
      break;
    case 9:
      // The two files may come from different collections, or be one file twice.
      model.SplitFiles({anyFile(), anyFile()});
      break;
    case 10: {
      const QueueSegment s = model.FindNextWaitingSegment(46000, 5);
      if (s) {
        model.StartSegment(s, QString());
      }
      break;
    }
    case 11:
      // New collections balance the deletes and merges, up to a limit that keeps the queue small.
      if (model.collectionCount() < 12) {
        addCollection(model, QStringLiteral("n%1").arg(step), 1 + int(rng.bounded(3)),
                      1 + int(rng.bounded(4)), 100);
      }
      break;
    case 12:
      if (QueueTreeNode *f = anyFile(); f && f->PartCount() > 0) {
        // A part comes back for a retry after a failure.
        const int p = int(rng.bounded(f->PartCount()));
        // The search in this test runs at time 46000 with a delay of 5, so a part stamped 46000 is
        // not due and one stamped 0 is due at once.
        model.SetPartRetry(f, p, 1, rng.bounded(2) ? 46000.0 : 0.0);
        model.SetPartState(f, p, PartWaiting);
      }
      break;
    case 13:
      if (QueueTreeNode *c = anyCollection()) {
        model.SortFiles(c, int(rng.bounded(int(QueueModel::ColumnCount))),
                        rng.bounded(2) ? Qt::AscendingOrder : Qt::DescendingOrder);
      }
      break;
    case 14:
      // The target may itself be among the files being moved.
      model.MoveBefore({anyFile(), anyFile()}, anyFile());
      model.MoveBefore({anyCollection()}, anyCollection());
      break;
    }
    // Checked after each step and not just at the end, so the first operation that breaks a sum
    // stops the test, and the trace names its step.
    ASSERT_EQ(model.QueueRemainingBytes, model.RecomputeQueueRemainingBytes());
    ASSERT_TRUE(model.CheckIndex());
  }
}
