/*
 * Checks which part of which file QueueModel picks for the next fetch. The tests build small
 * queues, then call FindNextWaitingSegment, which names a file and a part, and StartSegment, which
 * marks that part as running; handOut joins the two. Between calls the queue is paused, moved,
 * split or shortened, and the next pick shows whether the model followed. A search alone does not
 * take the part: until StartSegment it still counts as waiting. The time is passed in as a number,
 * so retry delays are tested without any real wait.
 */
#include "QueueTestSupport.h"
#include "engine/queue/QueueModel.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace queuetest;

namespace {
// Times are day counts, so a minute is 1/1440, while the delay given to the search is in minutes.
constexpr double Now = 46000.0;
constexpr double Minute = 1.0 / 1440.0;

// Hands out one segment the way the task hand-out does; returns it.
QueueSegment handOut(QueueModel &model, double now = Now, double delay = 5) {
  const QueueSegment s = model.FindNextWaitingSegment(now, delay);
  if (s) {
    model.StartSegment(s, QStringLiteral("/tmp/parts"));
  }
  return s;
}
} // namespace

TEST(QueueHandOut, ServesInQueueOrderSkippingPausedWork) {
  QueueModel model;
  QueueTreeNode *paused =
      addCollection(model, QStringLiteral("paused"), 1, 2, 10, CollectionPaused);
  QueueTreeNode *a = addCollection(model, QStringLiteral("a"), 3, 2);
  model.PauseFile(a->child(0));
  QueueTreeNode *b = addCollection(model, QStringLiteral("b"), 1, 1);

  QList<std::pair<QueueTreeNode *, int>> order;
  // The loop ends when the search returns an empty segment, which converts to false.
  while (const QueueSegment s = handOut(model)) {
    order.append({s.File, s.Part});
  }
  // The paused collection stands first and a's first file is paused, so both are passed over;
  // within a file the parts go out in ascending order.
  const QList<std::pair<QueueTreeNode *, int>> expected = {
      {a->child(1), 0}, {a->child(1), 1}, {a->child(2), 0}, {a->child(2), 1}, {b->child(0), 0}};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(a->child(1)->State, FileRunning);
  EXPECT_EQ(a->child(1)->RunningParts, 2);
  EXPECT_EQ(a->RunningParts, 4);
  EXPECT_EQ(a->child(1)->TempDir, QStringLiteral("/tmp/parts"));
  // One character for each part: handing out both parts turned "11" into "22", while the paused
  // file below still has "11".
  EXPECT_EQ(a->child(1)->PartStates, QByteArray("22"));
  EXPECT_EQ(paused->child(0)->PartStates, QByteArray("11"));
  EXPECT_TRUE(model.CheckIndex());

  // A resumed collection is served again, from its first waiting part.
  model.PauseResumeCollection(paused, false, false);
  EXPECT_EQ(model.FindNextWaitingSegment(Now, 5).File, paused->child(0));
  // A part put back to waiting (a "Retry" result) is found again.
  model.SetPartState(a->child(1), 1, PartWaiting);
  // Paused again because it stands before a in the queue and its waiting part would be found
  // first.
  model.PauseResumeCollection(paused, false, true);
  const QueueSegment again = model.FindNextWaitingSegment(Now, 5);
  EXPECT_EQ(again.File, a->child(1));
  EXPECT_EQ(again.Part, 1);
}

