// Verification of an intact 1 GiB set by the block scan, against
// "par2 verify" on the same files; and the scan of a file whose data is
// shifted by inserted bytes, against the same file intact.
//
// The set (8 files of 128 MiB, 1 MiB blocks) is made once in
// $ZENDRIK_BENCH_DIR (default /tmp/zendrik-par2-bench) and kept for later
// runs. Run: build/bench/bench_par2_verify --benchmark_min_time=1
#include "postprocess/TPar2.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

constexpr int FileCount = 8;
constexpr qint64 FileSize = 128LL * 1024 * 1024;
constexpr int BlockSize = 1024 * 1024;

QString benchDir() {
  const QByteArray env = qgetenv("ZENDRIK_BENCH_DIR");
  return env.isEmpty() ? QStringLiteral("/tmp/zendrik-par2-bench") : QString::fromLocal8Bit(env);
}

QString dataName(int i) {
  return QStringLiteral("data%1.bin").arg(i);
}

bool writeRandom(const QString &path, qint64 size, quint32 seed) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    return false;
  }
  QRandomGenerator gen(seed);
  QByteArray chunk(8 * 1024 * 1024, Qt::Uninitialized);
  for (qint64 left = size; left > 0;) {
    gen.fillRange(reinterpret_cast<quint32 *>(chunk.data()), chunk.size() / 4);
    const qint64 n = qMin<qint64>(left, chunk.size());
    if (f.write(chunk.constData(), n) != n) {
      return false;
    }
    left -= n;
  }
  return true;
}

// Makes the set once; later runs find it by its marker file.
const QString &fixture() {
  static const QString dir = [] {
    const QString d = benchDir() + QLatin1Char('/');
    if (QFile::exists(d + QStringLiteral("ready"))) {
      return d;
    }
    QDir().mkpath(d);
    QStringList names;
    for (int i = 0; i < FileCount; ++i) {
      writeRandom(d + dataName(i), FileSize, quint32(1000 + i));
      names << dataName(i);
    }
    QProcess p;
    p.setWorkingDirectory(d);
    p.start(QStringLiteral("par2"),
            QStringList{QStringLiteral("create"), QStringLiteral("-q"),
                        QStringLiteral("-s%1").arg(BlockSize), QStringLiteral("-c40"),
                        QStringLiteral("-n1"), QStringLiteral("set.par2")} +
                names);
    p.waitForFinished(-1);
    // The shifted copy of file 0: 7 bytes inserted every 16 MiB, one byte
    // damaged in the middle.
    QFile in(d + dataName(0));
    in.open(QIODevice::ReadOnly);
    QByteArray all = in.readAll();
    all[all.size() / 2] = char(all[all.size() / 2] ^ 1);
    for (qint64 at = all.size() - 1000; at > 0; at -= 16 * 1024 * 1024) {
      all.insert(at, "shifted", 7);
    }
    QFile out(d + QStringLiteral("shifted.bin"));
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    out.write(all);
    out.close();
    QFile ready(d + QStringLiteral("ready"));
    ready.open(QIODevice::WriteOnly);
    return d;
  }();
  return dir;
}

TPar2 loadSet() {
  TPar2 set;
  TPar2LoadResult r;
  set.LoadPar2File(fixture() + QStringLiteral("set.par2"), r);
  if (!r.Success) {
    qFatal("the bench set did not load");
  }
  return set;
}

void BM_ScanIntactSet(benchmark::State &state) {
  const TPar2 loaded = loadSet();
  for (auto _ : state) {
    TPar2 set = loaded;
    for (int i = 0; i < FileCount; ++i) {
      TPar2LoadResult r;
      set.ScanFile(fixture() + dataName(i), r);
      benchmark::DoNotOptimize(r.Added);
    }
    if (set.FoundBlocks != set.TotalBlocks) {
      state.SkipWithError("blocks missing");
    }
  }
  state.SetBytesProcessed(state.iterations() * FileCount * FileSize);
}
BENCHMARK(BM_ScanIntactSet)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Par2VerifyIntactSet(benchmark::State &state) {
  fixture();
  for (auto _ : state) {
    QProcess p;
    p.setWorkingDirectory(fixture());
    p.start(QStringLiteral("par2"),
            {QStringLiteral("verify"), QStringLiteral("-q"), QStringLiteral("set.par2")});
    p.waitForFinished(-1);
    if (p.exitCode() != 0) {
      state.SkipWithError("par2 verify failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * FileCount * FileSize);
}
BENCHMARK(BM_Par2VerifyIntactSet)->Unit(benchmark::kMillisecond)->UseRealTime();

void scanOne(benchmark::State &state, const QString &name) {
  const TPar2 loaded = loadSet();
  qint64 bytes = QFile(fixture() + name).size();
  for (auto _ : state) {
    TPar2 set = loaded;
    TPar2LoadResult r;
    set.ScanFile(fixture() + name, r);
    benchmark::DoNotOptimize(r.Added);
    state.counters["blocks"] = r.Added;
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_ScanIntactFile(benchmark::State &state) {
  scanOne(state, dataName(0));
}
BENCHMARK(BM_ScanIntactFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanShiftedDamagedFile(benchmark::State &state) {
  scanOne(state, QStringLiteral("shifted.bin"));
}
BENCHMARK(BM_ScanShiftedDamagedFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// A file that holds no block of the set: the window slides over every byte
// (the rolling CRC and one look-up per position).
void BM_SlideThroughForeignFile(benchmark::State &state) {
  const QString name = QStringLiteral("foreign.bin");
  if (!QFile::exists(fixture() + name)) {
    writeRandom(fixture() + name, 32LL * 1024 * 1024, 77);
  }
  scanOne(state, name);
}
BENCHMARK(BM_SlideThroughForeignFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
