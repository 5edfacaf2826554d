// A posting protected by a PAR2 set made by the real par2 program, damaged
// in the ways real downloads are, fed file by file (in an order that changes
// from run to run, under CPU load) through the real result processing into
// the real post-processing thread, which repairs with the real par2 program
// and fetches further volumes from the queue. Every run of a case must end
// alike: with every file as it was posted before the damage, or, where par2
// itself cannot repair, with the set reported damaged, never as good.
#include "support/Par2Corpus.h"

#include "Par2PostingFeeder.h"
#include "PostProcessTestSupport.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/SharedState.h"
#include "postprocess/PostProcessIndication.h"
#include "postprocess/RefundRequests.h"
#include "postprocess/TPar2RowModel.h"
#include "postprocess/TPar2thread.h"
#include "postprocess/TPostProcessSteps.h"
#include "support/TestWaits.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

using testsupport::Par2Corpus;
using testsupport::Par2Damage;

namespace {

constexpr int RunsPerCase = 20;
constexpr int RunTimeoutMs = 60000;

// Busy threads beside the program's own, so that the thread timings of a
// real busy machine are part of every run.
class CpuLoad {
public:
  explicit CpuLoad(int threads) {
    for (int i = 0; i < threads; ++i) {
      m_threads.emplace_back([this] {
        volatile quint64 x = 0;
        while (!m_stop.load(std::memory_order_relaxed)) {
          x = x * 6364136223846793005ULL + 1;
        }
      });
    }
  }
  ~CpuLoad() {
    m_stop = true;
    for (auto &t : m_threads) {
      t.join();
    }
  }

private:
  std::atomic<bool> m_stop{false};
  std::vector<std::thread> m_threads;
};

QStringList takeLog() {
  QStringList out;
  for (auto &node : LogQueue.takeAll()) {
    out << node->Text;
  }
  return out;
}

const Par2Corpus &corpus() {
  static QTemporaryDir dir;
  static Par2Corpus made;
  static const bool built = [] {
    QString error;
    const bool ok = made.build(dir.path() + QStringLiteral("/source"), &error);
    if (!ok) {
      ADD_FAILURE() << qPrintable(error);
    }
    return ok;
  }();
  (void)built;
  return made;
}

// One download of the posting through the post-processing, in a folder of
// its own: the queue with the posting, the result processing, the repair
// steps with the real par2 program and the post-processing thread.
class CorpusHarness {
public:
  struct Outcome {
    bool finished = false;  // everything settled before the time-out
    int status = -100;      // the set row's status
    QStringList files;      // the download folder at the end
    QStringList wrongFiles; // data files missing or not as posted
    QStringList log;
    std::string text() const {
      return (wrongFiles.join(' ') + QStringLiteral("\n") + files.join(' ') + QStringLiteral("\n") +
              log.join('\n'))
          .toStdString();
    }
  };

  CorpusHarness(Par2Damage damage, quint32 seed) {
    folder = dir.path() + QStringLiteral("/dl/");
    QDir().mkpath(folder);
    QDir().mkpath(dir.path() + QStringLiteral("/data/misc"));
    LogQueue.clear();
    Par2ThreadIdle = false;
    options.SavePAR2info = false;
    results.setSettingsSource([this] { return TDownloadResultSettings::fromOptions(options); });
    results.setPar2Jobs(&queues.Par2Jobs);
    feeder = std::make_unique<Par2PostingFeeder>(mainObject, queue, results, folder,
                                                 corpus().posting(damage), seed);
  }
  ~CorpusHarness() {
    feeder->stop();
    stopThread();
  }

  // An executable script in the harness's folder (a par2 program of a test).
  QString script(const QString &name, const QByteArray &body) {
    const QString path = dir.path() + QLatin1Char('/') + name;
    EXPECT_TRUE(writeScript(path, body));
    return path;
  }

