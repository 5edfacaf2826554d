// The main thread's 500 ms tick at full download speed: 200 download workers
// each finish a 500 kB segment per tick (about 200 MB/s), log a line, and the
// tick drains their results into the queue, shares the speed limit, moves the
// log and, every second and minute, runs the status work (status file on).
#include "MainTimerFakes.h"
#include "engine/DownloadResults.h"
#include "engine/QueueModel.h"
#include "engine/QueueTestSupport.h"
#include "engine/TaskHandout.h"
#include "foundation/Log.h"
#include "foundation/LogBook.h"
#include "foundation/Options.h"
#include "foundation/SharedState.h"
#include "shell/MainTimer.h"
#include "stats/TSessionStats.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Workers = 200;
constexpr qint64 SegmentBytes = 500'000;

// The main timer's host over the real queue, hand-out, result processing and
// log.
class BenchHost : public RecordingHost {
public:
  BenchHost(QueueModel &queue, DownloadResults &results, LogBook &log)
      : m_queue(queue), m_results(results), m_log(log) {}
  void updatefinishlist() override { m_results.updatefinishlist(); }
  void ShareSpeedLimit() override {}
  void Updatelog() override { m_log.Updatelog(); }
  qint64 queueRemainingBytes() const override { return m_queue.QueueRemainingBytes; }
  void Savelogbuffer() override { m_log.Savelogbuffer(); }
  void AddSpeedHistoryRecord(qint64, qint64) override {}

private:
  QueueModel &m_queue;
  DownloadResults &m_results;
  LogBook &m_log;
};

void BM_MainTimerTickFullSpeed(benchmark::State &state) {
  int argc = 1;
  char name[] = "bench";
  char *argv[] = {name};
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  TOptions &options = Options;
  options.DownloadDir = dir.path();
  options.LowFreeSpace = 0;
  options.StatusXML = true;
  options.MaxSpeed = 250'000;
  options.TempDir = dir.path() + QStringLiteral("/temp");

  QueueModel queue;
  TaskHandout handout(queue);
  handout.setTempDir(options.TempDir);
  DownloadResults results(queue);
  results.setOptions(&options);
  LogBook log(nullptr, dir.path() + QStringLiteral("/log"));
  BenchHost host(queue, results, log);
  FakeTickClock clock;
  FakeStandby standby;
  MaxSpeedLearner learner;
  TSessionStats stats;
  MainTimer timer(host, options, stats, clock, standby, learner);
  timer.setDataFolder(dir.path());
  timer.start();
  setThreadFlag(ConnectionsStopped, false);

  auto refill = [&] {
    queue.Clear();
    queuetest::addCollection(queue, QStringLiteral("bench"), 1000, 100, SegmentBytes);
    DecoderJobs.clear();
  };
  refill();

  std::vector<QStringList> tasks(Workers);
  for (auto _ : state) {
    state.PauseTiming();
    // What the workers did in this half second, outside the main thread's tick.
    for (QStringList &task : tasks) {
      task.clear();
      handout.GTask(task);
      if (task.isEmpty()) {
        refill();
        handout.GTask(task);
      }
    }
    for (int w = 0; w < Workers; ++w) {
      const QStringList &task = tasks[size_t(w)];
      FinishList.append({task[1], task[7], task[4], task[9], QStringLiteral("Done"),
                         QString::number(SegmentBytes), task[10]});
      logWithTag(workerLogTag(w + 1), true, QStringLiteral("Article done: ") + task[1], 0);
    }
    addReceivedBytes(Workers * SegmentBytes);
    clock.advance(500);
    state.ResumeTiming();

    timer.OnMaintimer();
  }
  state.counters["segments/tick"] = Workers;
  state.counters["MB/s"] = double(Workers * SegmentBytes) * 2 / 1e6;
  setThreadFlag(ConnectionsStopped, true);
}
BENCHMARK(BM_MainTimerTickFullSpeed)->Unit(benchmark::kMillisecond)->Iterations(600);

} // namespace

BENCHMARK_MAIN();
