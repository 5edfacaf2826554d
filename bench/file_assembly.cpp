// Assembly of a large file from cached yEnc parts by the decoder thread,
// against the speed of plainly writing the same number of bytes to the same
// disk. The parts stay shared between the cache and the decoder (no copy);
// the counter rss_growth_MB is how much the process grew during the
// assembly beyond the cached parts themselves.
//
//   bench_file_assembly --benchmark_filter=. [--benchmark_min_time=...]
//   BENCH_ASSEMBLY_DIR=/some/disk/folder  (default: a temporary folder)
#include "engine/ArticleCache.h"
#include "engine/DecoderHost.h"
#include "engine/Md5Context.h"
#include "engine/TDecoderThread.h"
#include "foundation/JobList.h"
#include "support/ArticleEncoder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <condition_variable>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

constexpr qsizetype PartBytes = 768'000; // decoded bytes per part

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

QString benchFolder(QTemporaryDir &tmp) {
  const QByteArray env = qgetenv("BENCH_ASSEMBLY_DIR");
  return env.isEmpty() ? tmp.path() : QString::fromLocal8Bit(env);
}

// The articles of one posting of Parts parts: every part carries the same
// random bytes (the decoder does not care), so only one piece is encoded.
QList<QByteArray> posting(int parts) {
  const QByteArray piece = RandomBytes(PartBytes, 77);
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

void BM_AssembleCachedParts(benchmark::State &state) {
  const int parts = int(state.range(0));
  static QList<QByteArray> articles;
  if (articles.size() != parts)
    articles = posting(parts);
  qint64 encoded = 0;
  for (const QByteArray &a : articles)
    encoded += a.size();

  QTemporaryDir tmp;
  const QString root = benchFolder(tmp);
  std::recursive_mutex cacheLock;
  TArticleCache cache(cacheLock);
  std::mutex jobLock;
  TJobList jobs(5, jobLock);
  BenchHost host;
  TDecoderThread thread(host, &jobs, &cache);
  thread.start();
  qint64 growth = 0;
  double cpu = 0;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const QString dest = root + QStringLiteral("/out");
    QDir(dest).removeRecursively();
    for (int p = 0; p < parts; ++p) {
      QByteArray shared = articles[p]; // shares the bytes: no copy
      cache.Admit(root, QStringLiteral("big"), p + 1, shared, qint64(1) << 40);
    }
    const qint64 before = residentBytes();
    const double cpuBefore = processCpuSeconds();
    state.ResumeTiming();
    jobs.append({root + QStringLiteral("/big"), dest, QString::number(parts), QStringLiteral("s"),
                 QStringLiteral("big")});
    thread.Resume();
    const QString path = host.waitDone(++n);
    // The bytes must be on the disk, as for the plain write below.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    ::fdatasync(fd);
    ::close(fd);
    cpu += processCpuSeconds() - cpuBefore;
    growth = std::max(growth, residentBytes() - before);
  }
  thread.stop(-1);
  QDir(root + QStringLiteral("/out")).removeRecursively();
  state.SetBytesProcessed(state.iterations() * qint64(parts) * PartBytes);
  state.counters["encoded_MB"] = double(encoded) / 1e6;
  state.counters["rss_growth_MB"] = double(growth) / 1e6;
  // CPU seconds of all threads (decoder and MD5) per assembly.
  state.counters["cpu_s"] = cpu / double(state.iterations());
}
BENCHMARK(BM_AssembleCachedParts)
    ->Arg(1400)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Writing the same bytes in 1 MB blocks to the same disk: the disk speed.
void BM_PlainDiskWrite(benchmark::State &state) {
  const qint64 total = state.range(0) * PartBytes;
  QTemporaryDir tmp;
  const QString path = benchFolder(tmp) + QStringLiteral("/plain.bin");
  const QByteArray block = RandomBytes(1 << 20, 5);
  for (auto _ : state) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::posix_fallocate(fd, 0, total);
    for (qint64 at = 0; at < total; at += block.size())
      if (::pwrite(fd, block.constData(), size_t(std::min<qint64>(block.size(), total - at)), at) <
          0)
        state.SkipWithError("write failed");
    ::fdatasync(fd);
    ::close(fd);
  }
  QFile::remove(path);
  state.SetBytesProcessed(state.iterations() * total);
}
BENCHMARK(BM_PlainDiskWrite)
    ->Arg(1400)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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

} // namespace

BENCHMARK_MAIN();
