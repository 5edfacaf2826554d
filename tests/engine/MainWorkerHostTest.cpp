#include "engine/MainWorkerHost.h"

#include "QueueTestSupport.h"
#include "SchedulerFakes.h"
#include "engine/nntp/DownloadQueues.h"
#include "engine/queue/TaskHandout.h"
#include "foundation/Options.h"
#include "support/TestWaits.h"

#include <gtest/gtest.h>

using queuetest::addCollection;

namespace {

// The host over a queue and a connection control with thread-less workers.
class HostFixture : public ::testing::Test {
protected:
  HostFixture() {
    servers.append({fakeServer("news", "3")});
    control.setSettingsSource([this] { return TConnectionControlSettings::fromOptions(options); });
    host.setSettingsSource([this] { return TWorkerTaskSettings::fromOptions(options); });
    handout.setTempDir(QStringLiteral("/tmp/zendrik-parts"));
  }

  TOptions options;
  QueueModel model;
  DownloadQueues queues;
  TaskHandout handout{model, queues};
  TMultiservers servers;
  FakeWorkerFactory factory;
  ConnectionControl control{factory, servers};
  MainWorkerHost host{model, handout, control};
};

} // namespace

TEST_F(HostFixture, TasksComeFromTheHandoutWithTheSettingsOfTheMoment) {
  addCollection(model, "c", 1, 2);
  QStringList task;
  host.GTask(task, 0);
  ASSERT_EQ(task.size(), 11);
  EXPECT_EQ(task[0], "MSGID");
  EXPECT_EQ(task[4], "1");
  options.ArticleCacheSize = 1234;
  options.SkipFileIfExists = false;
  const auto s = host.taskSettings();
  EXPECT_EQ(s.ArticleCacheSize, 1234);
  EXPECT_FALSE(s.SkipFileIfExists);
  control.PauseButtonDown = true;
  EXPECT_TRUE(host.ReadPauseButton());
}

// A worker asks for work with its slot; the hand-out learns the slot's server
// group and which groups have workers the user has not disabled, so a segment
// that failed on one group goes to a worker of another.
TEST_F(HostFixture, TasksGoByTheServerGroupOfTheAskingSlot) {
  servers.append({fakeServer("backup", "1")});
  control.setConnected(true);
  ASSERT_EQ(control.count(), 4);
  EXPECT_EQ(control.ServerGroupOfSlot(0), 0);
  EXPECT_EQ(control.ServerGroupOfSlot(3), 1);
  EXPECT_EQ(control.ServerGroupOfSlot(4), -1);
  EXPECT_EQ(control.ActiveServerGroups(), ServerGroupSet(0b11));
  QueueTreeNode *file = addCollection(model, "c", 1, 1)->child(0);
  QStringList task;
  host.GTask(task, 1);
  ASSERT_EQ(task.size(), 11);
  model.SetPartState(file, 0, PartWaiting);
  model.SetPartRetry(file, 0, 0, 1.0); // failed long ago
  model.SetFailedGroups(file, 0, ServerGroupBit(0));
  host.GTask(task, 0);
  EXPECT_TRUE(task.isEmpty()) << "left to the backup group";
  host.GTask(task, 3);
  ASSERT_EQ(task.size(), 11);
  EXPECT_EQ(model.FetchingGroup(file, 0), 1);
  // With the backup's worker disabled, no other group is left to try it.
  model.SetPartState(file, 0, PartWaiting);
  fake(control, 4)->disabled = true;
  EXPECT_EQ(control.ActiveServerGroups(), ServerGroupSet(0b01));
  host.GTask(task, 0);
  EXPECT_EQ(task.size(), 11);
}

