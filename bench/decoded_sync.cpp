// What it costs to put the decoded files of one queue save on stable
// storage before their parts go: files written as the decoder writes them
// (the write-out started, not waited for), then synced together
// (SyncFilesTogether, as the queue saver does) or one after another, for
// comparison. The files lie in a folder below the current one (run it from
// a folder on the disk of the downloads: /tmp may be a tmpfs, where a sync
// costs nothing). Arguments: files per save, MB per file.
#include "foundation/SyncFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes count files of mb MB as the decoder does, the write-out started.
QStringList writeFiles(const QString &folder, int round, int count, int mb) {
  static const QByteArray block(1 << 20, 'z');
  QStringList paths;
  for (int i = 0; i < count; ++i) {
    const QString path = QStringLiteral("%1/r%2-f%3.bin").arg(folder).arg(round).arg(i);
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (int m = 0; m < mb; ++m) {
      if (::write(fd, block.constData(), size_t(block.size())) != block.size()) {
        break;
      }
    }
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
    paths << path;
  }
  return paths;
}

void removeFiles(const QStringList &paths) {
  for (const QString &path : paths) {
    QFile::remove(path);
  }
}

template <typename Sync> void run(benchmark::State &state, Sync sync) {
  QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-decoded-sync-XXXXXX"));
  const int count = int(state.range(0));
  const int mb = int(state.range(1));
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QStringList paths = writeFiles(dir.path(), round++, count, mb);
    state.ResumeTiming();
    sync(paths);
    state.PauseTiming();
    removeFiles(paths);
    state.ResumeTiming();
  }
  state.counters["files"] = count;
}

void BM_DecodedFilesSyncedTogether(benchmark::State &state) {
  run(state, [](const QStringList &paths) { benchmark::DoNotOptimize(SyncFilesTogether(paths)); });
}

void BM_DecodedFilesSyncedOneByOne(benchmark::State &state) {
  run(state, [](const QStringList &paths) {
    for (const QString &path : paths) {
      benchmark::DoNotOptimize(SyncFilesTogether({path}));
    }
  });
}

// A save's decoded files: one large file, a few, a burst of small ones.
void Shapes(benchmark::internal::Benchmark *b) {
  b->Args({1, 64})->Args({4, 16})->Args({16, 4})->Args({64, 1});
}

BENCHMARK(BM_DecodedFilesSyncedTogether)
    ->Apply(Shapes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DecodedFilesSyncedOneByOne)
    ->Apply(Shapes)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
