// Save and reload of a queue of 100,000 segments (100 collections of 10 files
// of 100 segments), the reload of 2,000 small collections, and the
// next-waiting-segment lookup as segments are consumed.
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueStore.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void fill(QueueModel &model, int collections, int files, int parts) {
  for (int c = 0; c < collections; ++c) {
    auto coll = QueueModel::NewCollection();
    coll->Name = QStringLiteral("collection %1").arg(c);
    coll->Dirty = true;
    QueueTreeNode *cn = model.InsertCollection(std::move(coll), -1, QString::number(c));
    for (int f = 0; f < files; ++f) {
      auto file = QueueModel::NewFile();
      file->Name = QStringLiteral("some.posting.name.part%1.rar").arg(f);
      file->ResizeParts(parts);
      for (int p = 0; p < parts; ++p) {
        file->MessageIds[p] = "part" + QByteArray::number(p) + "of" + QByteArray::number(parts) +
                              ".abcdefghijklmnop@news.example.invalid";
        file->PartStates[p] = PartWaiting;
        file->PartSizes[p] = 768000;
      }
      file->Remaining = qint64(parts) * 768000;
      model.AppendFile(cn, std::move(file));
    }
  }
}

void BM_QueueSave100k(benchmark::State &state) {
  QTemporaryDir dir;
  QueueModel model;
  fill(model, 100, 10, 100);
  QueueStore store(model);
  for (auto _ : state) {
    store.downloadtreeSave(dir.path(), true);
  }
  state.counters["segments"] = 100000;
}
BENCHMARK(BM_QueueSave100k)->Unit(benchmark::kMillisecond);

// Collections, files each, segments each: 100 x 10 x 100, and the large
// queue of the whole-program benchmark's start, 2,000 x 8 x 10 (160,000
// segments in 2,000 files, read on a few threads and joined in order).
void BM_QueueLoad(benchmark::State &state) {
  const int collections = int(state.range(0));
  QTemporaryDir dir;
  {
    QueueModel model;
    fill(model, collections, int(state.range(1)), int(state.range(2)));
    QueueStore(model).downloadtreeSave(dir.path(), true);
  }
  for (auto _ : state) {
    QueueModel model;
    QueueStore(model).downloadtreeLoad(dir.path(), QStringLiteral("/tmp"));
    if (model.collectionCount() != collections) {
      state.SkipWithError("not every collection was loaded");
    }
  }
  state.counters["segments"] = double(state.range(0) * state.range(1) * state.range(2));
}
BENCHMARK(BM_QueueLoad)
    ->Args({100, 10, 100})
    ->Args({2000, 8, 10})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// Hands out every one of 100,000 segments; time per lookup (and start).
void BM_QueueHandOut100k(benchmark::State &state) {
  const int layout = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    QueueModel model;
    if (layout == 0) {
      fill(model, 100, 10, 100);
    } else {
      fill(model, 1, 1, 100000);
    }
    state.ResumeTiming();
    int n = 0;
    while (const QueueSegment s = model.FindNextWaitingSegment(46000, 5)) {
      model.StartSegment(s, QString());
      ++n;
    }
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_QueueHandOut100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
