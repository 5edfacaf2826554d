// Assembly of a large file from cached yEnc parts by the decoder thread
// (decode, CRC-32 per part, positioned writes, MD5 of the joined file on its
// own thread), against plainly writing the same bytes, in the same pieces,
// to the same folder. Each pair runs in three places:
//   disk   the folder on disk, timed until the bytes are on the disk
//          (fdatasync at the end, as the kernel would write them anyway);
//   cache  the same folder, timed until the bytes are in the page cache;
//   tmpfs  /dev/shm, where no disk takes part.
// The parts stay shared between the cache and the decoder (no copy); the
// counter rss_growth_MB is how much the process grew during the assembly
// beyond the cached parts themselves, cpu_s the CPU seconds of all threads,
// sync_s the wait for the disk after the file was reported. BM_Md5OneStream
// is the ceiling: MD5 over one stream runs on one core, so no assembly that
// computes the digest while writing can beat it; BM_Md5Lanes digests several
// streams side by side on that one core.
//
// BM_AssembleAtDownloadRate: a feeder thread admits the parts at a steady
// download rate (BENCH_RATE_MBS MB/s of article bytes, default 1000) and
// queues the job with the last part, as the download does. The time is from
// the last part's arrival to the report: what a user waits for after the
// download.
//
//   bench_file_assembly [--benchmark_filter=disk] [--benchmark_min_time=...]
//   BENCH_ASSEMBLY_DIR=/some/disk/folder  (default: a temporary folder)
//   BENCH_RATE_MBS=400                    (the feeder's rate)
#include "engine/decode/ArticleCache.h"
#include "engine/decode/DecoderHost.h"
#include "engine/decode/Md5Compress.h"
#include "engine/decode/Md5Context.h"
#include "engine/decode/Md5Lanes.h"
#include "engine/decode/Md5Pipeline.h"
#include "engine/decode/TDecoderThread.h"
#include "support/ArticleEncoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr qsizetype PartBytes = 768'000; // decoded bytes per part
constexpr double DownloadRateMBs = 1000; // BM_AssembleAtDownloadRate

enum class TArrival {
  Cached, // the parts are in the cache
  Rate,   // admitted at a download rate
};

class BenchHost : public TDecoderHost {
public:
  TDecoderSettings CopySettings() override { return {}; }
  void DecodeProgress(const QString &, int) override {}
  void FileDecoded(const QString &, bool, const QString &Path, const QByteArray &,
                   const QString &Crc) override {
    std::lock_guard g(m_lock);
    m_path = Path;
    m_crc = Crc;
    ++m_done;
    m_cv.notify_all();
  }
  void DecodeFailed(const QString &, const QString &, bool) override {
    std::lock_guard g(m_lock);
    m_path.clear();
    ++m_done;
    m_cv.notify_all();
  }
  void SetIdle() override {}
  void HoldForSpace(qint64, const QString &) override {}
  QString waitDone(int n) {
    std::unique_lock l(m_lock);
    m_cv.wait(l, [&] { return m_done >= n; });
    return m_path;
  }

private:
  std::mutex m_lock;
  std::condition_variable m_cv;
  int m_done = 0;
  QString m_path;
  QString m_crc;
};

double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

qint64 residentBytes() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly))
    return 0;
  const QList<QByteArray> fields = f.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

enum class TPlace { Disk, Cache, Tmpfs };

// MB/s of article bytes the feeder of BM_AssembleAtDownloadRate admits.
double downloadRateMBs() {
  const double rate = qEnvironmentVariable("BENCH_RATE_MBS").toDouble();
  return rate > 0 ? rate : 1000;
}

// A fresh folder for one run: under BENCH_ASSEMBLY_DIR (or the system's
// temporary folder) on disk, under /dev/shm for tmpfs.
QString benchRoot(TPlace place) {
  if (place == TPlace::Tmpfs)
    return QStringLiteral("/dev/shm");
  const QByteArray env = qgetenv("BENCH_ASSEMBLY_DIR");
  return env.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(env);
}

void syncFile(const QString &path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
  ::fdatasync(fd);
  ::close(fd);
}

// Writes out what is still pending on the folder's file system, so one run's
// bytes are not written during the next.
void settle(const QString &folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
  ::syncfs(fd);
  ::close(fd);
}

const QByteArray &decodedPiece() {
  static const QByteArray piece = RandomBytes(PartBytes, 77);
  return piece;
}

// The articles of one posting of Parts parts: every part carries the same
// random bytes (the decoder does not care), so only one piece is encoded.
QList<QByteArray> posting(int parts) {
  const QByteArray &piece = decodedPiece();
  const qint64 total = qint64(parts) * PartBytes;
  const QByteArray lines = YencEncodeLines(piece, TYencFixture());
  QList<QByteArray> out;
  for (int p = 1; p <= parts; ++p) {
    const qint64 begin = qint64(p - 1) * PartBytes + 1;
    QByteArray a = "=ybegin part=" + QByteArray::number(p) + " total=" + QByteArray::number(parts) +
                   " line=128 size=" + QByteArray::number(total) +
                   " name=big.bin\r\n=ypart begin=" + QByteArray::number(begin) +
                   " end=" + QByteArray::number(begin + PartBytes - 1) + "\r\n" + lines +
                   "=yend size=" + QByteArray::number(PartBytes) +
                   " part=" + QByteArray::number(p) + " pcrc32=" + CrcHex(Crc32Of(piece)) + "\r\n";
    out.append(a);
  }
  return out;
}

