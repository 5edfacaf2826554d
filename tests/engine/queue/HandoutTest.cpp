#include "HandoutFixture.h"
#include "engine/nzb/NzbCollectionBuilder.h"

using queuetest::addCollection;

namespace {

// The matches of a search as the worker queues them: a line whose number
// does not read counts as a match but is not queued.
void addXoverJobs(JobQueue<TXoverJob> &jobs, const QStringList &numbers) {
  int match = 0;
  for (const QString &n : numbers) {
    ++match;
    bool ok = false;
    const qint32 number = n.toInt(&ok);
    if (ok) {
      jobs.push({QStringLiteral("alt.test"), number, match});
    }
  }
}

QStringList range(int from, int to) {
  QStringList list;
  for (int i = from; i <= to; ++i) {
    list << QString::number(i);
  }
  return list;
}

} // namespace

using Handout = HandoutFixture;

TEST_F(Handout, XoverRangesOfConsecutiveNumbers) {
  struct Case {
    QStringList jobs;
    QStringList ranges;
  };
  const QList<Case> cases = {
      {{"10", "11", "12", "14"}, {"10-12", "14"}},
      {range(1, 150), {"1-100", "101-150"}},
      {{"0042"}, {"42"}},
      {{"0042", "43"}, {"42-43"}},
      {{"x1", "7", "8"}, {"7-8"}}, // a number that does not read is dropped
  };
  for (const Case &c : cases) {
    queues.XoverJobs.clear();
    addXoverJobs(queues.XoverJobs, c.jobs);
    queues.XPATMatchTotal = int(c.jobs.size());
    for (const QString &expected : c.ranges) {
      const QStringList task = hand();
      ASSERT_EQ(task.size(), 5) << c.jobs.join(',').toStdString();
      EXPECT_EQ(task[0], "XOVER");
      EXPECT_EQ(task[1], "alt.test");
      EXPECT_EQ(task[2], expected);
      EXPECT_EQ(task[4], QString::number(c.jobs.size()));
    }
    EXPECT_TRUE(queues.XoverJobs.isEmpty());
  }
}

TEST_F(Handout, SearchShowsFinishedAfterItsLastRange) {
  handout.XPATButtons = {false, true, true};
  addXoverJobs(queues.XoverJobs, {"5"});
  hand();
  EXPECT_TRUE(handout.XPATButtons.AbortEnabled);
  hand();
  EXPECT_FALSE(handout.XPATButtons.AbortEnabled);
  EXPECT_TRUE(handout.XPATButtons.SearchEnabled);
}

TEST_F(Handout, SpecialJobsBeforeSegments) {
  addCollection(model, "a", 1, 2);
  queues.SpecialJobs.push({"GetGroups", "", "", "", "", ""});
  EXPECT_EQ(hand(), QStringList({"GetGroups", "", "", "", "", ""}));
  EXPECT_EQ(hand().value(0), "MSGID");

  // An XPAT job while its search runs is handed out.
  handout.XPATButtons.SearchEnabled = false;
  queues.SpecialJobs.push({"XPAT", "alt.test", "*x*", "subject", "", ""});
  EXPECT_EQ(hand().value(0), "XPAT");
}

TEST_F(Handout, StaleOrUnknownSpecialJobDoesNotStopTheQueue) {
  addCollection(model, "a", 1, 3);
  queues.SpecialJobs.push({"XPAT", "alt.test", "*x*", "subject", "", ""}); // no search runs
  queues.SpecialJobs.push({"Bogus", "", "", "", "", ""});
  queues.SpecialJobs.push({"GetGroups", "", "", "", "", ""});
  EXPECT_EQ(hand().value(0), "GetGroups");
  EXPECT_EQ(hand().value(0), "MSGID");
  EXPECT_EQ(queues.SpecialJobs.count(), 1); // the XPAT job waits for its search
  EXPECT_EQ(queues.SpecialJobs.takeFirst()->Kind, "XPAT");
}