TEST(QueueHandOut, RetriedPartsWaitForTheirDelay) {
  QueueModel model;
  QueueTreeNode *c = addCollection(model, QStringLiteral("r"), 2, 2);
  QueueTreeNode *f = c->child(0);
  // Part 0 failed five minutes ago and waits for its retry.
  handOut(model);
  // The failure is put together by hand: the part goes back to waiting with a retry time, leaves
  // both running counts and joins RetryParts.
  model.SetPartRetry(f, 0, 1, Now - 5 * Minute);
  model.SetPartState(f, 0, PartWaiting);
  --f->RunningParts;
  --c->RunningParts;
  ++f->RetryParts;
  const QueueSegment s = model.FindNextWaitingSegment(Now, 5);
  EXPECT_EQ(s.File, f);
  EXPECT_EQ(s.Part, 1); // exactly 5 minutes: not yet due
  // Now 5.01 minutes have passed, more than the delay of 5, so part 0 is due and comes before part
  // 1, which was found above but not started.
  const QueueSegment late = model.FindNextWaitingSegment(Now + 0.01 * Minute, 5);
  EXPECT_EQ(late.File, f);
  EXPECT_EQ(late.Part, 0);
  model.StartSegment(late, QString());
  EXPECT_EQ(f->RetryParts, 0);

  // A running file whose only waiting part is not due falls back to state 4.
  QueueModel m2;
  QueueTreeNode *c2 = addCollection(m2, QStringLiteral("s"), 2, 1);
  QueueTreeNode *g = c2->child(0);
  handOut(m2);
  m2.SetPartRetry(g, 0, 1, Now);
  m2.SetPartState(g, 0, PartWaiting);
  g->RunningParts = 0;
  c2->RunningParts = 0;
  g->RetryParts = 1;
  // The file g comes first, but its part failed at Now and is 0 minutes old, so the search goes on
  // to the next file.
  EXPECT_EQ(m2.FindNextWaitingSegment(Now, 5).File, c2->child(1));
  EXPECT_EQ(g->State, FileRetryWait);
  // Resuming after a pause makes the part due at once.
  m2.PauseFile(g);
  m2.ResumeFile(g);
  EXPECT_EQ(g->State, FileRetryWait);
  // With the time cleared to 0 the part counts as 46000 days old, far beyond the 5 minutes, while
  // RetryParts is still 1 and gives the retry state.
  EXPECT_EQ(g->RetryTimes[0], 0.0);
  EXPECT_EQ(m2.FindNextWaitingSegment(Now, 5).File, g);
  EXPECT_TRUE(m2.CheckIndex());
}

TEST(QueueHandOut, CountsWaitingPartsOfActiveWork) {
  QueueModel model;
  QueueTreeNode *a = addCollection(model, QStringLiteral("z"), 2, 2);
  QueueTreeNode *b = addCollection(model, QStringLiteral("y"), 1, 3);
  // 2 files of 2 parts and 1 file of 3 parts: 4 + 3 = 7.
  EXPECT_EQ(model.WaitingParts(), 7);
  model.QueueRemainingBytes = 0; // the byte estimate does not gate the hand-out
  EXPECT_TRUE(model.FindNextWaitingSegment(Now, 5));
  handOut(model);
  EXPECT_EQ(model.WaitingParts(), 6);
  model.PauseFile(a->child(1));
  // Pausing the file takes its 2 parts from the 6; pausing b then takes 3 and leaves 1, and
  // resuming both brings back 6.
  EXPECT_EQ(model.WaitingParts(), 4);
  model.PauseResumeCollection(b, false, true);
  EXPECT_EQ(model.WaitingParts(), 1);
  model.PauseResumeCollection(b, false, false);
  model.ResumeFile(a->child(1));
  EXPECT_EQ(model.WaitingParts(), 6);
  model.DeleteCollection(b);
  // What is left is one part of a's first file and the two of its second, which the three
  // hand-outs below use up.
  EXPECT_EQ(model.WaitingParts(), 3);
  EXPECT_TRUE(model.CheckIndex());
  for (int i = 0; i < 3; ++i) {
    handOut(model);
  }
  EXPECT_EQ(model.WaitingParts(), 0);
  EXPECT_FALSE(model.FindNextWaitingSegment(Now, 5)); // all parts being fetched
  EXPECT_TRUE(model.CheckIndex());
}

