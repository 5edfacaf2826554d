#include "foundation/JobQueue.h"

#include "support/TestWaits.h"

#include <QElapsedTimer>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Job {
  int producer = 0;
  int number = 0;
  qint64 size = 0;
};

TEST(JobQueueTest, JobsLeaveInQueueOrderAndCompoundOperationsRunUnderTheLock) {
  JobQueue<Job> queue;
  EXPECT_TRUE(queue.isEmpty());
  EXPECT_FALSE(queue.takeFirst().has_value());
  queue.push({0, 1, 10});
  queue.pushAll({{0, 2, 20}, {1, 3, 30}, {0, 4, 40}});
  EXPECT_EQ(queue.count(), 4);
  EXPECT_EQ(queue.takeFirst()->number, 1);

  // Drop the jobs of one producer, as a deleted collection drops its jobs.
  const int dropped = queue.withLock([](std::deque<Job> &jobs) {
    return int(std::erase_if(jobs, [](const Job &job) { return job.producer == 0; }));
  });
  EXPECT_EQ(dropped, 2);
  const std::deque<Job> rest = queue.takeAll();
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].size, 30);
  EXPECT_TRUE(queue.isEmpty());

  // Move-only jobs travel too.
  JobQueue<std::unique_ptr<Job>> owned;
  owned.push(std::make_unique<Job>(Job{2, 5, 50}));
  EXPECT_EQ((*owned.takeFirst())->number, 5);
}

// Many producers and consumers at once: every job arrives exactly once, and
// the jobs of one producer in the order it queued them.
TEST(JobQueueTest, ConcurrentProducersAndConsumersSeeEveryJobOnceInOrder) {
  JobQueue<Job> queue;
  constexpr int producers = 8;
  constexpr int jobsEach = 2000;
  constexpr int consumers = 4;
  std::atomic<int> taken{0};
  std::vector<std::vector<Job>> received(consumers);
  std::vector<std::thread> threads;
  for (int p = 0; p < producers; ++p) {
    threads.emplace_back([&queue, p] {
      for (int j = 0; j < jobsEach; j += 2) {
        if (j % 4 == 0) {
          queue.pushAll({{p, j, j}, {p, j + 1, j + 1}});
        } else {
          queue.push({p, j, j});
          queue.push({p, j + 1, j + 1});
        }
      }
    });
  }
  for (int c = 0; c < consumers; ++c) {
    threads.emplace_back([&, c] {
      while (taken.load() < producers * jobsEach) {
        if (auto job = queue.takeFirst()) {
          received[size_t(c)].push_back(*job);
          ++taken;
        } else {
          queue.waitForJobs(1ms);
        }
      }
    });
  }
  for (std::thread &t : threads) {
    t.join();
  }
  QSet<qint64> seen;
  for (const auto &mine : received) {
    std::vector<int> last(producers, -1);
    for (const Job &job : mine) {
      EXPECT_EQ(job.size, job.number);
      EXPECT_FALSE(seen.contains(qint64(job.producer) * jobsEach + job.number));
      seen.insert(qint64(job.producer) * jobsEach + job.number);
      EXPECT_GT(job.number, last[size_t(job.producer)]);
      last[size_t(job.producer)] = job.number;
    }
  }
  EXPECT_EQ(seen.size(), producers * jobsEach);
}

// A consumer waits on the queue, not in a sleep loop: a push ends the wait at
// once, so does a stop request with wake(); otherwise it times out.
TEST(JobQueueTest, WaitEndsAtAPushOrAStop) {
  JobQueue<Job> queue;
  QElapsedTimer timer;
  timer.start();
  EXPECT_FALSE(queue.waitForJobs(30ms));
  EXPECT_GE(timer.elapsed(), 25);

  std::thread producer([&] {
    std::this_thread::sleep_for(20ms);
    queue.push({});
  });
  timer.restart();
  EXPECT_TRUE(queue.waitForJobs(testWait(10s)));
  EXPECT_LT(timer.elapsed(), testWaitMs(5000));
  producer.join();
  queue.clear();

  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(20ms);
    stop = true;
    queue.wake();
  });
  timer.restart();
  EXPECT_FALSE(queue.waitForJobs(testWait(10s), &stop));
  EXPECT_LT(timer.elapsed(), testWaitMs(5000));
  stopper.join();
}

} // namespace
