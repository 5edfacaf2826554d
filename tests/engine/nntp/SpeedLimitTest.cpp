#include "SchedulerFakes.h"
#include "foundation/Options.h"

#include <gtest/gtest.h>

namespace {

class SpeedLimit : public ::testing::Test {
protected:
  SpeedLimit() : control(factory, servers) {
    options.MaxSpeed = 1000;
    control.setSettingsSource([this] { return TConnectionControlSettings::fromOptions(options); });
  }
  TOptions options;
  TMultiservers servers{{fakeServer("one", "4")}};
  FakeWorkerFactory factory;
  ConnectionControl control;
};

} // namespace

TEST_F(SpeedLimit, SharedAmongEnabledWorkers) {
  control.setConnected(true);
  control.ChooseSpeedLevel(3);
  EXPECT_EQ(control.GlobalSpeedLimit, 300'000);
  EXPECT_EQ(control.SpeedLimitText, "300 KB/s");
  EXPECT_EQ(control.ChosenSpeedLevel, 3);
  control.ShareSpeedLimit();
  for (int s = 1; s <= 4; ++s) {
    EXPECT_EQ(fake(control, s)->shares.last(), 75'000);
  }
  // Nothing is posted again while the limit stays the same.
  control.ShareSpeedLimit();
  EXPECT_EQ(fake(control, 1)->shares.size(), 2);

  control.SetRowsDisabled({0}, true);
  EXPECT_EQ(control.rows()[0].RowDisabled, 1);
  EXPECT_EQ(fake(control, 1)->shares.last(), 75'000); // keeps its share
  for (int s = 2; s <= 4; ++s) {
    EXPECT_EQ(fake(control, s)->shares.last(), 100'000);
  }
}

TEST_F(SpeedLimit, LevelsFollowMaxSpeed) {
  struct Case {
    int maxSpeed;
    int level;
    qint32 limit;
    QString text;
  };
  const QList<Case> cases = {{1000, 0, 0, "No limit"},
                             {1000, 9, 900'000, "900 KB/s"},
                             {9, 5, 0, "0 KB/s"},
                             {1234, 1, 123'000, "123 KB/s"}};
  for (const Case &c : cases) {
    options.MaxSpeed = c.maxSpeed;
    control.SetspeedLimit(c.level);
    EXPECT_EQ(control.GlobalSpeedLimit, c.limit);
    EXPECT_EQ(control.SpeedLimitText, c.text);
    EXPECT_EQ(control.AppliedSpeedLevel, c.level);
  }
  EXPECT_EQ(control.ChosenSpeedLevel, 0);
}

// Connection control cannot tell whether a worker's loop runs yet, so every
// worker gets its share at once; one whose loop is not running keeps the
// share until it runs, before its first connection (WorkerTest).
TEST_F(SpeedLimit, AWorkerWithoutItsLoopYetGetsItsShareWithTheOthers) {
  control.setConnected(true);
  control.SetspeedLimit(5);
  control.ShareSpeedLimit();
  EXPECT_EQ(fake(control, 1)->shares.last(), 125'000);
  EXPECT_EQ(fake(control, 2)->shares.last(), 125'000);
  EXPECT_EQ(control.LastSharedSpeedLimit, control.GlobalSpeedLimit);
}
