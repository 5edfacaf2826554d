// Result rows queued as a collection of their own: placement, pausing,
// the "Open" collection, header-only files, part slots and merging.
#include "newsgroups/XpatQueueing.h"

#include "../engine/QueueTestSupport.h"
#include "engine/queue/QueueModel.h"
#include "foundation/Options.h"
#include "newsgroups/XpatResultModel.h"

#include <gtest/gtest.h>

namespace {

using XpatQueueing::Tag;

// Result rows are built from overview lines, queued through AddXPATSelectionToQueue and then
// checked in the queue's tree. row() makes the rows and add() picks the target collection that
// suits the tag. Options, queue and result model are shared by both helpers, so a test sets its
// options before it calls add(). Rows and queued files point at each other, which is why several
// tests look at both sides.
class XpatQueue : public ::testing::Test {
protected:
  XpatQueue() {
    options.DownloadDir = QStringLiteral("/downloads/");
    options.Max_Path_Length = 200;
  }

  // Feeds one line for each number in found and returns the last row of the model. That is the
  // right row only while the subject is new, because lines of a known subject merge into the row
  // already there.
  TXPATResultData *row(const QString &subject, int parts, const QList<int> &found,
                       qint64 partSize = 1000) {
    for (int p : found) {
      // Subject and part number are used twice, in the counter and in the message id: part 3 of
      // "y.bin" gets the id 3.y.bin@x, so ids differ between parts and between subjects.
      const QString line = QStringLiteral("1\t%1 (%2/%3)\tme@x\tTue, 15 Dec 2026 10:00:00 +0000\t"
                                          "<%2.%4@x>\t\t%5\t1")
                               .arg(subject)
                               .arg(p)
                               .arg(parts)
                               .arg(subject)
                               .arg(partSize);
      EXPECT_TRUE(results.addOverviewLine(line, QStringLiteral("alt.test")));
    }
    return results.row(results.rowCount() - 1);
  }

  XpatQueueing::Outcome add(const QList<TXPATResultData *> &rows, Tag tag,
                            const QString &name = QStringLiteral("X")) {
    XpatQueueing::Target target;
    // Both tags go to the "Open" collection, whose target comes from the options, so the name
    // argument has no effect for them.
    if (tag == Tag::Open || tag == Tag::ViewHeader) {
      target = XpatQueueing::OpenTarget(options);
    } else {
      target.Name = name;
      target.DownloadDir = QStringLiteral("/downloads/") + name;
    }
    return XpatQueueing::AddXPATSelectionToQueue(queue, results, rows, tag, target, options,
                                                 nullptr);
  }

