// The global speed limit over a real transfer: four workers share
// 10,000,000 bytes per second and fetch a 30 MB posting from the loopback
// news server. What the limiter controls is the rate of received bytes, so
// the time is compared with the bytes received at that rate.
#include "DownloadRig.h"
#include "support/GeneratedFiles.h"
#include "support/NewsServerProcess.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SpeedLimitRate, SharedLimitHoldsTheTransferToItsRate) {
  const testsupport::GeneratedPosting posting{21, 30'000'000, 750'000, "limited.bin"};
  const QString group = QStringLiteral("alt.binaries.zendrik.test");
  QTemporaryDir dir;
  NewsServerProcess server;
  server.addPosting(posting);
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  DownloadRig rig(dir.filePath("temp"));
  ASSERT_TRUE(testsupport::writeGeneratedNzb(dir.filePath("l.nzb"), {posting}, group));
  ASSERT_TRUE(rig.importNzb(dir.filePath("l.nzb"), "l", dir.filePath("done")));
  rig.options.MaxSpeed = 100'000; // kB/s: level 1 is 10,000 kB/s
  rig.control.ChooseSpeedLevel(1);
  ASSERT_EQ(rig.control.GlobalSpeedLimit, 10'000'000);
  rig.addServer(server.port(), 4);

  QElapsedTimer clock;
  clock.start();
  rig.connect();
  ASSERT_TRUE(rig.waitForDecoderJobs(1, 20000));
  const double seconds = double(clock.elapsed()) / 1000.0;
  // Every byte of every reply as the workers' clients counted it.
  const qint64 received = rig.model.collection(0)->ReceivedBytes;

  ASSERT_GE(received, qint64(posting.fileSize));
  const double atTheLimit = double(received) / 10'000'000.0;
  EXPECT_NEAR(seconds, atTheLimit, atTheLimit * 0.15)
      << received << " bytes in " << seconds << " s";
  EXPECT_TRUE(rig.disconnect());
}
