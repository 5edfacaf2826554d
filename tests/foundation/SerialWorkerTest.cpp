/*
 * Checks that jobs posted to a worker run one after another, in order, on a thread that is not the
 * caller's. waitUntilIdle and the destructor both let the queued jobs finish.
 */
#include "foundation/SerialWorker.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

TEST(SerialWorker, RunsJobsInOrderOnItsOwnThreadAndWaitsForThem) {
  SerialWorker worker;
  std::vector<int> order; // touched only by the worker until the wait
  std::atomic<bool> onCaller = false;
  const std::thread::id caller = std::this_thread::get_id();
  for (int i = 0; i < 1000; ++i) {
    worker.post([&, i] {
      onCaller = onCaller || std::this_thread::get_id() == caller;
      order.push_back(i);
    });
  }
  // Only after this wait may the test read order, which has no lock.
  worker.waitUntilIdle();
  ASSERT_EQ(order.size(), 1000u);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(order[i], i);
  }
  EXPECT_FALSE(onCaller);
  worker.waitUntilIdle(); // with nothing queued it returns at once
}

TEST(SerialWorker, JobsStillQueuedRunBeforeItGoes) {
  std::atomic<int> ran = 0;
  {
    SerialWorker worker;
    // This sleep holds the worker back so that the 50 jobs are very likely still queued when the
    // scope ends.
    worker.post([&] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    for (int i = 0; i < 50; ++i) {
      worker.post([&] { ++ran; });
    }
  }
  EXPECT_EQ(ran, 50);
}
