/*
 * Tests a queue that holds each job as a fixed number of consecutive strings, first alone and then
 * through the program-wide lists, flags, locks and byte counter. The strings of a test job name
 * that job, so a group that was torn, mixed or shifted shows in its contents. The threaded tests
 * collect results per thread and compare them after the joins. The SharedState tests work on
 * globals that outlive a test, so each puts back, releases or drains what it changed.
 */
#include "foundation/JobList.h"

#include "foundation/SharedState.h"

#include <QElapsedTimer>
#include <QSet>

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// Numbers the strings of a group, so job("a", 3) gives a.0, a.1, a.2 and a misplaced string fails
// the comparison. A size other than the list's group size makes a malformed group for the refusal
// tests.
QStringList job(const QString &id, int size) {
  QStringList group;
  for (int i = 0; i < size; ++i) {
    group << id + QLatin1Char('.') + QString::number(i);
  }
  return group;
}

TEST(JobListTest, TakesWholeGroupsInQueueOrder) {
  std::mutex lock;
  TJobList list(3, lock);
  EXPECT_TRUE(list.isEmpty());
  EXPECT_FALSE(list.takeFirst().has_value());

  EXPECT_TRUE(list.append(job("a", 3)));
  EXPECT_TRUE(list.appendAll({job("b", 3), job("c", 3)}));
  EXPECT_FALSE(list.append(job("bad", 2))) << "a short group would shift every later job";
  // One malformed group refuses the whole batch: the well-formed d group must not stay behind,
  // which the count of 3 below confirms.
  EXPECT_FALSE(list.appendAll({job("d", 3), job("bad", 4)}));
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(list.stringCount(), 9);

  // Starts at -1 so that an unwritten value differs from an empty list. The remainder counts
  // strings, not jobs: 9 - 3 = 6.
  qsizetype remaining = -1;
  EXPECT_EQ(list.takeFirst(&remaining), job("a", 3));
  EXPECT_EQ(remaining, 6);
  const QList<QStringList> rest = list.takeAll();
  ASSERT_EQ(rest.size(), 2);
  EXPECT_EQ(rest[0], job("b", 3));
  EXPECT_EQ(rest[1], job("c", 3));
  EXPECT_TRUE(list.isEmpty());
}

TEST(JobListTest, CompoundOperationUnderTheLock) {
  std::mutex lock;
  TJobList list(2, lock);
  list.append({"GetGroups", ""});
  list.append({"XPAT", "1"});
  list.append({"XPAT", "2"});
  // Remove the first job of one kind, as the XPAT abort does.
  const bool removed = list.withLock([](std::deque<QString> &strings) {
    // Steps by the group size, so only the first string of a job is compared and i stays on a job
    // boundary.
    for (size_t i = 0; i < strings.size(); i += 2) {
      if (strings[i] == QLatin1String("XPAT")) {
        // Both strings must go, here indexes 2 and 3, or the later jobs would be read one string
        // off. The erase invalidates iterators and shifts indexes, so the loop ends with it.
        strings.erase(strings.begin() + qsizetype(i), strings.begin() + qsizetype(i) + 2);
        return true;
      }
    }
    return false;
  });
  EXPECT_TRUE(removed);
  EXPECT_EQ(list.takeAll(), (QList<QStringList>{{"GetGroups", ""}, {"XPAT", "2"}}));
}

// Many producers and consumers at once: every job arrives exactly once, whole,
// and the jobs of one producer arrive in the order it queued them.
TEST(JobListTest, ConcurrentProducersAndConsumersKeepJobsWhole) {
  std::mutex lock;
  TJobList list(4, lock);
  constexpr int producers = 8;
  constexpr int jobsEach = 2000;
  constexpr int consumers = 4;
  std::atomic<int> taken{0};
  // One vector per consumer, so the consumers can store groups without a lock of their own.
  std::vector<std::vector<QStringList>> received(consumers);

  std::vector<std::thread> threads;
  for (int p = 0; p < producers; ++p) {
    // p is copied because the loop changes it while the thread is running.
    threads.emplace_back([&list, p] {
      for (int j = 0; j < jobsEach; ++j) {
        const QString id = QString::number(p) + QLatin1Char(':') + QString::number(j);
        list.append({id, id, id, id});
      }
    });
  }
  for (int c = 0; c < consumers; ++c) {
    threads.emplace_back([&, c] {
      // An empty list does not mean the end, as producers may still be appending. Consumers stop
      // at the total of 8 * 2000 = 16000 groups.
      while (taken.load() < producers * jobsEach) {
        if (auto group = list.takeFirst()) {
          received[size_t(c)].push_back(*group);
          ++taken;
        } else {
          std::this_thread::yield();
        }
      }
    });
  }
  for (std::thread &t : threads) {
    t.join();
  }

  QSet<QString> seen;
  for (const auto &mine : received) {
    // Order can be checked only within one consumer: numbers of a producer rise there, with gaps
    // for the jobs that other consumers took.
    std::vector<int> lastOfProducer(producers, -1);
    for (const QStringList &group : mine) {
      ASSERT_EQ(group.size(), 4);
      ASSERT_EQ(group.count(group[0]), 4) << "strings of two jobs mixed";
      ASSERT_FALSE(seen.contains(group[0]));
      seen.insert(group[0]);
      const QStringList parts = group[0].split(QLatin1Char(':'));
      const int p = parts[0].toInt();
      const int j = parts[1].toInt();
      EXPECT_GT(j, lastOfProducer[size_t(p)]);
      lastOfProducer[size_t(p)] = j;
    }
  }
  EXPECT_EQ(seen.size(), producers * jobsEach);
  EXPECT_TRUE(list.isEmpty());
}