void BM_AssembleCachedParts(benchmark::State &state, TPlace place, TArrival arrival) {
  const int parts = int(state.range(0));
  static QList<QByteArray> articles;
  if (articles.size() != parts)
    articles = posting(parts);
  qint64 encoded = 0;
  for (const QByteArray &a : articles)
    encoded += a.size();

  QTemporaryDir tmp(benchRoot(place) + QStringLiteral("/zendrik-bench-XXXXXX"));
  if (!tmp.isValid()) {
    state.SkipWithError("no folder");
    return;
  }
  const QString root = tmp.path();
  TArticleCache cache;
  JobQueue<TDecoderJob> jobs;
  BenchHost host;
  TDecoderThread thread(host, jobs, cache);
  thread.start();
  qint64 growth = 0;
  double cpu = 0;
  double syncSeconds = 0; // the wait for the disk after the file was reported
  int n = 0;
  for (auto _ : state) {
    const QString dest = root + QStringLiteral("/out");
    QDir(dest).removeRecursively();
    settle(root);
    const TDecoderJob job{root + QStringLiteral("/big"), dest, parts, QStringLiteral("s"),
                          QStringLiteral("big")};
    std::chrono::steady_clock::time_point from;
    qint64 before = 0;
    double cpuBefore = 0;
    if (arrival == TArrival::Rate) {
      // The feeder: each part arrives when the bytes before it would have
      // at the download rate; the job is queued with the last one.
      std::thread feeder([&] {
        const double rate = downloadRateMBs();
        const auto start = std::chrono::steady_clock::now();
        qint64 sent = 0;
        for (int p = 0; p < parts; ++p) {
          sent += articles[p].size();
          std::this_thread::sleep_until(start +
                                        std::chrono::microseconds(qint64(double(sent) / rate)));
          QByteArray shared = articles[p];
          cache.Admit(root, QStringLiteral("big"), p + 1, shared, qint64(1) << 40);
        }
        from = std::chrono::steady_clock::now();
        jobs.push(job);
      });
      feeder.join();
    } else {
      for (int p = 0; p < parts; ++p) {
        QByteArray shared = articles[p]; // shares the bytes: no copy
        cache.Admit(root, QStringLiteral("big"), p + 1, shared, qint64(1) << 40);
      }
      before = residentBytes();
      cpuBefore = processCpuSeconds();
      from = std::chrono::steady_clock::now();
      jobs.push(job);
    }
    const QString path = host.waitDone(++n);
    if (place == TPlace::Disk) {
      const auto synced = std::chrono::steady_clock::now();
      syncFile(path);
      syncSeconds +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - synced).count();
    }
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count());
    if (arrival != TArrival::Rate) {
      cpu += processCpuSeconds() - cpuBefore;
      growth = std::max(growth, residentBytes() - before);
    }
    if (QFileInfo(path).size() != qint64(parts) * PartBytes)
      state.SkipWithError("wrong size");
  }
  thread.stop(-1);
  state.SetBytesProcessed(state.iterations() * qint64(parts) * PartBytes);
  state.counters["encoded_MB"] = double(encoded) / 1e6;
  if (arrival != TArrival::Rate) {
    state.counters["rss_growth_MB"] = double(growth) / 1e6;
    state.counters["cpu_s"] = cpu / double(state.iterations());
  }
  if (place == TPlace::Disk)
    state.counters["sync_s"] = syncSeconds / double(state.iterations());
}

// The same decoded bytes, in the same pieces at the same offsets, written
// to a preallocated file in the same folder: the speed a plain writer gets.
void BM_PlainWrite(benchmark::State &state, TPlace place) {
  const int parts = int(state.range(0));
  const qint64 total = qint64(parts) * PartBytes;
  const QByteArray &piece = decodedPiece();
  QTemporaryDir tmp(benchRoot(place) + QStringLiteral("/zendrik-bench-XXXXXX"));
  if (!tmp.isValid()) {
    state.SkipWithError("no folder");
    return;
  }
  const QString path = tmp.filePath(QStringLiteral("plain.bin"));
  double cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QFile::remove(path);
    settle(tmp.path());
    const double cpuBefore = processCpuSeconds();
    state.ResumeTiming();
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::posix_fallocate(fd, 0, total);
    for (qint64 at = 0; at < total; at += PartBytes)
      if (::pwrite(fd, piece.constData(), size_t(PartBytes), at) != PartBytes)
        state.SkipWithError("write failed");
    if (place == TPlace::Disk)
      ::fdatasync(fd);
    ::close(fd);
    cpu += processCpuSeconds() - cpuBefore;
  }
  QFile::remove(path);
  state.SetBytesProcessed(state.iterations() * total);
  state.counters["cpu_s"] = cpu / double(state.iterations());
}

