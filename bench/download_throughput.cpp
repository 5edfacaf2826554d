// Received article bytes per second of the whole download path: the
// connection control makes 20 real workers (Tleechth) that fetch a generated
// 1 GB posting (40 files of 25 MB) from the loopback news server into the
// program's article cache (1 GB limit), while the main thread serves their
// hand-out, row and pause calls, applies the results every 500 ms, and runs a
// 500 ms timer whose lateness is measured. Each file that reaches the decoder
// queue leaves the cache, as the decoder takes it.
//
//   build/bench/bench_download_throughput
//
// Counters: bytes_per_second (article bytes as received, over all
// connections), timer_late_ms (the 500 ms timer's worst lateness during the
// transfer), rss_growth_MB (peak resident memory above the level before the
// first transfer; to stay below the cache limit + 64 MB), cache_peak_MB (the
// most the cache held), rss_over_cache_MB (the growth less that peak: what the
// connections, the queue and the results use besides the cached bodies).
//
// BM_DownloadToPartFiles: the same with the default cache size of 0, so
// every article goes to its part file, and each finished file's part folder
// is deleted as the decoder's clean-up would. cpu_ms_per_GB: this process's
// CPU time (user + system, every thread; the news server runs apart) per GB
// received.

#include "engine/DownloadRig.h"
#include "engine/decode/ArticleCache.h"
#include "engine/decode/TDecoderJob.h"
#include "support/GeneratedFiles.h"
#include "support/NewsServerProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int Files = 40;
std::vector<testsupport::GeneratedPosting> postings() {
  std::vector<testsupport::GeneratedPosting> out;
  for (int i = 0; i < Files; ++i)
    out.push_back({std::uint64_t(31 + i), 25'000'000ull, 768'000,
                   "bulk.part" + std::to_string(i + 1) + ".rar"});
  return out;
}
const QString Group = QStringLiteral("alt.binaries.zendrik.test");
constexpr int Connections = 20;

NewsServerProcess *g_server = nullptr;
QString g_nzb;

constexpr qint64 CacheBytes = qint64(1) << 30;

qint64 statusKb(const char *key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly))
    return 0;
  for (const QByteArray &line : f.readAll().split('\n'))
    if (line.startsWith(key))
      return line.mid(qsizetype(strlen(key))).trimmed().split(' ').value(0).toLongLong();
  return 0;
}

struct RunResult {
  double seconds = 0;
  qint64 received = 0;
  qint64 worstLateMs = 0;
  qint64 cachePeak = 0;
  bool complete = false;
};

double cpuSeconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// Minor page faults so far: each fresh page an article body touches.
qint64 minorFaults() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return use.ru_minflt;
}

RunResult download(qint64 cacheLimit = CacheBytes) {
  RunResult out;
  QTemporaryDir dir;
  TArticleCache cache;
  DownloadRig rig(dir.filePath("temp"));
  rig.factory.setArticleCache(&cache);
  rig.options.ArticleCacheSize = cacheLimit;
  rig.connection.TickIntervalMs = 1000;
  rig.mainTimer.setInterval(500);
  if (!rig.importNzb(g_nzb, QStringLiteral("bulk"), dir.filePath("done")))
    return out;
  rig.addServer(g_server->port(), Connections);

  QElapsedTimer sinceTick;
  QTimer lateness;
  lateness.setTimerType(Qt::PreciseTimer);
  lateness.setInterval(500);
  QObject::connect(&lateness, &QTimer::timeout, [&] {
    out.worstLateMs = std::max(out.worstLateMs, sinceTick.restart() - 500);
    out.received += rig.queues.BytesSinceTick.take();
  });
  rig.queues.BytesSinceTick.take();
  QElapsedTimer clock;
  clock.start();
  sinceTick.start();
  lateness.start();
  // The decoder's side: a finished file's cached articles are taken and go.
  qsizetype decoded = 0;
  QTimer decoder;
  decoder.setInterval(20);
  QObject::connect(&decoder, &QTimer::timeout, [&] {
    out.cachePeak = std::max(out.cachePeak, cache.ArticleCacheBytes());
    for (const TDecoderJob &job : rig.DecoderJobs.takeAll()) {
      cache.DiscardCachedArticles(job.FileId);
      QDir(job.PartFolder).removeRecursively();
      ++decoded;
    }
  });
  decoder.start();
  rig.connect();
  out.complete = spinUntil([&] { return decoded >= Files; }, 120000);
  out.seconds = double(clock.nsecsElapsed()) / 1e9;
  out.received += rig.queues.BytesSinceTick.take();
  lateness.stop();
  rig.disconnect();
  return out;
}

