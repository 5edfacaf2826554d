// The running program's exit, from outside: a termination signal, a hang-up,
// logind's notice that the machine powers off (the fake logind on a private
// system bus) and the end of a run that quits when done each take the close
// road with its saves and exit status 0, and "Clear history on program exit"
// leaves no history in the files written on the way out.
#include "BuildPaths.h"
#include "ProgramFixture.h"
#include "ProgramProcess.h"
#include "support/PrivateSystemBus.h"
#include "support/TestFiles.h"
#include "support/TestWaits.h"

#include <csignal>

namespace {

// The run ends by itself (/quitwhendone), or logind announces the power-off.
constexpr int QuitsWhenDone = 0;
constexpr int MachinePowersOff = -1;

struct ExitCase {
  const char *name;
  int signalNumber; // or one of the two above
  bool clearHistory;
  const char *logged = nullptr; // the line that names the reason
};

class ExitProgram : public ProgramFixture, public ::testing::WithParamInterface<ExitCase> {
protected:
  // True once the running program answers its remote control: its event
  // loop runs, so the start-up is over.
  static bool answers() {
    QProcess client;
    client.start(QStringLiteral(ZENDRIK_BINARY_DIR "/tools/zendrik-remote/zendrik-remote"),
                 {QStringLiteral("MINF")});
    return client.waitForFinished(testWaitMs(10000)) &&
           client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
  }
};

// One word of each history: the enter-name list, the global search, the XPAT
// search box and a search tab's box.
constexpr const char *HistoryWords[] = {"EnterNameWord", "GlobalWord", "XpatWord", "TabWord"};

TEST_P(ExitProgram, EndsThroughTheCloseRoadAndClearsTheHistoriesFirst) {
  const ExitCase &c = GetParam();
  writeServers(1, {1});
  writeSettings(QByteArray("[Basic]\r\nClearHistoryOnExit=") + (c.clearHistory ? "1" : "0") +
                "\r\n[GlobalSearch]\r\nGSsearchstrings=GlobalWord\r\n"
                "[UIMisc]\r\nLanguage=en\r\nXPATsearchstrings=XpatWord\r\n");
  writeFileOrFail(misc() + "/addtoqueuehistory.zdk", "EnterNameWord\r\n");
  writeFileOrFail(misc() + "/nzbsearch_tab.zdk", "[UIMisc]\r\nNZBSrchsearchstrings=TabWord\r\n");

  ProgramProcess program;
  PrivateSystemBus bus;
  if (c.signalNumber == MachinePowersOff) {
    ASSERT_TRUE(bus.start()) << qPrintable(bus.errorString());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());
    program.setEnvironment(environment);
  }
  const QStringList arguments = c.signalNumber == QuitsWhenDone
                                    ? QStringList{QStringLiteral("/quitwhendone")}
                                    : QStringList{};
  ASSERT_TRUE(program.start(arguments));
  if (c.signalNumber == QuitsWhenDone) {
    ASSERT_TRUE(program.waitForExit(30000)) << qPrintable(program.output());
  } else {
    ASSERT_TRUE(spinUntil([&] { return !program.running() || answers(); }, 30000))
        << qPrintable(program.output());
    ASSERT_TRUE(program.running()) << qPrintable(program.output());
    if (c.signalNumber == MachinePowersOff) {
      bus.announceShutdown();
      ASSERT_TRUE(program.waitForExit(30000)) << qPrintable(program.output());
    } else {
      ASSERT_TRUE(program.terminate(30000, c.signalNumber)) << qPrintable(program.output());
    }
  }
  EXPECT_FALSE(program.crashed()) << qPrintable(program.output());
  EXPECT_EQ(program.exitCode(), 0) << qPrintable(program.output());
  // The close road ran: its line is in the day's log and the settings were
  // written whole (the file above had no [PAR2] section).
  const QString log = todaysLog(home.dataFolder());
  EXPECT_TRUE(log.contains(QStringLiteral("closed."))) << qPrintable(program.output());
  if (c.logged != nullptr) {
    EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged))) << qPrintable(log);
  }
  const QByteArray config = fileBytes(misc() + "/config.zdk");
  EXPECT_TRUE(config.contains("[PAR2]")) << config.constData();

  const QByteArray written = fileBytes(misc() + "/addtoqueuehistory.zdk") + config +
                             fileBytes(misc() + "/nzbsearch_tab.zdk");
  for (const char *word : HistoryWords) {
    EXPECT_EQ(written.contains(word), !c.clearHistory) << word << '\n' << written.constData();
  }
}

INSTANTIATE_TEST_SUITE_P(Exits, ExitProgram,
                         ::testing::Values(ExitCase{"Termination", SIGTERM, true},
                                           ExitCase{"HangUp", SIGHUP, true},
                                           ExitCase{"QuitWhenDone", QuitsWhenDone, true},
                                           ExitCase{"MachinePowersOff", MachinePowersOff, true,
                                                    "The system is shutting down: closing."},
                                           ExitCase{"TerminationKeepingHistory", SIGTERM, false}),
                         [](const ::testing::TestParamInfo<ExitCase> &info) {
                           return info.param.name;
                         });

} // namespace
