// A queue loaded at start-up against what its part folders hold: parts
// already on disk are not fetched again, parts the queue file counts as done
// but that never reached the disk are.
#include "engine/queue/QueuePartFiles.h"

#include "HandoutFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using queuetest::addCollection;

namespace {

const QByteArray WholeYenc = "=ybegin part=1 total=4 line=128 size=40 name=f.bin\r\n"
                             "=ypart begin=1 end=10\r\n"
                             "0123456789\r\n"
                             "=yend size=10 part=1 pcrc32=00000000\r\n";

class QueuePartFiles : public HandoutFixture {
protected:
  QString folderOf(const QueueTreeNode *file) const { return temp.path() + "/" + file->Id; }
  void writePart(const QueueTreeNode *file, const QString &name, const QByteArray &data) {
    QDir().mkpath(folderOf(file));
    QFile out(folderOf(file) + "/" + name);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(data);
  }
  void markDone(QueueTreeNode *file, int part) {
    model.SetPartState(file, part, PartDone);
    file->Size += file->PartSizes[part];
    model.QueueRemainingBytes -= file->PartSizes[part];
  }

  QTemporaryDir temp;
};

} // namespace

TEST_F(QueuePartFiles, PartsOnDiskAreTakenAndMissingOnesFetchedAgain) {
  QueueTreeNode *c = addCollection(model, "a", 2, 4);
  QueueTreeNode *file = c->child(0);
  markDone(file, 0);
  markDone(file, 1);
  writePart(file, "part.1", WholeYenc);                     // done, there
  writePart(file, "part.3", WholeYenc);                     // waiting, there: taken
  writePart(file, "part.4", WholeYenc.left(60));            // cut short: fetched again
  writePart(file, "part.2.Ab3dEf", WholeYenc);              // a temporary name: not part 2
  writePart(c->child(1), "part.2", "begin 644 x\r\nM\r\n"); // another encoding: taken

  const TPartFilesFound found = ReconcilePartFiles(model, temp.path(), queues.FinishList);
  EXPECT_EQ(found.Found, 2);
  EXPECT_EQ(found.Missing, 1);
  EXPECT_EQ(file->PartStates, QByteArray("3121"));
  consistent();
  results.updatefinishlist();
  EXPECT_EQ(file->PartStates, QByteArray("3131"));
  EXPECT_EQ(c->child(1)->PartStates, QByteArray("1311"));
  EXPECT_EQ(file->Size, 2 * file->PartSizes[0]);
  EXPECT_EQ(file->RunningParts, 0);
  EXPECT_EQ(file->State, FileQueued);
  consistent();

  // The hand-out serves only what is missing, in order.
  QStringList handed;
  for (QStringList task = hand(); !task.isEmpty(); task = hand()) {
    handed << task[7].left(4) + ":" + task[4];
  }
  const QString a = file->Id.left(4);
  const QString b = c->child(1)->Id.left(4);
  EXPECT_EQ(handed, QStringList({a + ":2", a + ":4", b + ":1", b + ":3", b + ":4"}));
}

TEST_F(QueuePartFiles, AFileFoundWholeGoesToTheDecoderAndOneWithAHoleComesBack) {
  QueueTreeNode *c = addCollection(model, "b", 2, 2);
  QueueTreeNode *whole = c->child(0);
  QueueTreeNode *pending = c->child(1);
  for (int n : {1, 2}) {
    writePart(whole, "part." + QString::number(n), WholeYenc);
  }
  // Waiting for the decoder, but one of its parts was only in the article
  // cache when the program died.
  markDone(pending, 0);
  markDone(pending, 1);
  pending->DecodePending = true;
  pending->Percent = -1;
  model.DecodeIndex.Add(pending->Id, pending);
  writePart(pending, "part.1", WholeYenc);

  const TPartFilesFound found = ReconcilePartFiles(model, temp.path(), queues.FinishList);
  EXPECT_EQ(found.Found, 2);
  EXPECT_EQ(found.Missing, 1);
  EXPECT_FALSE(pending->DecodePending);
  EXPECT_EQ(model.DecodeIndex.Find(pending->Id), nullptr);
  EXPECT_EQ(pending->PartStates, QByteArray("31"));
  EXPECT_TRUE(c->Dirty);

  results.updatefinishlist();
  EXPECT_TRUE(whole->DecodePending);
  ASSERT_EQ(DecoderJobs.count(), 1);
  EXPECT_EQ(DecoderJobs.takeFirst()->FileId, whole->Id);
  EXPECT_EQ(hand().value(7), pending->Id);
  consistent();
}

TEST_F(QueuePartFiles, PausedWorkStaysPausedAndNoFolderMeansNothingIsOnDisk) {
  QueueTreeNode *c = addCollection(model, "c", 2, 2);
  model.PauseFile(c->child(0));
  writePart(c->child(0), "part.2", WholeYenc);
  markDone(c->child(1), 0); // no folder at all

  const TPartFilesFound found = ReconcilePartFiles(model, temp.path(), queues.FinishList);
  EXPECT_EQ(found.Found, 1);
  EXPECT_EQ(found.Missing, 1);
  results.updatefinishlist();
  EXPECT_EQ(c->child(0)->State, FilePaused);
  EXPECT_EQ(c->child(0)->PartStates, QByteArray("13"));
  EXPECT_EQ(c->child(1)->PartStates, QByteArray("11"));
  consistent();
}