  void startThread() {
    TPar2thread::Context ctx;
    ctx.MainObject = &mainObject;
    ctx.Rows = &rows;
    ctx.DataDir = dir.path() + QStringLiteral("/data/");
    ctx.Settings = [settings = &options] { return ReadPar2Settings(*settings); };
    ctx.Steps = &steps;
    Par2ThreadIdle = false;
    thread = std::make_unique<TPar2thread>(ctx, queues);
    thread->start();
    // As the program's start does once its saved queue is in (here there is
    // none): the steps the state file and the repair journal left are taken
    // up.
    auto takeUp = std::make_shared<TPar2Command>();
    takeUp->Command = TPar2Command::TakeUpSteps;
    queues.pushCommands({takeUp});
  }
  // The shut-down road: told to stop; a repair still running is ended.
  void stopThread() {
    if (!thread) {
      return;
    }
    thread->Terminate();
    QElapsedTimer waited;
    waited.start();
    while (thread->isRunning()) {
      if (waited.elapsed() > 2000) {
        steps.StopRepair();
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    thread.reset();
  }

  // Serves the main loop until Done or the time-out of a whole run.
  bool spinUntil(const std::function<bool()> &Done, int TimeoutMs = RunTimeoutMs) {
    return ::spinUntil(Done, TimeoutMs);
  }
  // Until nothing moves any more: nothing to download, no job, the thread
  // idle, for a while.
  bool settle() {
    QElapsedTimer quiet;
    bool wasQuiet = false;
    return spinUntil([&] {
      const bool settled = feeder->idle() && queues.Par2Jobs.isEmpty() &&
                           queues.Par2Commands.isEmpty() && Par2ThreadIdle;
      if (!settled) {
        wasQuiet = false;
        return false;
      }
      if (!wasQuiet) {
        wasQuiet = true;
        quiet.start();
      }
      return quiet.elapsed() > 100;
    });
  }

  Outcome download() {
    startThread();
    feeder->start();
    Outcome out;
    out.finished = settle();
    feeder->stop();
    stopThread();
    return outcome(out);
  }

  Outcome outcome(Outcome out) {
    if (rows.SetRowCount() > 0) {
      out.status = rows.SetRowAt(0)->Status;
    }
    out.files = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString &name : corpus().dataNames()) {
      if (fileBytesOrMissing(folder + name) != corpus().original(name)) {
        out.wrongFiles << name;
      }
    }
    out.log = takeLog();
    return out;
  }

  Par2Queues queues;
  QTemporaryDir dir;
  QString folder;
  TOptions options;
  QObject mainObject;
  QueueModel queue;
  JobQueue<TDecoderJob> decoderJobs;
  DownloadQueues downloads;
  DownloadResults results{queue, decoderJobs, downloads};
  RefundRequests refunds;
  TPostProcessSteps steps{{&queue, &refunds, {}, {}, {}}};
  TPar2RowModel rows;
  std::unique_ptr<TPar2thread> thread;
  std::unique_ptr<Par2PostingFeeder> feeder;
};

// The files are as posted before the damage, and nothing of the repair
// stays: no backups, no stray copies, no work file.
void expectRepaired(const CorpusHarness::Outcome &out) {
  EXPECT_TRUE(out.wrongFiles.isEmpty()) << out.text();
  EXPECT_EQ(out.status, 2) << out.text();
  for (const QString &name : out.files) {
    EXPECT_TRUE(corpus().dataNames().contains(name) || name.endsWith(QStringLiteral(".par2")))
        << qPrintable(name) << "\n"
        << out.text();
  }
}

class Par2Corpus_ : public ::testing::TestWithParam<Par2Damage> {};

TEST_P(Par2Corpus_, EveryRunEndsRepairedOrReportedDamaged) {
  if (!testsupport::Par2ProgramAvailable()) {
    GTEST_SKIP() << "par2 is not installed";
  }
  const Par2Damage damage = GetParam();
  ASSERT_FALSE(corpus().dataNames().isEmpty());
  CpuLoad load(2);
  for (int run = 0; run < RunsPerCase; ++run) {
    SCOPED_TRACE(testing::Message() << "run " << run);
    CorpusHarness harness(damage, quint32(9000 + run));
    const CorpusHarness::Outcome out = harness.download();
    ASSERT_TRUE(out.finished) << out.text();
    if (damage != Par2Damage::BeyondRepair) {
      expectRepaired(out);
    } else {
      // Never good: not enough blocks, and said so.
      EXPECT_EQ(out.status, 0) << out.text();
      EXPECT_FALSE(out.log.filter(QStringLiteral("corpus.par2 cannot be repaired")).isEmpty())
          << out.text();
      EXPECT_FALSE(out.files.contains(QStringLiteral("zendrik.temp")));
    }
    if (HasFailure()) {
      return; // one failing run tells the story
    }
  }
}

// par2 may need more recovery blocks than the set counted (here a file is
// damaged after it was checked, just before par2 runs): the queue is asked
// for what par2 says it needs, and the repair runs again once they are in.
TEST(Par2CorpusRepair, Par2NeedingMoreBlocksThanCountedGetsThem) {
  if (!testsupport::Par2ProgramAvailable()) {
    GTEST_SKIP() << "par2 is not installed";
  }
  for (int run = 0; run < 5; ++run) {
    SCOPED_TRACE(testing::Message() << "run " << run);
    CorpusHarness harness(Par2Damage::FirstByteRemoved, quint32(7000 + run));
    harness.options.PAR2cmdpath = harness.script(
        QStringLiteral("par2-damaging"),
        "if [ ! -e \"$0.done\" ]; then : > \"$0.done\"; dd if=/dev/zero of=\"" +
            harness.folder.toUtf8() +
            "corpus.part3.bin\" bs=4096 seek=3 count=3 conv=notrunc 2>/dev/null; fi\n"
            "exec par2 \"$@\"\n");
    const CorpusHarness::Outcome out = harness.download();
    ASSERT_TRUE(out.finished) << out.text();
    expectRepaired(out);
    EXPECT_FALSE(out.log.filter(QStringLiteral("Par2 repair failed")).isEmpty()) << out.text();
    EXPECT_FALSE(out.log.filter(QStringLiteral("Par2 repair successful")).isEmpty()) << out.text();
    if (HasFailure()) {
      return;
    }
  }
}

// The clean-up of a repair that the shut-down cut short (par2 had repaired,
// the program stopped before it cleaned up) is done at the next start:
// par2's backups and the used recovery volumes go, the files stay right.
TEST(Par2CorpusRepair, CleanUpCutShortIsDoneAtTheNextStart) {
  if (!testsupport::Par2ProgramAvailable()) {
    GTEST_SKIP() << "par2 is not installed";
  }
  CorpusHarness harness(Par2Damage::FirstByteRemoved, 4242);
  harness.options.PAR2cmdpath = harness.script(
      QStringLiteral("par2-then-wait"), "par2 \"$@\" && : > \"$0.repaired\"; exec sleep 30\n");
  const QString repaired = harness.options.PAR2cmdpath + QStringLiteral(".repaired");
  harness.startThread();
  harness.feeder->start();
  ASSERT_TRUE(harness.spinUntil([&] { return QFile::exists(repaired); }));
  harness.feeder->stop();
  harness.stopThread(); // the shut-down: par2's step is ended
  const QStringList left = QDir(harness.folder).entryList(QDir::Files);
  ASSERT_FALSE(left.filter(QStringLiteral(".1")).isEmpty()) << qPrintable(left.join(' '));

  // The next start, with the plain par2 program.
  harness.options.PAR2cmdpath = QStringLiteral("par2");
  harness.startThread();
  ASSERT_TRUE(harness.settle());
  harness.stopThread();
  const CorpusHarness::Outcome out = harness.outcome({});
  EXPECT_TRUE(out.wrongFiles.isEmpty()) << out.text();
  EXPECT_EQ(out.files,
            QStringList({QStringLiteral("corpus.par2"), QStringLiteral("corpus.part1.bin"),
                         QStringLiteral("corpus.part2.bin"), QStringLiteral("corpus.part3.bin")}))
      << out.text();
}

INSTANTIATE_TEST_SUITE_P(Damages, Par2Corpus_, ::testing::ValuesIn(testsupport::AllPar2Damages()),
                         [](const ::testing::TestParamInfo<Par2Damage> &info) {
                           return std::string(testsupport::Par2DamageName(info.param));
                         });

} // namespace