TEST(QueueHandOut, AFileDeletedWhileItsPartsAreFetchedLeavesNothingRunning) {
  QueueModel model;
  QueueTreeNode *c = addCollection(model, QStringLiteral("d"), 2, 2);
  handOut(model);
  handOut(model);
  ASSERT_EQ(c->RunningParts, 2);
  // The 2 running parts leave the collection's count together with the file they belong to.
  model.DeleteFileNode(c->child(0)); // skipped as already there, say
  EXPECT_EQ(c->RunningParts, 0);
  for (int i = 0; i < 2; ++i) {
    handOut(model);
  }
  EXPECT_EQ(c->RunningParts, 2);
  // Parts being fetched still count as left, even when none is waiting.
  EXPECT_TRUE(model.HasPartsLeft());
  // The last file takes its collection along, so c is not read after this call.
  model.DeleteFileNode(c->child(0));
  EXPECT_FALSE(model.HasPartsLeft());
}

TEST(QueueHandOut, MovesAndSplitsKeepTheOrder) {
  QueueModel model;
  QueueTreeNode *a = addCollection(model, QStringLiteral("a"), 2, 1);
  QueueTreeNode *b = addCollection(model, QStringLiteral("b"), 2, 1);
  EXPECT_EQ(model.FindNextWaitingSegment(Now, 5).File, a->child(0));
  model.MoveToTop({b});
  EXPECT_EQ(model.FindNextWaitingSegment(Now, 5).File, b->child(0));
  // A file moves within its own collection: b stays on top and its second file now comes first.
  model.MoveToBottom({b->child(0)});
  EXPECT_EQ(model.FindNextWaitingSegment(Now, 5).File->Name, QStringLiteral("b file1"));
  // The split file sits in a new collection, and moving that one to the top brings its file to the
  // front of the whole queue.
  QueueTreeNode *split = model.SplitFiles({a->child(1)});
  model.MoveToTop({split});
  EXPECT_EQ(model.FindNextWaitingSegment(Now, 5).File->Name, QStringLiteral("a file1"));
  EXPECT_TRUE(model.CheckIndex());
}

TEST(QueueHandOut, ResultsFindTheirFileById) {
  QueueModel model;
  QueueTreeNode *c = addCollection(model, QStringLiteral("ids"), 3, 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(model.FindFileById(c->child(i)->Id), c->child(i));
  }
  // The id is copied because the node that holds it goes away in the next call.
  const QString gone = c->child(1)->Id;
  model.DeleteFileById(gone);
  EXPECT_EQ(model.FindFileById(gone), nullptr);
  EXPECT_EQ(model.FindNodeById(c->Id), c);
  model.DeleteFileById(QStringLiteral("no such id")); // nothing happens
  EXPECT_EQ(c->childCount(), 2);
}

// A file whose assembly is behind its download lets the next files take the
// connections, up to the look-ahead; with every candidate behind, or none
// beyond it, the queue order holds.
TEST(QueueHandOut, AFileBehindItsAssemblyLetsTheNextFilesGoFirst) {
  struct Case {
    const char *name;
    QSet<int> behind; // files of the collection, by index
    int lookAhead;
    int expectedFile;
  };
  // The look-ahead counts the files after the first candidate. With 2, files 0, 1 and 2 are looked
  // at, so {0, 1} behind gives file 2; with 1, only files 0 and 1 are, both are behind, and the
  // pick falls back to file 0. File 3 is not reached in these cases, even when 0 to 2 are all
  // behind.
  const Case cases[] = {{"none behind: queue order", {}, 2, 0},
                        {"first behind: the second", {0}, 2, 1},
                        {"first two behind: the third", {0, 1}, 2, 2},
                        {"all within the look-ahead behind: the first", {0, 1, 2}, 2, 0},
                        {"look-ahead 1, two behind: the first", {0, 1}, 1, 0},
                        {"a later file behind changes nothing", {2}, 2, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QueueModel model;
    QueueTreeNode *coll = addCollection(model, QStringLiteral("lag"), 4, 2);
    model.setAssemblyLag([&](const QueueTreeNode *file) { return c.behind.contains(file->row()); },
                         c.lookAhead);
    const QueueSegment s = model.FindNextWaitingSegment(Now, 5);
    ASSERT_TRUE(s);
    EXPECT_EQ(s.File, coll->child(c.expectedFile));
    EXPECT_EQ(s.Part, 0);
  }
}
