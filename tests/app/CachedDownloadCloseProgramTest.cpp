// With the article cache on, files are assembled while they download, and
// the bodies written into a file leave the memory before the file is
// complete. A close in the middle of such a download (a termination signal
// at several moments, the server slow) loses nothing: the close road ends
// with exit 0, a kill -9 leaves the articles in memory to be fetched again,
// and the next start fetches what the close or the kill left out and ends
// with every file whole, "Download complete" and exit 0, in every run.
#include "ProgramFiles.h"
#include "ProgramRuns.h"
#include "support/SamplePosting.h"
#include "support/TestFiles.h"

#include <QThread>

#include <csignal>
#include <gtest/gtest.h>

namespace {

using testsupport::Par2Damage;

class CachedDownloadCloseProgram : public ProgramRuns, public ::testing::WithParamInterface<int> {};

TEST_P(CachedDownloadCloseProgram, AClosedDownloadEndsWholeAtTheNextStart) {
  const int signalNumber = GetParam();
  const QString nzb = folder.filePath("clean.nzb");
  QString error;
  ASSERT_TRUE(testsupport::WritePar2Posting(corpus.posting(Par2Damage::None),
                                            folder.filePath("clean-spool"), nzb,
                                            SamplePosting::Group, &error))
      << qPrintable(error);
  const int closeAfterMs[] = {300, 700, 1200, 2000};
  int stoppedMidFile = 0; // closes that stopped a file's assembly
  for (const int ms : closeAfterMs) {
    SCOPED_TRACE(QStringLiteral("closed after %1 ms").arg(ms).toStdString());
    // The server sends 60 KB/s per connection: the download outlasts the
    // close.
    const Run run = addRun(folder.filePath("clean-spool"), {QStringLiteral("slow rate=60000")});
    error = run.home.writeServers(run.port, {4});
    ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
    error = run.home.writeSettings("[UIMisc]\r\nLanguage=en\r\n"
                                   "[Basic]\r\nArticleCacheSize=50000000\r\n");
    ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
    ProgramProcess &program = run.home.process();
    ASSERT_TRUE(run.home.start({"/connect", nzb}));
    QThread::msleep(ms);
    const bool killed = signalNumber == SIGKILL && program.running();
    if (program.running()) {
      ASSERT_TRUE(program.terminate(60000, signalNumber)) << qPrintable(program.output());
    } else {
      ASSERT_TRUE(program.waitForExit(60000));
    }
    if (!killed) {
      EXPECT_FALSE(program.crashed()) << qPrintable(program.output());
      EXPECT_EQ(program.exitCode(), 0) << qPrintable(program.output());
      EXPECT_TRUE(run.home.log().contains(QStringLiteral("closed."))) << qPrintable(run.home.log());
    }
    stoppedMidFile +=
        killed || run.home.log().contains(QStringLiteral("are fetched again")) ? 1 : 0;

    // The next start, the server at full speed.
    servers.back()->stop();
    NewsServerProcess fast;
    fast.addSpool(folder.filePath("clean-spool"));
    ASSERT_TRUE(fast.start()) << qPrintable(fast.errorString());
    ASSERT_TRUE(run.home.writeServers(fast.port(), {4}).isEmpty());
    ASSERT_TRUE(run.home.start({"/connect", "/quitwhendone"}));
    ASSERT_TRUE(program.waitForExit(120000)) << qPrintable(program.output());
    const QString log = run.home.log();
    EXPECT_EQ(program.exitCode(), 0) << qPrintable(program.output()) << qPrintable(log);
    EXPECT_EQ(log.count(QLatin1String("Download complete")), 1) << qPrintable(log);
    for (const QString &name : corpus.dataNames()) {
      EXPECT_EQ(fileBytes(findFile(run.home.downloads(), name)), corpus.original(name))
          << qPrintable(name) << "\n"
          << qPrintable(log);
    }
  }
  // At least one close (or kill) came while a file was being assembled.
  EXPECT_GT(stoppedMidFile, 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, CachedDownloadCloseProgram, ::testing::Values(SIGTERM, SIGKILL),
                         [](const ::testing::TestParamInfo<int> &info) {
                           return std::string(info.param == SIGKILL ? "Kill" : "Termination");
                         });

} // namespace
