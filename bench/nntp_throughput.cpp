// Received article bytes per second of the NNTP client: N connections (1 and
// 20), each a TNntpCli on its own thread and event loop, fetching BODY replies
// of a generated posting (768,000-byte parts) from the loopback news server,
// one request after another.
//
//   build/bench/bench_nntp_throughput [--benchmark_min_time=3]
//
// "bytes_per_second" is the total of unstuffed body bytes over all
// connections. BM_Inn2Bodies reads the same parts over one connection from
// Debian's inn2 on 127.0.0.1 (posted there first; skipped without inn2).

#include "engine/nntp/TNntpCli.h"
#include "support/GeneratedPosting.h"
#include "support/Inn2Server.h"
#include "support/NewsServerProcess.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <atomic>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

const testsupport::GeneratedPosting Posting{11, 768000ull * 40, 768000, "bench.bin"};
constexpr int PartsPerClient = 40;

NewsServerProcess *g_server = nullptr;
bool g_inn2 = false;

// What the caller takes of the body lines besides the body itself.
enum class TLineCalls {
  None,     // the body only
  EachLine, // every line's bytes counted, one call per line
  InRuns,   // as the download worker: the first lines each, then runs
};

double processCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// One connection: connects, fetches its parts, and answers the body bytes.
qint64 runClient(quint16 port, int firstPart, TLineCalls calls = TLineCalls::None) {
  QEventLoop loop;
  TNntpCli cli;
  cli.Host = QStringLiteral("127.0.0.1");
  cli.Port = QString::number(port);
  qint64 counted = 0;
  if (calls != TLineCalls::None)
    cli.OnMessageLine = [&](QByteArrayView line) { counted += line.size() + 2; };
  if (calls == TLineCalls::InRuns) {
    cli.OnMessageRun = [&](QByteArrayView run) { counted += run.size(); };
    cli.EachLineFirst = 31;
  }
  QByteArray body;
  body.reserve(1 << 20);
  qint64 total = 0;
  int done = 0;
  auto next = [&] {
    body.resize(0);
    const uint part = uint((firstPart + done) % PartsPerClient) + 1;
    cli.BodyByID(QString::fromStdString(Posting.messageId(part)), &body);
  };
  cli.OnRequestDone = [&](TNntpRequest rq, int err) {
    if (err != 0) {
      loop.quit();
      return;
    }
    if (rq != TNntpRequest::nntpConnect) {
      total += body.size();
      if (++done == PartsPerClient) {
        loop.quit();
        return;
      }
    }
    next();
  };
  cli.Connect();
  loop.exec();
  benchmark::DoNotOptimize(counted);
  return total;
}

void BM_NntpBodies(benchmark::State &state) {
  const int clients = int(state.range(0));
  qint64 bytes = 0;
  for (auto _ : state) {
    std::vector<std::thread> threads;
    std::atomic<qint64> total{0};
    for (int i = 0; i < clients; ++i)
      threads.emplace_back([&, i] { total += runClient(g_server->port(), i); });
    for (auto &t : threads)
      t.join();
    if (total.load() < qint64(clients) * PartsPerClient * Posting.partSize) {
      state.SkipWithError("a fetch failed");
      break;
    }
    bytes += total.load();
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_NntpBodies)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// 8 connections whose caller counts the body lines' bytes, one call per line
// (0) or in runs (1); cpu_s: the client process's CPU seconds per round (the
// server is a process of its own).
void BM_NntpBodyLines(benchmark::State &state) {
  const TLineCalls calls = state.range(0) ? TLineCalls::InRuns : TLineCalls::EachLine;
  constexpr int Clients = 8;
  qint64 bytes = 0;
  double cpu = 0;
  for (auto _ : state) {
    const double before = processCpuSeconds();
    std::vector<std::thread> threads;
    std::atomic<qint64> total{0};
    for (int i = 0; i < Clients; ++i)
      threads.emplace_back([&, i] { total += runClient(g_server->port(), i, calls); });
    for (auto &t : threads)
      t.join();
    cpu += processCpuSeconds() - before;
    bytes += total.load();
  }
  state.SetBytesProcessed(bytes);
  state.counters["cpu_s"] = cpu / double(state.iterations());
}
BENCHMARK(BM_NntpBodyLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Inn2Bodies(benchmark::State &state) {
  if (!g_inn2) {
    state.SkipWithError("inn2 is not available");
    return;
  }
  qint64 bytes = 0;
  for (auto _ : state) {
    const qint64 got = runClient(Inn2Server::port(), 0);
    if (got < qint64(PartsPerClient) * Posting.partSize) {
      state.SkipWithError("a fetch from inn2 failed");
      break;
    }
    bytes += got;
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_Inn2Bodies)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  NewsServerProcess server;
  server.addArguments({QStringLiteral("--threads"), QStringLiteral("8")});
  server.addPosting(Posting);
  if (!server.start()) {
    fprintf(stderr, "news server: %s\n", qPrintable(server.errorString()));
    return 1;
  }
  g_server = &server;
  // Warm the server's article cache.
  runClient(server.port(), 0);
  QString why;
  g_inn2 = Inn2Server::ensureRunning(&why) &&
           Inn2Server::post(Posting, QStringLiteral("alt.binaries.zendrik.test"), &why);
  if (!g_inn2)
    fprintf(stderr, "%s\n", qPrintable(why));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
