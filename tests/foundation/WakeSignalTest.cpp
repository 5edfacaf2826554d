#include "foundation/WakeSignal.h"

#include "foundation/JobQueue.h"
#include "support/TestWaits.h"

#include <future>
#include <gtest/gtest.h>
#include <random>
#include <thread>

using namespace std::chrono_literals;

namespace {

TEST(WakeSignalTest, ResumeBeforeSuspendIsRemembered) {
  WakeSignal signal;
  signal.resume();
  EXPECT_TRUE(signal.suspend()); // returns at once
  EXPECT_FALSE(signal.terminated());
}

TEST(WakeSignalTest, TerminateWakesASuspendedThreadAndStays) {
  WakeSignal signal;
  auto sleeper = std::async(std::launch::async, [&signal] { return signal.suspend(); });
  std::this_thread::sleep_for(5ms);
  signal.terminate();
  ASSERT_EQ(sleeper.wait_for(testWait(10s)), std::future_status::ready);
  EXPECT_FALSE(sleeper.get());
  EXPECT_FALSE(signal.suspend());
  EXPECT_TRUE(signal.terminated());
}

// The worker hand-over: producers append a job and resume, the consumer takes
// jobs until the list is empty and then suspends. A lost wake-up leaves a job
// behind with the consumer asleep, which the time-out below catches.
TEST(WakeSignalTest, HandOverNeverLosesAWakeUp) {
  JobQueue<int> jobs;
  WakeSignal signal;
  constexpr int producers = 4;
  constexpr int jobsEach = 20000;
  std::atomic<int> done{0};

  std::thread consumer([&] {
    while (true) {
      while (jobs.takeFirst()) {
        ++done;
      }
      if (done.load() == producers * jobsEach || !signal.suspend()) {
        return;
      }
    }
  });
  std::vector<std::thread> threads;
  for (int p = 0; p < producers; ++p) {
    threads.emplace_back([&, p] {
      std::mt19937 rng(p);
      for (int j = 0; j < jobsEach; ++j) {
        jobs.push(j);
        signal.resume();
        if (rng() % 64 == 0) {
          std::this_thread::sleep_for(std::chrono::microseconds(rng() % 50));
        }
      }
    });
  }
  for (std::thread &t : threads) {
    t.join();
  }
  const auto deadline = std::chrono::steady_clock::now() + testWait(20s);
  while (done.load() < producers * jobsEach && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  const int handled = done.load();
  signal.terminate();
  consumer.join();
  EXPECT_EQ(handled, producers * jobsEach);
}

// Strict ping-pong: each side waits for the other on every round, so a single
// lost wake-up stops the exchange.
TEST(WakeSignalTest, PingPongRoundsAllComplete) {
  WakeSignal ping;
  WakeSignal pong;
  constexpr int rounds = 20000;
  std::atomic<int> count{0};
  std::thread partner([&] {
    while (ping.suspend()) {
      ++count;
      pong.resume();
    }
  });
  auto driver = std::async(std::launch::async, [&] {
    for (int i = 0; i < rounds; ++i) {
      ping.resume();
      pong.suspend();
    }
  });
  const bool finished = driver.wait_for(testWait(20s)) == std::future_status::ready;
  ping.terminate();
  pong.terminate();
  partner.join();
  driver.wait();
  EXPECT_TRUE(finished);
  EXPECT_EQ(count.load(), rounds);
}

} // namespace