TEST_F(HostFixture, RowsAndSpeedShareGoToTheConnectionControl) {
  QList<int> changed;
  int resets = 0;
  control.setRowObservers([&](int r) { changed.append(r); }, [&] { ++resets; });
  control.setConnected(true);
  EXPECT_EQ(resets, 3);
  host.RefreshRow(1, {"Downloading Article [1/2]", "movie.bin", "812.5", "40", true});
  const TThreadRow &row = control.rows()[1];
  EXPECT_EQ(row.Action, "Downloading Article [1/2]");
  EXPECT_EQ(row.Description, "movie.bin");
  EXPECT_EQ(row.Speed, "812.5");
  EXPECT_EQ(row.Percent, "40");
  EXPECT_EQ(row.Ssl, 1);
  EXPECT_EQ(changed, QList<int>{1});
  host.RefreshRow(7, {}); // no such row
  EXPECT_EQ(changed, QList<int>{1});

  control.GlobalSpeedLimit = 300000;
  control.LastSharedSpeedLimit = 300000; // as if shared already
  host.ReshareSpeedLimit();
  EXPECT_EQ(fake(control, 1)->shares.last(), 100000);
  EXPECT_EQ(control.LastSharedSpeedLimit, 300000);
}

TEST_F(HostFixture, NoVolumeNoticeComesOncePerConnect) {
  int messages = 0;
  host.setNoVolumeDelay(20);
  host.setNoVolumeMessage([&] { ++messages; });
  control.setConnected(true);
  host.RaiseNoVolumeNotice();
  host.RaiseNoVolumeNotice();
  EXPECT_TRUE(control.NoVolumeNoticeRaised);
  ASSERT_TRUE(spinUntil([&] { return messages > 0; }, 2000));
  EXPECT_FALSE(control.ConnectButtonDown);
  EXPECT_EQ(control.count(), 0);
  host.RaiseNoVolumeNotice(); // still the same Connect
  spinFor(60);
  EXPECT_EQ(messages, 1);
  control.setConnected(true); // a new Connect may raise it again
  host.RaiseNoVolumeNotice();
  ASSERT_TRUE(spinUntil([&] { return messages == 2; }, 2000));
}

TEST_F(HostFixture, DiskSpaceGuardPausesAndReleasesTheScheduler) {
  int changes = 0;
  host.setButtonsChanged([&] { ++changes; });
  control.SchedulerButtonDown = true;
  host.PauseForDiskSpace();
  EXPECT_TRUE(control.PauseButtonDown);
  EXPECT_FALSE(control.SchedulerButtonDown);
  EXPECT_EQ(changes, 1);
}

TEST_F(HostFixture, XpatStateAndRange) {
  host.ShowXPATRunning();
  EXPECT_FALSE(handout.XPATButtons.SearchEnabled);
  EXPECT_TRUE(handout.XPATButtons.AbortEnabled);
  host.MarkXPATDone();
  EXPECT_TRUE(handout.XPATButtons.XPATSearchDone);

  host.XpatEdits = {"0", "500"};
  host.AdvanceXPATFrom(9000);
  EXPECT_EQ(host.XpatEdits.From, "9001");
  EXPECT_EQ(host.XpatEdits.Last, "0");
  host.XpatEdits.Last = "500";
  host.AdvanceXPATFrom(9100);
  EXPECT_EQ(host.XpatEdits.From, "9101");
  EXPECT_EQ(host.XpatEdits.Last, "500");
}

TEST_F(HostFixture, ExistingTargetRemovesTheFile) {
  QueueTreeNode *c = addCollection(model, "c", 2, 1);
  const QString id = c->child(0)->Id;
  host.SkipExistingFile(id);
  EXPECT_EQ(c->childCount(), 1);
  EXPECT_EQ(model.FindFileById(id), nullptr);
  host.SkipExistingFile(QStringLiteral("0123456789abcdef0123456789abcdef")); // no such file
  EXPECT_EQ(c->childCount(), 1);
}

// Each queued result tells the host; a burst of notices is served by one take
// of the results, after the notices already queued.
TEST_F(HostFixture, QueuedResultsAreTakenOnceForABurst) {
  int takes = 0;
  host.setResultsQueued([&] { ++takes; });
  host.ResultQueued();
  host.ResultQueued();
  host.ResultQueued();
  EXPECT_EQ(takes, 0) << "taken from the event loop, not inside the notice";
  QCoreApplication::processEvents();
  EXPECT_EQ(takes, 1);
  host.ResultQueued();
  QCoreApplication::processEvents();
  EXPECT_EQ(takes, 2);
}
