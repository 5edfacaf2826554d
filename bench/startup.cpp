// Start-up to the first shown window with a saved queue of 100,000 segments
// in 100 collections (argument 100) or of 160,000 in 2,000 (argument 2000),
// as the program runs it (with its allocator and time-zone set-up): the runtime's creation (data
// folder, settings, servers, the import, decoder and post-processing threads, the queue load, the
// databases, the download history), the main window with its queue view, connection list, log and
// PAR2 list joined to it, its showing and the runtime's first-show work, up to the first paint
// (offscreen; the counter first_paint_ms), and then the event loop until the saved queue, read
// meanwhile on a thread of its own, is in the queue (the time of an iteration).
#include "app/MainWindowWiring.h"
#include "engine/QueueTestSupport.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueStore.h"
#include "foundation/AllocatorTuning.h"
#include "foundation/LocalTimeZone.h"
#include "foundation/LogModel.h"
#include "foundation/Options.h"
#include "shell/ZendrikRuntime.h"
#include "shell/ui/TZendrikMainForm.h"
#include "support/PrivateHome.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_StartupWithSavedQueue(benchmark::State &state) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "bench";
  char *argv[] = {name};
  QApplication app(argc, argv);
  QTemporaryDir program;
  PrivateHome home;
  const QString queueFolder = home.dataFolder() + QStringLiteral("/queue");
  QDir().mkpath(queueFolder);
  {
    // 100 collections of 20 files of 50 segments, or 2,000 of 4 files of 20.
    const int count = int(state.range(0));
    const int files = count <= 100 ? 20 : 4;
    const int segments = count <= 100 ? 50 : 20;
    QueueModel model;
    for (int c = 0; c < count; ++c) {
      queuetest::addCollection(model, QStringLiteral("collection %1").arg(c), files, segments,
                               500'000);
    }
    state.counters["segments"] = count * files * segments;
    QueueStore store(model);
    if (!store.downloadtreeSave(queueFolder, true)) {
      state.SkipWithError("queue not saved");
      return;
    }
  }
  int collections = 0;
  double firstPaintMs = 0;
  for (auto _ : state) {
    QElapsedTimer started;
    started.start();
    Options = TOptions();
    Options.Connect = false;
    LogModel logView;
    ZendrikRuntime runtime(program.path());
    runtime.setLogView(&logView);
    runtime.setWorkerWiring(&ZendrikRuntime::RealWorkers);
    runtime.setShutdownRounds(100);
    runtime.startUp();
    auto *window = new TZendrikMainForm(MainFormParts(runtime, &logView));
    {
      MainWindowWiring wiring(runtime, *window);
      window->show();
      runtime.windowShown();
      QApplication::processEvents(); // the first paint
      firstPaintMs += double(started.nsecsElapsed()) / 1e6;
      while (!runtime.savedQueueJoined()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
      }
      collections = runtime.engine().queue().collectionCount();
      state.PauseTiming();
      runtime.terminate();
    }
    delete window;
    state.ResumeTiming();
  }
  state.counters["collections"] = collections;
  state.counters["first_paint_ms"] =
      benchmark::Counter(firstPaintMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StartupWithSavedQueue)
    ->Arg(100)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char **argv) {
  tuneAllocator();
  pinLocalTimeZone();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
