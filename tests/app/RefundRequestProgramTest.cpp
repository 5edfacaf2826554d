// The refund of a collection beyond repair goes out without holding up
// post-processing: the real program (zendrik /connect NZB /quitwhendone) on
// a posting of the PAR2 corpus beyond repair, the provider's refund service
// a loopback one that holds its answers back. The set's verdict is logged
// while the refund's first step is still unanswered; once the service
// answers, the second step goes out, each step once, and the run exits 3
// without a word of a refund not answered. A service that never answers:
// the run waits for the step's time-out (20 s), logs that the refund was not
// answered and exits 3, the request asked once.
#include "ProgramRuns.h"
#include "ProviderRefunds.h"
#include "support/TestWaits.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using testsupport::Par2Damage;

class RefundRequestProgram : public ProgramRuns {
protected:
  void SetUp() override {
    ProgramRuns::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    ASSERT_TRUE(slow.start());
    ASSERT_TRUE(silent.start());
    slow.holdAnswers();
    silent.holdAnswers();
    nzb = writePosting(QStringLiteral("BeyondRepair"), Par2Damage::BeyondRepair);
    ASSERT_FALSE(nzb.isEmpty());
  }

  // The next run against that refund service; two server groups, the first
  // one's login being the provider account.
  ProgramHome &addRun(const ProviderRefunds &refunds) {
    const int number = int(runs.size());
    const Run run = ProgramRuns::addRun(QString(nzb).replace(".nzb", "-spool"));
    EXPECT_TRUE(
        run.home.writeServers(run.port, {4, 1}, QStringLiteral("someone"), QStringLiteral("secret"))
            .isEmpty());
    EXPECT_TRUE(run.home.writeSettings("[UIMisc]\r\nLanguage=en\r\n" + refunds.settingsOf(number))
                    .isEmpty());
    EXPECT_TRUE(run.home.start({"/connect", nzb, "/quitwhendone"}));
    return run.home;
  }

  QString nzb;
  ProviderRefunds slow;   // answers once released
  ProviderRefunds silent; // never answers
};

const QString Verdict = QStringLiteral("corpus.par2 cannot be repaired");
const QString NotAnswered = QStringLiteral("Refund request for");

TEST_F(RefundRequestProgram, TheVerdictComesWhileTheRefundWaitsForItsAnswer) {
  ProgramHome &answered = addRun(slow);
  ProgramHome &unanswered = addRun(silent);
  ASSERT_TRUE(spinUntil([&] { return slow.requestsOf(0) == 1; }, 60000))
      << qPrintable(answered.log());
  EXPECT_TRUE(spinUntil([&] { return answered.log().contains(Verdict); }, 10000))
      << "post-processing waited for the refund's answer\n"
      << qPrintable(answered.log());
  EXPECT_TRUE(answered.process().running()) << "the run did not wait for the refund";
  EXPECT_EQ(slow.requestsOf(0, 2), 0);
  slow.release();
  ASSERT_TRUE(WaitForPrograms(runs, 120000)) << "a run did not end";

  const QString log = answered.log();
  EXPECT_EQ(answered.process().exitCode(), 3) << qPrintable(log);
  EXPECT_EQ(slow.requestsOf(0), 1);
  EXPECT_EQ(slow.requestsOf(0, 2), 1) << "the first step's answer was not taken up";
  EXPECT_TRUE(log.contains("Damaged: set \"corpus.par2\"")) << qPrintable(log);
  EXPECT_FALSE(log.contains(NotAnswered)) << qPrintable(log);

  const QString silentLog = unanswered.log();
  EXPECT_EQ(unanswered.process().exitCode(), 3) << qPrintable(silentLog);
  EXPECT_EQ(silent.requestsOf(1), 1);
  EXPECT_EQ(silent.requestsOf(1, 2), 0);
  EXPECT_EQ(silentLog.count(QRegularExpression(NotAnswered + " \\d+ bytes was not answered")), 1)
      << qPrintable(silentLog);
  EXPECT_LT(silentLog.indexOf(Verdict), silentLog.indexOf(NotAnswered)) << qPrintable(silentLog);
}

} // namespace
