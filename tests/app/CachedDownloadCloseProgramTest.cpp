// With the article cache on, files are assembled while they download, and
// the bodies written into a file leave the memory before the file is
// complete. A close in the middle of such a download (a termination signal
// at several moments once the download is under way, the server slow)
// loses nothing: the close road ends
// with exit 0 and keeps the work files and the record of the parts in them,
// a kill -9 leaves the articles in memory to be fetched again,
// and the next start fetches what the close or the kill left out and ends
// with every file whole, "Download complete" and exit 0, in every run.
#include "ProgramRuns.h"

#include <QThread>

#include <csignal>
#include <gtest/gtest.h>

namespace {

using testsupport::Par2Damage;

class CachedDownloadCloseProgram : public ProgramRuns, public ::testing::WithParamInterface<int> {};

TEST_P(CachedDownloadCloseProgram, AClosedDownloadEndsWholeAtTheNextStart) {
  const int signalNumber = GetParam();
  const QString nzb = writePosting("clean", Par2Damage::None);
  ASSERT_FALSE(nzb.isEmpty());
  const QString spool = folder.filePath("clean-spool");
  const int closeAfterMs[] = {300, 700, 1200, 2000};
  int stoppedMidFile = 0; // closes that stopped a file's assembly
  for (const int ms : closeAfterMs) {
    SCOPED_TRACE(QStringLiteral("closed after %1 ms").arg(ms).toStdString());
    // The server sends 60 KB/s per connection: the download outlasts the
    // close.
    const Run run = addRun(spool, {QStringLiteral("slow rate=60000")});
    ASSERT_TRUE(run.home.writeServers(run.port, {4}).isEmpty());
    ASSERT_TRUE(run.home
                    .writeSettings("[UIMisc]\r\nLanguage=en\r\n"
                                   "[Basic]\r\nArticleCacheSize=50000000\r\n")
                    .isEmpty());
    ProgramProcess &program = run.home.process();
    run.home.setPhaseLog(true);
    ASSERT_TRUE(run.home.start({"/connect", nzb}));
    // The moments count from the queue's first save with the download under
    // way: what a kill before it loses is the import, not the download.
    ASSERT_TRUE(run.home.waitForPhase("article-received", "queue-saved", 60000))
        << qPrintable(program.output());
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
    // The next start, the server at full speed.
    servers.back()->stop();
    run.home.setPhaseLog(false);
    expectWholeAtTheNextStart(run.home, spool);
    // A file whose assembly the close stopped goes on in its work file.
    stoppedMidFile +=
        killed || run.home.log().contains(QStringLiteral("are in its work file already")) ? 1 : 0;
  }
  // At least one close (or kill) came while a file was being assembled.
  EXPECT_GT(stoppedMidFile, 0);
}

INSTANTIATE_TEST_SUITE_P(Ends, CachedDownloadCloseProgram, ::testing::Values(SIGTERM, SIGKILL),
                         [](const ::testing::TestParamInfo<int> &info) {
                           return std::string(info.param == SIGKILL ? "Kill" : "Termination");
                         });

} // namespace
