// A posting whose PAR2 set the real par2 made, one data file a byte short at
// its start or at its end, its 100 recovery blocks paused in the queue,
// fetched by the real program (zendrik /connect NZB /quitwhendone) from the
// loopback news server: twenty runs side by side, the server and the decoder
// at other speeds in each. Every run resumes the volume it needs, waits for
// it, repairs the set and exits 0, and none asks the provider for a refund
// (a loopback HTTP service stands in for the provider's). A set beyond repair
// asks for one, once: the service does hear a request when one is made.
#include "ProgramFiles.h"
#include "ProgramRuns.h"
#include "ProviderRefunds.h"
#include "support/SamplePosting.h"

#include <gtest/gtest.h>

namespace {

using testsupport::Par2Corpus;
using testsupport::Par2Damage;

// How fast one run's peers are: the server's rate per connection (0: as
// fast as it goes), the connections of the first server group, and the
// decoder's pause after so many lines (DecoderSleepCycle).
struct RunSpeeds {
  int serverRate;
  int connections;
  int decoderSleepMs;
  int decoderSleepLines;
  bool articleCache;
};

RunSpeeds speedsOf(int run) {
  static const int Rates[] = {0, 1'000'000, 250'000, 80'000};
  static const int Sleeps[] = {0, 1, 5, 20, 0};
  return {Rates[run % 4], 1 + (run / 2) % 4, Sleeps[run % 5], run % 3 == 0 ? 40 : 400,
          run % 2 == 1};
}

class RepairableSetProgram : public ProgramRuns {
protected:
  RepairableSetProgram() : ProgramRuns(100, 7) {}

  void SetUp() override {
    ProgramRuns::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    ASSERT_TRUE(refunds.start());
  }

  // The posting of that corpus with that damage: its NZB, and its spool
  // beside it ("<name>-spool").
  QString writePosting(const Par2Corpus &from, Par2Damage damage, const QString &name) {
    const QString nzb = folder.filePath(name + ".nzb");
    QString error;
    EXPECT_TRUE(testsupport::WritePar2Posting(
        from.posting(damage), folder.filePath(name + "-spool"), nzb, SamplePosting::Group, &error))
        << qPrintable(error);
    return nzb;
  }

  // One run: its own server at its speed, its own home with a provider
  // account whose refund service is the loopback one.
  void addRun(const QString &nzb, const RunSpeeds &speeds) {
    const int number = int(runs.size());
    const Run run = ProgramRuns::addRun(
        QString(nzb).replace(".nzb", "-spool"),
        speeds.serverRate > 0 ? QStringList{QStringLiteral("slow rate=%1").arg(speeds.serverRate)}
                              : QStringList{});
    // Two groups: the first one's login is the provider account.
    QString error = run.home.writeServers(run.port, {speeds.connections, 1},
                                          QStringLiteral("someone"), QStringLiteral("secret"));
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    error = run.home.writeSettings(
        "[Basic]\r\nDecoderSleepCycle=" + QByteArray::number(speeds.decoderSleepMs) +
        "\r\nDecoderSleepCycleLines=" + QByteArray::number(speeds.decoderSleepLines) +
        "\r\nArticleCacheSize=" + QByteArray(speeds.articleCache ? "50000000" : "0") + "\r\n" +
        refunds.settingsOf(number));
    EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
    EXPECT_TRUE(run.home.start({"/connect", nzb, "/quitwhendone"}));
  }

  ProviderRefunds refunds;
};

TEST_F(RepairableSetProgram, EveryRunRepairsAndNoneAsksForARefund) {
  const QString nzbs[] = {writePosting(corpus, Par2Damage::FirstByteRemoved, "FirstByteRemoved"),
                          writePosting(corpus, Par2Damage::LastByteRemoved, "LastByteRemoved")};
  constexpr int Runs = 20;
  for (int i = 0; i < Runs; ++i) {
    addRun(nzbs[i % 2], speedsOf(i));
  }
  // The control: beyond repair even with every recovery block of the queue
  // (the corpus's damage for its usual 60 recovery blocks).
  Par2Corpus fewer;
  QString error;
  ASSERT_TRUE(fewer.build(folder.filePath("corpus-60"), &error)) << qPrintable(error);
  addRun(writePosting(fewer, Par2Damage::BeyondRepair, "BeyondRepair"), speedsOf(0));
  ASSERT_TRUE(WaitForPrograms(runs, 240000)) << "a run did not end";

  for (int i = 0; i < Runs; ++i) {
    SCOPED_TRACE(QStringLiteral("run %1").arg(i).toStdString());
    ProgramHome &run = *runs[size_t(i)];
    const QString log = run.log();
    const QString output = run.process().output();
    EXPECT_EQ(run.process().exitCode(), 0) << qPrintable(output) << qPrintable(log);
    EXPECT_TRUE(log.contains("Par2 repair successful")) << qPrintable(log);
    EXPECT_FALSE(log.contains("cannot be repaired")) << qPrintable(log);
    EXPECT_FALSE(output.contains("Not done") || output.contains("Damaged")) << qPrintable(output);
    for (const QString &name : corpus.dataNames()) {
      QFile file(findFile(run.downloads(), name));
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name) << qPrintable(log);
      EXPECT_TRUE(file.readAll() == corpus.original(name)) << qPrintable(name);
    }
    EXPECT_EQ(refunds.requestsOf(i), 0) << qPrintable(log);
  }
  ProgramHome &control = *runs.back();
  EXPECT_EQ(control.process().exitCode(), 3) << qPrintable(control.log());
  EXPECT_TRUE(control.log().contains("Damaged: set \"corpus.par2\"")) << qPrintable(control.log());
  EXPECT_EQ(refunds.requestsOf(Runs), 1) << qPrintable(control.log());
}

} // namespace