  TOptions options;
  QueueModel queue;
  // Declared last because it is built on the queue and the options; members are destroyed in
  // reverse order, so it also goes before them.
  XpatResultModel results{&queue, options};
};

TEST_F(XpatQueue, ARowOfOneInFivePartsGivesFiveSlotsOneWaiting) {
  TXPATResultData *r = row(QStringLiteral("y.bin"), 5, {3});
  const XpatQueueing::Outcome out = add({r}, Tag::Add);
  ASSERT_NE(out.Collection, nullptr);
  ASSERT_EQ(out.Collection->childCount(), 1);
  QueueTreeNode *file = out.Collection->child(0);
  // Slots count from 0, so part 3 sets index 2 and the four parts not found stay '0'.
  EXPECT_EQ(file->PartStates, QByteArray("00100"));
  EXPECT_EQ(file->MessageIds.at(2), QByteArray("3.y.bin@x"));
  EXPECT_EQ(file->AvailableParts, 1);
  EXPECT_TRUE(file->Incomplete);
  EXPECT_EQ(file->PartsText, QStringLiteral("1/5"));
  EXPECT_EQ(file->ItemKey, r->ItemKey);
  EXPECT_EQ(file->XPATNode, r);
  EXPECT_TRUE(r->InQueue);
  // Only the found part counts, at the default size of 1000 bytes. The four empty slots add
  // nothing.
  EXPECT_EQ(queue.QueueRemainingBytes, 1000);
  EXPECT_EQ(out.Collection->Name, QStringLiteral("X"));
  EXPECT_EQ(out.Collection->DownloadDir, QStringLiteral("/downloads/X"));
}

TEST_F(XpatQueue, PausedAddDoesNotCountItsBytes) {
  const XpatQueueing::Outcome out = add({row(QStringLiteral("a"), 2, {1, 2})}, Tag::AddPaused);
  EXPECT_EQ(out.Collection->State, CollectionPaused);
  EXPECT_EQ(queue.QueueRemainingBytes, 0);
}

TEST_F(XpatQueue, OpenGoesFirstOnceAndAddFirstComesAfterIt) {
  queuetest::addCollection(queue, QStringLiteral("older"), 1, 1);
  TXPATResultData *a = row(QStringLiteral("a"), 1, {1});
  TXPATResultData *b = row(QStringLiteral("b"), 1, {1});
  add({a}, Tag::Open);
  add({b}, Tag::Open);
  // These are "older" and a single "Open": the second add reused the collection the first one
  // made.
  ASSERT_EQ(queue.collectionCount(), 2);
  QueueTreeNode *open = queue.collection(0);
  EXPECT_EQ(open->Name, QStringLiteral("Open"));
  ASSERT_EQ(open->childCount(), 2);
  EXPECT_TRUE(open->child(0)->OpenAfterDecode);
  EXPECT_TRUE(open->child(1)->OpenAfterDecode);
  const XpatQueueing::Outcome first = add({row(QStringLiteral("c"), 1, {1})}, Tag::AddFirst);
  // The order is now Open, the new collection, older. AddFirst puts its collection ahead of the
  // others but never ahead of Open.
  EXPECT_EQ(queue.collection(0), open);
  EXPECT_EQ(queue.collection(1), first.Collection);
  EXPECT_EQ(first.Collection->State, CollectionActive);
}

TEST_F(XpatQueue, ViewHeaderQueuesAHeaderOnlyFileInOpen) {
  const XpatQueueing::Outcome out = add({row(QStringLiteral("h"), 1, {1})}, Tag::ViewHeader);
  EXPECT_EQ(out.Collection->Name, QStringLiteral("Open"));
  EXPECT_TRUE(out.Collection->child(0)->HeadOnly);
  EXPECT_FALSE(out.Collection->child(0)->OpenAfterDecode);
}

TEST_F(XpatQueue, DownloadedBeforeIsPausedExceptForOpen) {
  // The row's DownloadedBefore mark is set by hand below, and with these two options on it makes a
  // plain add pause the file. The collection itself is not checked here.
  options.DownloadHistoryDays = 10;
  options.ImportAlreadyDownloadedAsPaused = true;
  TXPATResultData *r = row(QStringLiteral("seen"), 1, {1});
  r->DownloadedBefore = true;
  EXPECT_EQ(add({r}, Tag::Add).Collection->child(0)->State, FilePaused);
  // The same row is queued a second time, but into Open, so child(0) is the first file of another
  // collection than the one above.
  EXPECT_EQ(add({r}, Tag::Open).Collection->child(0)->State, FileQueued);
}

TEST_F(XpatQueue, MergeNzbJoinsCollectionsOfOneName) {
  options.MergeNZB = true;
  add({row(QStringLiteral("one"), 1, {1})}, Tag::Add);
  // Both adds use the default name X, which is what lets the second one join the first collection.
  const XpatQueueing::Outcome second = add({row(QStringLiteral("two"), 1, {1})}, Tag::Add);
  EXPECT_TRUE(second.Merged);
  ASSERT_EQ(queue.collectionCount(), 1);
  EXPECT_EQ(queue.collection(0)->childCount(), 2);
}

TEST_F(XpatQueue, SmallPar2MarksTheCollectionOnce) {
  const XpatQueueing::Outcome out =
      add({row(QStringLiteral("a.par2"), 1, {1}), row(QStringLiteral("a.vol00+01.par2"), 1, {1})},
          Tag::Add);
  EXPECT_TRUE(out.Collection->HasSmallPar2);
  EXPECT_EQ(out.Collection->childCount(), 2);
}

TEST_F(XpatQueue, TooLongAFolderPausesWithAMessage) {
  // "/downloads/" has 11 characters and the name 18, so the folder of 29 is well past the limit of
  // 10. The rows are still queued, only paused, and the reason is handed back in PathWarning.
  options.Max_Path_Length = 10;
  const XpatQueueing::Outcome out =
      add({row(QStringLiteral("l"), 1, {1})}, Tag::Add, QStringLiteral("a-rather-long-name"));
  EXPECT_EQ(out.Collection->State, CollectionPaused);
  EXPECT_FALSE(out.PathWarning.isEmpty());
}

TEST_F(XpatQueue, TheRowFollowsItsFileOutOfTheQueue) {
  TXPATResultData *r = row(QStringLiteral("gone"), 1, {1});
  const XpatQueueing::Outcome out = add({r}, Tag::Add);
  EXPECT_EQ(XpatResultModel::StatusText(*r), QStringLiteral("Queued"));
  // Must come before the deletion: through this link the queue tells the result model that the
  // file is gone. The row itself stays in the list and falls back to its own status.
  queue.setServices(&results);
  queue.DeleteCollection(out.Collection);
  EXPECT_FALSE(r->InQueue);
  EXPECT_EQ(XpatResultModel::StatusText(*r), QStringLiteral("OK"));
}

} // namespace