// MD5 over one stream cannot be split: its speed on one core is the ceiling
// of any file assembly that computes the digest while writing.
void BM_Md5OneStream(benchmark::State &state) {
  const QByteArray block = RandomBytes(1 << 20, 6);
  TMd5Context md5;
  for (auto _ : state)
    md5.update(block.constData(), size_t(block.size()));
  benchmark::DoNotOptimize(md5.finish());
  state.SetBytesProcessed(state.iterations() * block.size());
}
BENCHMARK(BM_Md5OneStream);

// MD5 of N streams side by side in the processor's vector lanes, as the
// decoder pool's shared helper digests the files being assembled at once:
// bytes_per_second counts all the streams.
void BM_Md5Lanes(benchmark::State &state) {
  const int lanes = int(state.range(0));
  if (lanes > md5compress::laneWidth()) {
    state.SkipWithError("this processor has fewer lanes");
    return;
  }
  constexpr size_t Blocks = (1 << 20) / 64;
  std::vector<QByteArray> data;
  md5compress::TState states[16] = {};
  md5compress::TState *statePtrs[16];
  const unsigned char *dataPtrs[16];
  for (int i = 0; i < lanes; ++i) {
    data.push_back(RandomBytes(Blocks * 64, quint32(20 + i)));
    statePtrs[i] = &states[i];
    dataPtrs[i] = reinterpret_cast<const unsigned char *>(data.back().constData());
  }
  for (auto _ : state)
    md5compress::lanes(statePtrs, dataPtrs, lanes, Blocks);
  benchmark::DoNotOptimize(states);
  state.SetBytesProcessed(state.iterations() * lanes * qint64(Blocks * 64));
}
BENCHMARK(BM_Md5Lanes)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(8)->Arg(16);

// The decoder pool's MD5 helpers as the program starts them (two helpers of
// a pair each) with N files assembled at once, each stream fed 256 KiB
// blocks by a thread of its own as a decoder thread hands over its filled
// buffers. cpu_s: the CPU seconds of all threads per 1 GiB digested (the
// feeders' copies included); solo_share: the rounds in which a helper
// digested one stream alone (a core spent on half the work of a pair).
void BM_Md5Helpers(benchmark::State &state) {
  const int streams = int(state.range(0));
  constexpr qsizetype PerStream = qsizetype(1) << 30;
  const QByteArray block = RandomBytes(TMd5Pipeline::BlockSize, 7);
  double cpu = 0;
  size_t solo = 0, shared = 0;
  for (auto _ : state) {
    TMd5Lanes lanes(2, 2);
    std::vector<std::unique_ptr<TMd5Pipeline>> pipelines;
    for (int i = 0; i < streams; ++i)
      pipelines.push_back(std::make_unique<TMd5Pipeline>(&lanes));
    const double cpuBefore = processCpuSeconds();
    std::vector<std::thread> feeders;
    for (int i = 0; i < streams; ++i)
      feeders.emplace_back([&, i] {
        TMd5Pipeline &md5 = *pipelines[size_t(i)];
        QByteArray buffer(block.size(), Qt::Uninitialized);
        for (qsizetype at = 0; at < PerStream / streams; at += block.size()) {
          std::memcpy(buffer.data(), block.constData(), size_t(block.size()));
          md5.take(buffer, block.size());
        }
        benchmark::DoNotOptimize(md5.finish());
      });
    for (std::thread &t : feeders)
      t.join();
    cpu += processCpuSeconds() - cpuBefore;
    solo += lanes.soloRounds();
    shared += lanes.sharedRounds();
  }
  state.SetBytesProcessed(state.iterations() * PerStream);
  state.counters["cpu_s"] = cpu / double(state.iterations());
  state.counters["solo_share"] = double(solo) / double(std::max<size_t>(1, solo + shared));
}
BENCHMARK(BM_Md5Helpers)->DenseRange(1, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

void registerPairs() {
  const std::pair<TPlace, const char *> places[] = {
      {TPlace::Disk, "disk"}, {TPlace::Cache, "cache"}, {TPlace::Tmpfs, "tmpfs"}};
  const std::pair<TArrival, const char *> arrivals[] = {
      {TArrival::Cached, "BM_AssembleCachedParts/"},
      {TArrival::Rate, "BM_AssembleAtDownloadRate/"}};
  for (const auto &[place, name] : places) {
    if (place == TPlace::Tmpfs && !QFileInfo(benchRoot(place)).isWritable())
      continue;
    for (const auto &[arrival, label] : arrivals) {
      benchmark::RegisterBenchmark((std::string(label) + name).c_str(),
                                   [place = place, arrival = arrival](benchmark::State &s) {
                                     BM_AssembleCachedParts(s, place, arrival);
                                   })
          ->Arg(1400)
          ->Iterations(3)
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime();
    }
    benchmark::RegisterBenchmark((std::string("BM_PlainWrite/") + name).c_str(),
                                 [place = place](benchmark::State &s) { BM_PlainWrite(s, place); })
        ->Arg(1400)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
}

} // namespace

int main(int argc, char **argv) {
  registerPairs();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
