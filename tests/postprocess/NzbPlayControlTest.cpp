#include "postprocess/NzbPlayControl.h"

#include "PostProcessTestSupport.h"
#include "engine/QueueTestSupport.h"
#include "foundation/JobQueue.h"
#include "support/RarFixtures.h"
#include "support/TestWaits.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

TEST(NzbPlayControl, FirstVolumeOfEachNamingScheme) {
  QTemporaryDir dir;
  ASSERT_TRUE(writeFileBytes(dir.filePath("show.part01.rar"), "x"));
  ASSERT_TRUE(writeFileBytes(dir.filePath("Film.rar"), "Rar!\x1a\x07\x00"));
  ASSERT_TRUE(writeFileBytes(dir.filePath("clip.001"), "not a rar"));
  struct Case {
    const char *subject;
    const char *expected; // empty: nothing starts
  };
  const Case cases[] = {
      {"[1/9] - \"show.part03.rar\" yEnc", "show.part01.rar"},
      {"\"film.r05\" yEnc", "Film.rar"},
      {"clip.003", ""},        // exists, but is no RAR file
      {"other.part1.rar", ""}, // not downloaded yet
      {"readme.nfo", ""},
  };
  for (const Case &c : cases) {
    QueueModel queue;
    QueueTreeNode *coll = queuetest::addCollection(queue, "C", 0, 1);
    coll->DownloadDir = dir.path() + '/';
    queue.AppendFile(coll, queuetest::makeFile(c.subject, 1));
    const QString first = NzbPlayControl::FirstPlayVolume(coll);
    EXPECT_EQ(first, *c.expected ? dir.filePath(c.expected) : QString()) << c.subject;
  }
}

TEST(NzbPlayControl, PlayCommandMarksOneCollectionAndStartsTheThread) {
  QTemporaryDir dir;
  RarFixtureOptions o;
  o.naming = RarFixtureOptions::Naming::PartN;
  o.volumeDataSize = 3000;
  const QStringList volumes =
      RarWriter::write(dir.filePath("movie"), {{"movie.mkv", QByteArray(7000, 'v')}}, o);
  ASSERT_EQ(volumes.size(), 3) << volumes.join(" ").toStdString();

  JobQueue<PlayQueueEntry> playQueue;
  QueueModel queue;
  QueueTreeNode *a = queuetest::addCollection(queue, "A", 0, 1);
  a->DownloadDir = dir.path() + '/';
  for (const char *name : {"movie.part3.rar", "movie.part1.rar", "movie.nfo", "movie.part2.rar"}) {
    queue.AppendFile(a, queuetest::makeFile(name, 1));
  }
  QueueTreeNode *b = queuetest::addCollection(queue, "B", 1, 1);
  std::atomic<int> players{0};
  NzbPlayControl control(
      queue, playQueue, [] { return PlaySettings{}; },
      [&](const QString &, const QString &, QString *) {
        ++players;
        return true;
      });
  control.dq_playbuttonClick(a);
  EXPECT_TRUE(a->NZBPlay);
  EXPECT_TRUE(queue.NZBPlayActive);
  EXPECT_TRUE(a->PlayStarted);
  ASSERT_NE(control.PlayThread(), nullptr);
  QStringList order;
  for (int i = 0; i < a->childCount(); ++i) {
    order << a->child(i)->Name;
  }
  EXPECT_EQ(order,
            QStringList({"movie.part1.rar", "movie.part2.rar", "movie.part3.rar", "movie.nfo"}));
  const QDeadlineTimer deadline(testWaitMs(15000));
  while (!(control.PlayThread()->idle() && QFileInfo(dir.filePath("movie.mkv")).size() == 7000) &&
         !deadline.hasExpired()) {
    QThread::msleep(10);
  }
  EXPECT_EQ(fileBytesOrMissing(dir.filePath("movie.mkv")), QByteArray(7000, 'v'));
  EXPECT_EQ(players, 1);

  control.dq_playbuttonClick(b); // another collection plays: nothing happens
  EXPECT_FALSE(b->NZBPlay);
  control.dq_playbuttonClick(a); // again: unmarked, thread stopped
  EXPECT_FALSE(a->NZBPlay);
  EXPECT_FALSE(queue.NZBPlayActive);
  EXPECT_EQ(control.PlayThread(), nullptr);
}

