// Extraction of a stored 1 GB RAR set (four 256 MB entries in ~100 MB
// volumes) compared with reading the same volumes with `cat` to /dev/null, and
// with `cat` into a file on the same disk (a copy writes what it reads, as the
// extraction does). The warm runs read from the page cache after a warm-up;
// the cold runs ("cold:1") drop the page cache before each iteration (as root: sync and
// "3" into /proc/sys/vm/drop_caches), so cat and the extraction both read from
// the disk; they skip themselves when the cache cannot be dropped. The
// extraction also checks the CRC-32 of every entry.
//
//   build/bench/bench_rar_extract --benchmark_min_time=6
//   build/bench/bench_rar_extract --benchmark_filter=cold:1 --benchmark_min_time=6
//   build/bench/bench_rar_extract --benchmark_filter=Versus --benchmark_min_time=6
//
// The set is generated once under $TMPDIR/zendrik-bench-rar and kept; remove
// the folder when done.

#include "postprocess/PostProcessHooks.h"
#include "postprocess/RarExtract.h"
#include "support/RarWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr qint64 EntrySize = 256ll * 1024 * 1024;
constexpr int EntryCount = 4;
constexpr qint64 VolumeData = 100ll * 1024 * 1024;

class QuietHooks : public PostProcessHooks {
public:
  void Log(bool, const QString &, quint8) override {}
  void ReportProgress(int, int) override {}
};

QString benchFolder() {
  return QDir::tempPath() + "/zendrik-bench-rar";
}

const QStringList &volumes() {
  static const QStringList paths = [] {
    const QString folder = benchFolder() + "/set";
    QDir dir(folder);
    QStringList existing = dir.entryList({"big.r*"}, QDir::Files, QDir::Name);
    qint64 total = 0;
    for (const QString &name : existing) {
      total += QFileInfo(dir.filePath(name)).size();
    }
    if (total < EntryCount * EntrySize) {
      dir.removeRecursively();
      QDir().mkpath(folder);
      QList<RarFixtureEntry> entries;
      for (int i = 0; i < EntryCount; ++i) {
        QByteArray data(EntrySize, Qt::Uninitialized);
        quint32 x = 2463534242u + quint32(i);
        auto *words = reinterpret_cast<quint32 *>(data.data());
        for (qint64 w = 0; w < EntrySize / 4; ++w) {
          x ^= x << 13;
          x ^= x >> 17;
          x ^= x << 5;
          words[w] = x;
        }
        entries.append({QString("part%1.mkv").arg(i), data});
      }
      RarFixtureOptions o;
      o.volumeDataSize = VolumeData;
      RarWriter::write(folder + "/big", entries, o);
      existing = dir.entryList({"big.r*"}, QDir::Files, QDir::Name);
    }
    QStringList out;
    // big.rar first, then big.r00, big.r01, ...
    existing.sort();
    existing.removeAll("big.rar");
    out << dir.filePath("big.rar");
    for (const QString &name : existing) {
      out << dir.filePath(name);
    }
    return out;
  }();
  return paths;
}

qint64 setBytes() {
  qint64 total = 0;
  for (const QString &v : volumes()) {
    total += QFileInfo(v).size();
  }
  return total;
}

// Writes back and drops the page cache; false (with the reason) when this
// process may not.
bool dropPageCache(QString &why) {
  ::sync();
  const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
  if (fd < 0 || ::write(fd, "3\n", 2) != 2) {
    why = QStringLiteral("cannot drop the page cache (needs root and a writable "
                         "/proc/sys/vm/drop_caches): %1")
              .arg(QString::fromLocal8Bit(strerror(errno)));
    if (fd >= 0) {
      ::close(fd);
    }
    return false;
  }
  ::close(fd);
  return true;
}

// Before a timed step: drops the cache when cold, pausing the clock meanwhile.
bool prepareIteration(benchmark::State &state, bool cold) {
  if (!cold) {
    return true;
  }
  state.PauseTiming();
  QString why;
  const bool ok = dropPageCache(why);
  state.ResumeTiming();
  if (!ok) {
    state.SkipWithError(why.toLocal8Bit().constData());
  }
  return ok;
}

