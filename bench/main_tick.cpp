// The main thread's 500 ms tick at full download speed, through the running
// program's own wiring: the runtime (its queue, hand-out, result processing,
// connection control, log book and statistics) drives its main timer, while
// 200 download workers each finish a 500 kB segment per tick (about 200 MB/s)
// and log a line. The tick drains their results into the queue, shares the
// speed limit, moves the log and, every second and minute, runs the status
// work (status file on) and the statistics row. The decoder thread is stopped
// first: its work runs on its own thread, not in the tick.
#include "MainTimerFakes.h"
#include "engine/QueueTestSupport.h"
#include "engine/decode/TDecoderThread.h"
#include "engine/nntp/ConnectionControl.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/TaskHandout.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "shell/MainTimer.h"
#include "shell/ZendrikRuntime.h"
#include "support/PrivateHome.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Workers = 200;
constexpr qint64 SegmentBytes = 500'000;

void BM_MainTimerTickFullSpeed(benchmark::State &state) {
  int argc = 1;
  char name[] = "bench";
  char *argv[] = {name};
  QCoreApplication app(argc, argv);
  QTemporaryDir program;
  PrivateHome home;
  ManualClock clock;
  FakeStandby standby;
  ZendrikRuntime runtime(program.path());
  runtime.setClock(&clock);
  runtime.setStandbyBlocker(&standby);
  runtime.setShutdownRounds(100);
  if (!runtime.startUp()) {
    state.SkipWithError("no data folder");
    return;
  }
  runtime.windowShown();
  for (TDecoderThread *decoder : runtime.engine().decoders())
    decoder->stop(5000);
  Options.LowFreeSpace = 0;
  Options.StatusXML = true;
  Options.MaxSpeed = 250'000;
  runtime.finishStartUp(); // the start-up timer's step: the main timer from now
  runtime.engine().connections().ConnectionsStopped = false;

  QueueModel &queue = runtime.engine().queue();
  auto refill = [&] {
    queue.Clear();
    queuetest::addCollection(queue, QStringLiteral("bench"), 1000, 100, SegmentBytes);
    runtime.engine().DecoderJobs.clear();
  };
  refill();

  std::vector<QStringList> tasks(Workers);
  for (auto _ : state) {
    state.PauseTiming();
    // What the workers did in this half second, outside the main thread's tick.
    for (QStringList &task : tasks) {
      task.clear();
      runtime.engine().handout().GTask(task);
      if (task.isEmpty()) {
        refill();
        runtime.engine().handout().GTask(task);
      }
    }
    for (int w = 0; w < Workers; ++w) {
      const QStringList &task = tasks[size_t(w)];
      runtime.engine().Downloads.FinishList.push({task[1], task[7], task[4].toInt(), task[9],
                                                  TResultStatus::Done, SegmentBytes, task[10]});
      logWithTag(workerLogTag(w + 1), true, QStringLiteral("Article done: ") + task[1], 0);
    }
    runtime.engine().Downloads.BytesSinceTick.add(Workers * SegmentBytes);
    clock.advance(500);
    state.ResumeTiming();

    runtime.mainTimer().OnMaintimer();
  }
  state.counters["segments/tick"] = Workers;
  state.counters["MB/s"] = double(Workers * SegmentBytes) * 2 / 1e6;
  queue.Clear();
  runtime.engine().DecoderJobs.clear();
  runtime.terminate();
}
BENCHMARK(BM_MainTimerTickFullSpeed)->Unit(benchmark::kMillisecond)->Iterations(600);

} // namespace

BENCHMARK_MAIN();
