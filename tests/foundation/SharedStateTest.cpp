/*
 * Checks that a connection lock is recursive for its holder and that holding one leaves the rest
 * free.
 */
#include "foundation/SharedState.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(SharedStateTest, ConnectionLocksAreSeparateAndReentrant) {
  ASSERT_EQ(ConnectionLocks.size(), 200u);
  std::lock_guard first(ConnectionLocks[0]);
  std::lock_guard again(ConnectionLocks[0]); // a routine holding it calls another
  // Needs a second thread, as try_lock would succeed for the holder.
  std::thread other([] {
    EXPECT_FALSE(ConnectionLocks[0].try_lock());
    for (size_t i = 1; i < ConnectionLocks.size(); ++i) {
      ASSERT_TRUE(ConnectionLocks[i].try_lock()) << i;
      ConnectionLocks[i].unlock();
    }
  });
  other.join();
}

} // namespace
