// Received article bytes per second of the whole download path: the
// connection control makes 20 real workers (Tleechth) that fetch a generated
// 1 GB posting from the loopback news server into the article cache, while
// the main thread serves their hand-out, row and pause calls, applies the
// results, and runs a 500 ms timer whose lateness is measured.
//
//   build/bench/bench_download_throughput
//
// Counters: bytes_per_second (article bytes as received, over all
// connections), timer_late_ms (the 500 ms timer's worst lateness during the
// transfer), rss_growth_MB (peak resident memory above the level before the
// first transfer; the cache here drops what it is given, as the decoder
// would drain it).

#include "engine/DownloadRig.h"
#include "support/GeneratedFiles.h"
#include "support/NewsServerProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <benchmark/benchmark.h>

namespace {

const testsupport::GeneratedPosting Posting{31, 1'000'000'000ull, 768'000, "bulk.bin"};
const QString Group = QStringLiteral("alt.binaries.zendrik.test");
constexpr int Connections = 20;

NewsServerProcess *g_server = nullptr;
QString g_nzb;

// The article cache as the workers see it: it takes every body and drops it.
class DrainedCache : public ArticleCacheAdmission {
public:
  bool Admit(const QString &, const QString &, int, QByteArray &body, qint64) override {
    bytes += body.size();
    body = QByteArray();
    return true;
  }
  std::atomic<qint64> bytes{0};
};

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
  bool complete = false;
};

RunResult download() {
  RunResult out;
  QTemporaryDir dir;
  DrainedCache cache;
  DownloadRig rig(dir.filePath("temp"));
  rig.factory.setArticleCache(&cache);
  rig.options.ArticleCacheSize = qint64(1) << 30;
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
    out.received += takeBytesSinceTick();
  });
  takeBytesSinceTick();
  QElapsedTimer clock;
  clock.start();
  sinceTick.start();
  lateness.start();
  rig.connect();
  out.complete = rig.waitForDecoderJobs(1, 120000);
  out.seconds = double(clock.nsecsElapsed()) / 1e9;
  out.received += takeBytesSinceTick();
  lateness.stop();
  rig.disconnect();
  return out;
}

qint64 g_baselineKb = 0;

void BM_DownloadToCache(benchmark::State &state) {
  qint64 bytes = 0;
  qint64 worst = 0;
  for (auto _ : state) {
    const RunResult r = download();
    if (!r.complete) {
      state.SkipWithError("the download did not finish");
      break;
    }
    state.SetIterationTime(r.seconds);
    bytes += r.received;
    worst = std::max(worst, r.worstLateMs);
  }
  state.SetBytesProcessed(bytes);
  state.counters["timer_late_ms"] = double(worst);
  state.counters["rss_growth_MB"] = double(statusKb("VmHWM:") - g_baselineKb) / 1024.0;
}
BENCHMARK(BM_DownloadToCache)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  NewsServerProcess server;
  server.addArguments({QStringLiteral("--threads"), QStringLiteral("8"),
                       QStringLiteral("--cache-mb"), QStringLiteral("1200")});
  server.addPosting(Posting);
  if (!server.start()) {
    fprintf(stderr, "news server: %s\n", qPrintable(server.errorString()));
    return 1;
  }
  g_server = &server;
  g_nzb = dir.filePath("bulk.nzb");
  if (!testsupport::writeGeneratedNzb(g_nzb, {Posting}, Group)) {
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
