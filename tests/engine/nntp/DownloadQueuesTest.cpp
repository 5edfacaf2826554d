/*
 * Eight threads add to one shared byte counter at once; once they are joined, a single take must
 * return the whole sum and leave zero for the next one.
 */
#include "engine/nntp/DownloadQueues.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

TEST(DownloadQueuesTest, ReceivedBytesAddUpAndTheTickTakesThem) {
  DownloadQueues queues;
  std::vector<std::thread> workers;
  for (int w = 0; w < 8; ++w) {
    workers.emplace_back([&queues] {
      for (int i = 0; i < 1000; ++i) {
        queues.BytesSinceTick.add(1'000'000);
      }
    });
  }
  for (std::thread &t : workers) {
    t.join();
  }
  EXPECT_EQ(queues.BytesSinceTick.take(), 8'000'000'000LL)
      << "more than 2 GB in one second still counts";
  EXPECT_EQ(queues.BytesSinceTick.take(), 0);
}

} // namespace
