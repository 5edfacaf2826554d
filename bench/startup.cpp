// Start-up to the first shown window with a saved queue of 100,000 segments:
// the runtime's creation (data folder, settings, servers, threads, the queue
// load, the databases, the download history) and its first-show work, as the
// program runs them before the window paints.
#include "engine/QueueModel.h"
#include "engine/QueueStore.h"
#include "engine/QueueTestSupport.h"
#include "foundation/Options.h"
#include "shell/ZendrikRuntime.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void BM_StartupWithSavedQueue(benchmark::State &state) {
  int argc = 1;
  char name[] = "bench";
  char *argv[] = {name};
  QCoreApplication app(argc, argv);
  QTemporaryDir program;
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("xdg")));
  qputenv("HOME", QFile::encodeName(home.filePath("home")));
  const QString queueFolder = home.filePath("xdg") + QStringLiteral("/Zendrik.HOV/queue");
  QDir().mkpath(queueFolder);
  {
    // 100 collections of 20 files of 50 segments: 100,000 segments.
    QueueModel model;
    for (int c = 0; c < 100; ++c) {
      queuetest::addCollection(model, QStringLiteral("collection %1").arg(c), 20, 50, 500'000);
    }
    QueueStore store(model);
    if (!store.downloadtreeSave(queueFolder, true)) {
      state.SkipWithError("queue not saved");
      return;
    }
  }
  for (auto _ : state) {
    Options = TOptions();
    Options.Connect = false;
    ZendrikRuntime runtime(program.path());
    runtime.setShutdownRounds(0);
    runtime.FormCreate();
    runtime.FormShow();
    benchmark::DoNotOptimize(runtime.queue().collectionCount());
    state.PauseTiming();
    runtime.terminate();
    state.ResumeTiming();
  }
  state.counters["segments"] = 100'000;
}
BENCHMARK(BM_StartupWithSavedQueue)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