qint64 g_baselineKb = 0;

void BM_DownloadToCache(benchmark::State &state) {
  qint64 bytes = 0;
  qint64 worst = 0;
  qint64 cachePeak = 0;
  double cpu = 0;
  qint64 faults = 0;
  for (auto _ : state) {
    const double before = cpuSeconds();
    const qint64 faultsBefore = minorFaults();
    const RunResult r = download(state.range(0) << 20);
    cpu += cpuSeconds() - before;
    faults += minorFaults() - faultsBefore;
    if (!r.complete) {
      state.SkipWithError("the download did not finish");
      break;
    }
    state.SetIterationTime(r.seconds);
    bytes += r.received;
    worst = std::max(worst, r.worstLateMs);
    cachePeak = std::max(cachePeak, r.cachePeak);
  }
  state.SetBytesProcessed(bytes);
  state.counters["timer_late_ms"] = double(worst);
  const double growthMb = double(statusKb("VmHWM:") - g_baselineKb) / 1024.0;
  state.counters["rss_growth_MB"] = growthMb;
  state.counters["cache_peak_MB"] = double(cachePeak) / 1048576.0;
  state.counters["rss_over_cache_MB"] = growthMb - double(cachePeak) / 1048576.0;
  state.counters["cpu_ms_per_GB"] = bytes > 0 ? cpu * 1e3 / (double(bytes) / 1e9) : 0;
  state.counters["minor_faults_per_GB"] = bytes > 0 ? double(faults) / (double(bytes) / 1e9) : 0;
}
// The argument: the cache's limit in MiB. 1024 holds the whole posting; 64
// fills up, so that articles are written out to make room and the room of
// the bodies let go serves the next ones.
BENCHMARK(BM_DownloadToCache)
    ->Arg(CacheBytes >> 20)
    ->Arg(64)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_DownloadToPartFiles(benchmark::State &state) {
  qint64 bytes = 0;
  double cpu = 0;
  for (auto _ : state) {
    const double before = cpuSeconds();
    const RunResult r = download(0);
    cpu += cpuSeconds() - before;
    if (!r.complete) {
      state.SkipWithError("the download did not finish");
      break;
    }
    state.SetIterationTime(r.seconds);
    bytes += r.received;
  }
  state.SetBytesProcessed(bytes);
  state.counters["cpu_ms_per_GB"] = bytes > 0 ? cpu * 1e3 / (double(bytes) / 1e9) : 0;
}
BENCHMARK(BM_DownloadToPartFiles)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  NewsServerProcess server;
  server.addArguments({QStringLiteral("--threads"), QStringLiteral("8"),
                       QStringLiteral("--cache-mb"), QStringLiteral("1200")});
  for (const auto &p : postings())
    server.addPosting(p);
  if (!server.start()) {
    fprintf(stderr, "news server: %s\n", qPrintable(server.errorString()));
    return 1;
  }
  g_server = &server;
  g_nzb = dir.filePath("bulk.nzb");
  if (!testsupport::writeGeneratedNzb(g_nzb, postings(), Group)) {
    fprintf(stderr, "cannot write the NZB\n");
    return 1;
  }
  g_baselineKb = statusKb("VmRSS:");
  download(); // fills the server's article cache
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