TEST_F(Handout, TaskFieldsAndQueueOrder) {
  QueueTreeNode *paused = addCollection(model, "paused", 1, 2);
  model.PauseResumeCollection(paused, false, true);
  QueueTreeNode *c = addCollection(model, "b", 2, 2, 500);
  model.PauseFile(c->child(0));
  QueueTreeNode *file = c->child(1);
  file->TempDir.clear();

  const QStringList task = hand();
  ASSERT_EQ(task.size(), 11);
  EXPECT_EQ(task, QStringList({"MSGID", QString::fromLatin1(file->MessageIds[0]), "500", file->Name,
                               "1", "2", c->DownloadDir, file->Id, file->Groups,
                               "/tmp/zendrik-parts", c->Id}));
  EXPECT_EQ(file->TempDir, "/tmp/zendrik-parts");
  EXPECT_EQ(file->State, FileRunning);
  EXPECT_EQ(file->RunningParts, 1);
  EXPECT_EQ(c->RunningParts, 1);
  EXPECT_EQ(handout.CollectionInProgress, (TCollectionInProgress{"b", c->Size, c->Remaining}));
  EXPECT_EQ(hand().value(4), "2");

  // Everything left is paused or being fetched: nothing, and the
  // collection in progress is cleared.
  EXPECT_TRUE(hand().isEmpty());
  EXPECT_EQ(handout.CollectionInProgress, TCollectionInProgress{});
  consistent();
}

TEST_F(Handout, HeaderOnlyFileGetsHeadTask) {
  QueueTreeNode *c = addCollection(model, "h", 1, 1);
  c->child(0)->HeadOnly = true;
  EXPECT_EQ(hand().value(0), "HEAD");
}

TEST_F(Handout, WaitingPartsAreServedWhateverTheByteEstimateSays) {
  addCollection(model, "a", 1, 2);
  model.QueueRemainingBytes = 0; // the estimate is for display only
  EXPECT_EQ(hand().value(4), "1");
  model.QueueRemainingBytes = -5;
  EXPECT_EQ(hand().value(4), "2");
  EXPECT_TRUE(hand().isEmpty());
}

// Segments the NZB gives as bytes="0" are counted as one byte each, while
// the file's size is the sum the NZB gives: the byte estimate runs out
// before the parts do.
TEST_F(Handout, ZeroByteSegmentsAreAllFetched) {
  TNzbDocument doc;
  TNzbFileEntry entry;
  entry.Subject = QStringLiteral("zero.bin (1/3)");
  entry.DateText = QStringLiteral("1700000000");
  entry.Group = QStringLiteral("alt.test");
  for (int n = 1; n <= 3; ++n) {
    entry.Segments.append({n, 0, QByteArray("z") + QByteArray::number(n) + "@test"});
  }
  doc.Files.append(entry);
  TImportJobValues job;
  job.Name = QStringLiteral("zero");
  job.DownloadDir = QStringLiteral("/downloads/zero/");
  TPreparedImport prepared = NzbCollectionBuilder::prepare(
      doc, job, TImportSettings::fromOptions(options), model.clock().now());
  const TImportOutcome imported =
      NzbCollectionBuilder::commit(model, prepared, TImportSettings::fromOptions(options), nullptr);
  ASSERT_TRUE(imported.Imported);
  model.PauseResumeCollection(imported.Collection, false, false); // paused for want of PAR2

  QStringList parts;
  for (int round = 0; round < 5; ++round) {
    const QStringList task = hand();
    if (task.isEmpty()) {
      break;
    }
    parts << task[4];
    post(task, "Done", "100");
    results.updatefinishlist();
  }
  EXPECT_EQ(parts, QStringList({"1", "2", "3"}));
  EXPECT_EQ(DecoderJobs.count(), 1); // the whole file goes to the decoder
  EXPECT_EQ(model.WaitingParts(), 0);
  EXPECT_TRUE(model.CheckIndex());
  // The queue-size panel ends at nothing left, never below.
  EXPECT_EQ(model.QueueRemainingBytes, 0);
  EXPECT_EQ(model.QueueRemainingBytes, model.RecomputeQueueRemainingBytes());
}

TEST_F(Handout, FailedPartWaitsLongerThanTheRetryDelay) {
  QueueTreeNode *c = addCollection(model, "r", 1, 1);
  QueueTreeNode *file = c->child(0);
  handout.setRetryDelay(5);
  const double failedAt = now;
  model.SetPartRetry(file, 0, 1, failedAt);
  file->RetryParts = 1;
  model.SetFileState(file, FileRetryWait);

  now += 5 * OneMinute;
  EXPECT_TRUE(hand().isEmpty());
  now += 0.01 * OneMinute;
  EXPECT_EQ(hand().value(4), "1");
  EXPECT_EQ(file->RetryParts, 0);
  EXPECT_EQ(file->RetryTimes[0], failedAt); // the time itself is kept
}