void BM_CatVolumes(benchmark::State &state) {
  const QStringList vols = volumes();
  const bool cold = state.range(0) != 0;
  for (auto _ : state) {
    if (!prepareIteration(state, cold)) {
      break;
    }
    QProcess cat;
    cat.setStandardOutputFile(QProcess::nullDevice());
    cat.start("cat", vols);
    cat.waitForFinished(-1);
    if (cat.exitCode() != 0) {
      state.SkipWithError("cat failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * setBytes());
}

// The same bytes read and written again, as any copy to the disk must.
void BM_CatVolumesToFile(benchmark::State &state) {
  const QStringList vols = volumes();
  const QString target = benchFolder() + "/cat-copy";
  const bool cold = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    QFile::remove(target);
    state.ResumeTiming();
    if (!prepareIteration(state, cold)) {
      break;
    }
    QProcess cat;
    cat.setStandardOutputFile(target);
    cat.start("cat", vols);
    cat.waitForFinished(-1);
    if (cat.exitCode() != 0) {
      state.SkipWithError("cat failed");
    }
  }
  QFile::remove(target);
  state.SetBytesProcessed(state.iterations() * setBytes());
}

RarExtractJob benchJob() {
  RarExtractJob job;
  job.Folder = benchFolder() + "/set";
  for (const QString &v : volumes()) {
    job.Files << QFileInfo(v).fileName();
  }
  job.UnrarDir = benchFolder() + "/out";
  return job;
}

bool extractSet(const RarExtractJob &job) {
  QuietHooks hooks;
  RarExtractSettings settings;
  settings.DeleteUnraredFiles = false;
  RarExtractor extractor(hooks, settings);
  return extractor.ExtractSet(job) == RarExtractor::Result::Extracted;
}

void BM_ExtractStoredSet(benchmark::State &state) {
  const RarExtractJob job = benchJob();
  const bool cold = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    QDir(job.UnrarDir).removeRecursively();
    state.ResumeTiming();
    if (!prepareIteration(state, cold)) {
      break;
    }
    if (!extractSet(job)) {
      state.SkipWithError("extraction failed");
    }
  }
  QDir(job.UnrarDir).removeRecursively();
  state.SetBytesProcessed(state.iterations() * EntryCount * EntrySize);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Cold cat to /dev/null and the cold extraction in turn within each
// iteration: the disk's speed drifts over seconds on a shared machine, so the
// ratio of each pair holds better than figures from runs apart. The time
// shown is the extraction's; the counters give the medians of both speeds
// and of the pairs' ratios (extraction over cat, 1 = as fast as cat), and
// the lowest and highest ratio.
void BM_ColdExtractVersusCat(benchmark::State &state) {
  const QStringList vols = volumes();
  const RarExtractJob job = benchJob();
  std::vector<double> catSpeeds;     // GB/s per pair
  std::vector<double> extractSpeeds; // GB/s per pair
  std::vector<double> ratios;        // extraction over cat per pair
  const auto timed = [](const auto &step) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = step();
    return ok ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
              : -1.0;
  };
  qint64 pairs = 0;
  for (auto _ : state) {
    QDir(job.UnrarDir).removeRecursively();
    QString why;
    // Each goes first in every other iteration: neither gains from the order.
    const bool catFirst = (pairs++ % 2) == 0;
    double cat = 0;
    double extract = 0;
    for (int step = 0; step < 2; ++step) {
      if (!dropPageCache(why)) {
        break;
      }
      if ((step == 0) == catFirst) {
        cat = timed([&] {
          QProcess p;
          p.setStandardOutputFile(QProcess::nullDevice());
          p.start("cat", vols);
          return p.waitForFinished(-1) && p.exitCode() == 0;
        });
      } else {
        extract = timed([&] { return extractSet(job); });
      }
    }
    if (!why.isEmpty()) {
      state.SkipWithError(why.toLocal8Bit().constData());
      break;
    }
    if (cat < 0 || extract < 0) {
      state.SkipWithError("cat or the extraction failed");
      break;
    }
    catSpeeds.push_back(double(setBytes()) / cat / 1e9);
    extractSpeeds.push_back(double(EntryCount * EntrySize) / extract / 1e9);
    ratios.push_back(extractSpeeds.back() / catSpeeds.back());
    state.SetIterationTime(extract);
  }
  QDir(job.UnrarDir).removeRecursively();
  if (!ratios.empty()) {
    state.counters["cat_GBps"] = median(catSpeeds);
    state.counters["extract_GBps"] = median(extractSpeeds);
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  }
}

// Argument 0: from the page cache; 1 (the "Cold" runs): from the disk.
void warmAndCold(benchmark::internal::Benchmark *b) {
  b->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_CatVolumes)->Apply(warmAndCold);
BENCHMARK(BM_CatVolumesToFile)->Apply(warmAndCold);
BENCHMARK(BM_ExtractStoredSet)->Apply(warmAndCold);
BENCHMARK(BM_ColdExtractVersusCat)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  volumes(); // generate before timing
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