TEST(NzbPlayControl, ProgramExitEndsAThreadWaitingForAVolume) {
  QTemporaryDir dir;
  const QStringList volumes = RarWriter::write(
      dir.filePath("movie"), {{"movie.mkv", QByteArray(7000, 'v')}},
      RarSetOptions(RarFixtureOptions::Format::Rar4, RarFixtureOptions::Naming::PartN, 3000));
  ASSERT_EQ(volumes.size(), 3);
  ASSERT_TRUE(QFile::remove(volumes[1])); // still downloading: the thread waits for it
  JobQueue<PlayQueueEntry> playQueue;
  QueueModel queue;
  QueueTreeNode *a = queuetest::addCollection(queue, "A", 0, 1);
  a->DownloadDir = dir.path() + '/';
  for (const QString &v : volumes) {
    queue.AppendFile(a, queuetest::makeFile(QFileInfo(v).fileName(), 1));
  }
  QElapsedTimer timer;
  timer.start();
  {
    auto control = std::make_unique<NzbPlayControl>(
        queue, playQueue, [] { return PlaySettings{}; },
        [](const QString &, const QString &, QString *) { return true; });
    control->dq_playbuttonClick(a);
    ASSERT_NE(control->PlayThread(), nullptr);
    const QDeadlineTimer deadline(testWaitMs(10000));
    while (!control->PlayThread()->playerStarted() && !deadline.hasExpired()) {
      QThread::msleep(10);
    }
    // Playing from the first volume, waiting for movie.part2.rar.
    ASSERT_TRUE(control->PlayThread()->playerStarted());
    QThread::msleep(100);
    EXPECT_FALSE(control->PlayThread()->idle());
  } // the program ends: the control stops the thread and joins it
  EXPECT_LT(timer.elapsed(), testWaitMs(10000));
}

// Stopping the play thread (the play command again, a deleted collection, a
// new first volume) never waits for it on the main thread: a thread busy
// starting the player is told to end and let go; the end of the program
// waits for it with the event loop going on.
TEST(NzbPlayControl, StoppingNeverWaitsForTheThreadOnTheMainThread) {
  QTemporaryDir dir;
  const QStringList volumes = RarWriter::write(
      dir.filePath("movie"), {{"movie.mkv", QByteArray(7000, 'v')}},
      RarSetOptions(RarFixtureOptions::Format::Rar4, RarFixtureOptions::Naming::PartN, 3000));
  ASSERT_EQ(volumes.size(), 3);
  JobQueue<PlayQueueEntry> playQueue;
  QueueModel queue;
  QueueTreeNode *a = queuetest::addCollection(queue, "A", 0, 1);
  a->DownloadDir = dir.path() + '/';
  for (const QString &v : volumes) {
    queue.AppendFile(a, queuetest::makeFile(QFileInfo(v).fileName(), 1));
  }
  std::atomic<bool> starting{false};
  std::atomic<bool> release{false};
  QElapsedTimer stopped;
  {
    NzbPlayControl control(
        queue, playQueue, [] { return PlaySettings{}; },
        [&](const QString &, const QString &, QString *) {
          starting = true;
          // A player that takes long to start.
          const QDeadlineTimer bound(3000);
          while (!release && !bound.hasExpired()) {
            QThread::msleep(5);
          }
          return true;
        });
    control.dq_playbuttonClick(a);
    ASSERT_NE(control.PlayThread(), nullptr);
    const QDeadlineTimer deadline(testWaitMs(10000));
    while (!starting && !deadline.hasExpired()) {
      QThread::msleep(5);
    }
    ASSERT_TRUE(starting);
    QElapsedTimer timer;
    timer.start();
    control.dq_playbuttonClick(a); // unmarked: the busy thread is stopped
    EXPECT_LT(timer.elapsed(), testWaitMs(500));
    EXPECT_FALSE(a->NZBPlay);
    EXPECT_EQ(control.PlayThread(), nullptr);
    release = true;
    stopped.start();
  } // the program ends: the thread that was let go has ended by now
  EXPECT_LT(stopped.elapsed(), testWaitMs(3000));
}

} // namespace
