// The block scan over a file whose start is shifted (its first byte is
// missing, so no block stands at its place): the window slides over the
// first block, then finds every block one byte early, each confirmed by its
// MD5. And the slide alone, over data that holds no block of the set (the
// rolling CRC-32 and one look-up per byte). And an intact small file (1 MB,
// 32 KiB blocks, as in a collection of a few small files), where the cost is
// what the scan sets up and clears beside the file's bytes. Figures in MB/s
// of the scanned file.
//
// The sets (one 64 MiB file, 64 KiB blocks; one 1 MB file) are made once in
// $ZENDRIK_BENCH_DIR/par2-scan (default /tmp/zendrik-par2-bench/par2-scan)
// and kept for later runs. Run: build/bench/bench_par2_scan
#include "foundation/AllocatorTuning.h"
#include "postprocess/TPar2.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

constexpr qint64 FileSize = 64LL * 1024 * 1024;
constexpr int BlockSize = 64 * 1024;
constexpr qint64 SmallFileSize = 1'000'000;
constexpr int SmallBlockSize = 32 * 1024;

QString benchDir() {
  const QByteArray env = qgetenv("ZENDRIK_BENCH_DIR");
  return (env.isEmpty() ? QStringLiteral("/tmp/zendrik-par2-bench") : QString::fromLocal8Bit(env)) +
         QStringLiteral("/par2-scan/");
}

QByteArray randomBytes(qint64 size, quint32 seed) {
  QByteArray out(size, Qt::Uninitialized);
  QRandomGenerator(seed).fillRange(reinterpret_cast<quint32 *>(out.data()), size / 4);
  return out;
}

bool writeFile(const QString &path, const QByteArray &data) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

void makeSet(const QString &folder, const QString &setName, const QString &dataName,
             int blockSize) {
  QProcess p;
  p.setWorkingDirectory(folder);
  p.start(QStringLiteral("par2"),
          {QStringLiteral("create"), QStringLiteral("-q"), QStringLiteral("-t1"),
           QStringLiteral("-s%1").arg(blockSize), QStringLiteral("-c1"), QStringLiteral("-n1"),
           setName, dataName});
  p.waitForFinished(-1);
}

// Makes the sets once; later runs find them by their marker file.
const QString &fixture() {
  static const QString dir = [] {
    const QString d = benchDir();
    if (QFile::exists(d + QStringLiteral("ready2"))) {
      return d;
    }
    QDir(d).removeRecursively();
    QDir().mkpath(d);
    const QByteArray data = randomBytes(FileSize, 4711);
    writeFile(d + QStringLiteral("data.bin"), data);
    writeFile(d + QStringLiteral("shifted.bin"), data.mid(1));
    writeFile(d + QStringLiteral("foreign.bin"), randomBytes(FileSize / 4, 99));
    makeSet(d, QStringLiteral("set.par2"), QStringLiteral("data.bin"), BlockSize);
    writeFile(d + QStringLiteral("small.bin"), randomBytes(SmallFileSize, 7));
    makeSet(d, QStringLiteral("small.par2"), QStringLiteral("small.bin"), SmallBlockSize);
    writeFile(d + QStringLiteral("ready2"), "1");
    return d;
  }();
  return dir;
}

void scan(benchmark::State &state, const QString &name, int expectedBlocks,
          const QString &setName = QStringLiteral("set.par2")) {
  TPar2 loaded;
  TPar2LoadResult r;
  loaded.LoadPar2File(fixture() + setName, r);
  if (!r.Success) {
    state.SkipWithError("the bench set did not load (is par2 installed?)");
    return;
  }
  const qint64 bytes = QFile(fixture() + name).size();
  for (auto _ : state) {
    TPar2 set = loaded;
    TPar2LoadResult found;
    set.ScanFile(fixture() + name, found);
    if (found.Added != expectedBlocks) {
      state.SkipWithError("unexpected block count");
    }
    benchmark::DoNotOptimize(found.Added);
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

// The first block is gone; every other block is found one byte early.
void BM_ScanFileWithShiftedStart(benchmark::State &state) {
  scan(state, QStringLiteral("shifted.bin"), int(FileSize / BlockSize) - 1);
}
BENCHMARK(BM_ScanFileWithShiftedStart)->Unit(benchmark::kMillisecond)->UseRealTime();

// No block at all: the window slides over every byte.
void BM_ScanSlideOnly(benchmark::State &state) {
  scan(state, QStringLiteral("foreign.bin"), 0);
}
BENCHMARK(BM_ScanSlideOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// An intact file of a few hundred KB to a few MB, its blocks at their places.
void BM_ScanSmallIntactFile(benchmark::State &state) {
  scan(state, QStringLiteral("small.bin"),
       int((SmallFileSize + SmallBlockSize - 1) / SmallBlockSize), QStringLiteral("small.par2"));
}
BENCHMARK(BM_ScanSmallIntactFile)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  tuneAllocator(); // as the program does: the scan's buffers get pages of their own
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
