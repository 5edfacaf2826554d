// --help and --version from outside: each prints its text and ends with
// status 0 where no display can be reached, before the program makes its
// data folder or looks for a running program: beside a running program on
// the same data folder the text is printed, not handed over. --help names
// every switch of the command line.
#include "ProgramFixture.h"
#include "ProgramProcess.h"
#include "app/Version.h"
#include "support/TestWaits.h"

namespace {

struct TSwitchCase {
  const char *argument;
  const char *firstLine;
};

const TSwitchCase switchCases[] = {
    {"--help", "Usage: zendrik [SWITCH]... [FILE]..."},
    {"--version", "zendrik " ZENDRIK_VERSION},
};

class InformationSwitches : public ProgramFixture {
protected:
  // The program where no display can be reached: the X platform is asked
  // for and there is no X server to ask.
  TProgramRun runWithoutDisplay(const QStringList &arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"}) {
      environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return runProgramIn(environment, arguments, 10000);
  }

  void expectAnswer(const TSwitchCase &c, const QStringList &arguments) {
    const TProgramRun run = runWithoutDisplay(arguments);
    ASSERT_TRUE(run.finished) << c.argument;
    EXPECT_EQ(run.exitCode, 0) << c.argument << qPrintable(run.err);
    EXPECT_EQ(run.out.section(QLatin1Char('\n'), 0, 0), QString::fromLatin1(c.firstLine))
        << qPrintable(run.out);
    EXPECT_TRUE(run.err.isEmpty()) << qPrintable(run.err);
  }
};

TEST_F(InformationSwitches, PrintAndExitWithoutADisplayOrADataFolder) {
  for (const TSwitchCase &c : switchCases) {
    const QString argument = QString::fromLatin1(c.argument);
    // Alone, among other switches and files, and twice: the first one wins.
    expectAnswer(c, {argument});
    expectAnswer(c, {QStringLiteral("/connect"), argument, QStringLiteral("x.nzb")});
    expectAnswer(c, {argument, argument == QLatin1String("--help") ? QStringLiteral("--version")
                                                                   : QStringLiteral("--help")});
  }
  EXPECT_FALSE(QFileInfo::exists(home.dataFolder() + QStringLiteral("/queue")));
  EXPECT_FALSE(QFileInfo::exists(home.dataFolder() + QStringLiteral("/log")));
}

TEST_F(InformationSwitches, HelpNamesEverySwitch) {
  const TProgramRun run = runWithoutDisplay({QStringLiteral("--help")});
  ASSERT_EQ(run.exitCode, 0);
  for (const char *word : {"/connect", "/disconnect", "/pause", "/unpause", "/p:FILE", "/f:FILE",
                           "/fp:FILE", "/pf:FILE", "/quitwhendone", "-minimize", "-tray", "-mi",
                           "--help", "--version", "Exit status"}) {
    EXPECT_TRUE(run.out.contains(QString::fromLatin1(word))) << word;
  }
}

TEST_F(InformationSwitches, AnsweredBesideARunningProgramNotHandedOver) {
  writeServers(1, {1});
  writeSettings("[UIMisc]\r\nLanguage=en\r\n");
  ProgramProcess first;
  ASSERT_TRUE(first.start({}));
  // The data folder is taken and the hand-over listens once it is named.
  ASSERT_TRUE(spinUntil([&] { return first.output().contains("Data folder:"); }, 30000))
      << qPrintable(first.output());
  for (const TSwitchCase &c : switchCases) {
    expectAnswer(c, {QString::fromLatin1(c.argument)});
  }
  EXPECT_TRUE(first.running());
  EXPECT_TRUE(first.terminate(30000)) << qPrintable(first.output());
  EXPECT_EQ(first.exitCode(), 0);
}

} // namespace
