/*
 * Checks that settings 0 to 6 map in rising order to the QThread priorities from idle to time
 * critical, and that the values tried on either side of that range fall back to normal priority.
 */
#include "foundation/ThreadPriority.h"

#include <gtest/gtest.h>

TEST(ThreadPriority, EverySettingAndOutOfRangeValues) {
  const struct {
    int setting;
    QThread::Priority priority;
  } cases[] = {
      {0, QThread::IdlePriority},
      {1, QThread::LowestPriority},
      {2, QThread::LowPriority},
      {3, QThread::NormalPriority},
      {4, QThread::HighPriority},
      {5, QThread::HighestPriority},
      {6, QThread::TimeCriticalPriority},
      // Never InheritPriority (7) or a value QThread does not know.
      {7, QThread::NormalPriority},
      {-1, QThread::NormalPriority},
      {1000, QThread::NormalPriority},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ThreadPriorityFor(c.setting), c.priority) << c.setting;
}