// A consumer waits on the list, not in a sleep loop: an append ends the
// wait at once, so does a stop request with wake(); otherwise it times out.
TEST(JobListTest, WaitEndsAtAnAppendOrAStop) {
  std::mutex lock;
  TJobList list(1, lock);
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(list.waitForJobs(30));
  EXPECT_GE(timer.elapsed(), 25);

  std::thread producer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    list.append({QStringLiteral("job")});
  });
  timer.restart();
  // The append comes after about 20 ms, so returning within 5 s shows that the wait was ended by
  // it and did not run to its 10 s limit.
  EXPECT_TRUE(list.waitForJobs(10000));
  EXPECT_LT(timer.elapsed(), 5000);
  producer.join();
  // Waiting takes no job, so the queued one must go or the next wait would find it.
  list.clear();

  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The flag is set before wake(), so that the woken thread finds it true.
    stop = true;
    list.wake();
  });
  timer.restart();
  // A stop and a timeout both return false; only the elapsed time tells them apart.
  EXPECT_FALSE(list.waitForJobs(10000, &stop));
  EXPECT_LT(timer.elapsed(), 5000);
  stopper.join();
}

TEST(SharedStateTest, ListsHaveTheirGroupSizesAndOwnLocks) {
  struct Case {
    TJobList &list;
    std::mutex &lock;
    int size;
  };
  const Case cases[] = {
      {SpecialJobs, SpecialJobLock, 6},   {XoverJobs, XoverJobLock, 3},
      {XoverResults, XoverResultLock, 2}, {GroupListLines, GroupListLock, 1},
      {FinishList, FinishLock, 7},
  };
  // Collects addresses: two lists sharing one mutex would leave fewer than 5 entries.
  QSet<const std::mutex *> locks;
  for (const Case &c : cases) {
    EXPECT_EQ(c.list.groupSize(), c.size);
    EXPECT_EQ(&c.list.lock(), &c.lock);
    EXPECT_TRUE(c.list.isEmpty());
    locks.insert(&c.lock);
  }
  EXPECT_EQ(locks.size(), 5);

  // Holding one list's lock does not block another list.
  std::lock_guard hold(FinishLock);
  // If both lists used one mutex, this append would block and the join would hang.
  std::thread other([] { EXPECT_TRUE(SpecialJobs.append(job("x", 6))); });
  other.join();
  EXPECT_EQ(SpecialJobs.takeAll().size(), 1);
}

TEST(SharedStateTest, DoneFlagsStartFalseAndAreTestedInOrder) {
  for (bool *flag : {&ConnectionsStopped, &DecoderThreadDone, &ImportThreadDone, &Par2ThreadDone}) {
    EXPECT_FALSE(threadFlag(*flag));
  }
  EXPECT_FALSE(allThreadsDone());
  std::vector<std::thread> threads;
  for (bool *flag : {&ConnectionsStopped, &DecoderThreadDone, &ImportThreadDone}) {
    threads.emplace_back([flag] { setThreadFlag(*flag, true); });
  }
  for (std::thread &t : threads) {
    t.join();
  }
  EXPECT_FALSE(allThreadsDone());
  setThreadFlag(Par2ThreadDone, true);
  EXPECT_TRUE(allThreadsDone());
  setThreadFlag(ConnectionsStopped, false);
  EXPECT_FALSE(allThreadsDone());
  // The flags are globals, so they go back to false for whatever test runs next.
  for (bool *flag : {&ConnectionsStopped, &DecoderThreadDone, &ImportThreadDone, &Par2ThreadDone}) {
    setThreadFlag(*flag, false);
  }
}

TEST(SharedStateTest, ConnectionLocksAreSeparateAndReentrant) {
  ASSERT_EQ(ConnectionLocks.size(), 200u);
  std::lock_guard first(ConnectionLocks[0]);
  std::lock_guard again(ConnectionLocks[0]); // a routine holding it calls another
  // Needs a second thread: the owner of a reentrant lock can take it again, so try_lock here would
  // prove nothing.
  std::thread other([] {
    EXPECT_FALSE(ConnectionLocks[0].try_lock());
    for (size_t i = 1; i < ConnectionLocks.size(); ++i) {
      ASSERT_TRUE(ConnectionLocks[i].try_lock()) << i;
      ConnectionLocks[i].unlock();
    }
  });
  other.join();
}

TEST(SharedStateTest, ReceivedBytesAddUpAndTickTakesThem) {
  // Discards bytes counted by earlier tests.
  takeBytesSinceTick();
  std::vector<std::thread> workers;
  for (int w = 0; w < 8; ++w) {
    workers.emplace_back([] {
      for (int i = 0; i < 1000; ++i) {
        addReceivedBytes(1'000'000);
      }
    });
  }
  for (std::thread &t : workers) {
    t.join();
  }
  // 8 threads * 1000 calls * 1,000,000 bytes is beyond a 32-bit int, whose maximum is
  // 2,147,483,647.
  EXPECT_EQ(takeBytesSinceTick(), 8'000'000'000LL) << "more than 2 GB in one second still counts";
  EXPECT_EQ(takeBytesSinceTick(), 0);
}

} // namespace
