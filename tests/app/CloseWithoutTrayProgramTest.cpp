// The real program with "minimise to tray on close" on, on a desktop that
// has no tray (offscreen, or an X server without one): a termination signal,
// a run that quits when done and the "Exit Zendrik" shutdown method each end
// the process with status 0 within moments of the close road, instead of
// turning the last close into a minimise that holds the program up.
#include "BuildPaths.h"
#include "ProgramFixture.h"
#include "ProgramProcess.h"
#include "support/TestWaits.h"

#include <csignal>

namespace {

enum class Ending { Termination, QuitWhenDone, ShutdownMethodExit };

struct EndingCase {
  const char *name;
  Ending ending;
};

class CloseWithoutTray : public ProgramFixture, public ::testing::WithParamInterface<EndingCase> {
protected:
  static int remote(const QString &command) {
    QProcess client;
    client.start(QStringLiteral(ZENDRIK_BINARY_DIR "/tools/zendrik-remote/zendrik-remote"),
                 {command});
    if (!client.waitForFinished(testWaitMs(10000)) || client.exitStatus() != QProcess::NormalExit) {
      return -1;
    }
    return client.exitCode();
  }

  bool closedLogged(int timeoutMs) {
    return spinUntil(
        [&] { return todaysLog(home.dataFolder()).contains(QStringLiteral("closed.")); },
        timeoutMs);
  }
};

TEST_P(CloseWithoutTray, EndsTheProcessSoonAfterTheCloseRoad) {
  const EndingCase &c = GetParam();
  writeServers(1, {1});
  writeSettings("[Basic]\r\nMinimizeToTrayOnClose=1\r\nShutdownMethod=3\r\n"
                "[UIMisc]\r\nLanguage=en\r\nAlwaysShowTray=0\r\n");
  ProgramProcess program;
  ASSERT_TRUE(program.start(c.ending == Ending::QuitWhenDone
                                ? QStringList{QStringLiteral("/quitwhendone")}
                                : QStringList{}));
  if (c.ending != Ending::QuitWhenDone) {
    ASSERT_TRUE(spinUntil([&] { return !program.running() || remote("MINF") == 0; }, 30000))
        << qPrintable(program.output());
    ASSERT_TRUE(program.running()) << qPrintable(program.output());
  }
  switch (c.ending) {
  case Ending::Termination:
    ASSERT_TRUE(program.terminate(5000)) << qPrintable(program.output());
    break;
  case Ending::QuitWhenDone:
    ASSERT_TRUE(closedLogged(30000)) << qPrintable(program.output());
    EXPECT_TRUE(program.waitForExit(5000)) << qPrintable(program.output());
    break;
  case Ending::ShutdownMethodExit:
    // The shutdown button down with nothing to do: the next minute's check
    // exits.
    ASSERT_EQ(remote("SHUT"), 0);
    ASSERT_TRUE(closedLogged(90000)) << qPrintable(program.output());
    EXPECT_TRUE(program.waitForExit(5000)) << qPrintable(program.output());
    break;
  }
  ASSERT_FALSE(program.running());
  EXPECT_FALSE(program.crashed()) << qPrintable(program.output());
  EXPECT_EQ(program.exitCode(), 0) << qPrintable(program.output());
  EXPECT_TRUE(todaysLog(home.dataFolder()).contains(QStringLiteral("closed.")));
}

INSTANTIATE_TEST_SUITE_P(
    Endings, CloseWithoutTray,
    ::testing::Values(EndingCase{"Termination", Ending::Termination},
                      EndingCase{"QuitWhenDone", Ending::QuitWhenDone},
                      EndingCase{"ShutdownMethodExit", Ending::ShutdownMethodExit}),
    [](const ::testing::TestParamInfo<EndingCase> &info) { return info.param.name; });

} // namespace
