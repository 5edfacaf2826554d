/*
 * Runs a real TDecoderThread on a temporary directory and lets a test wait for what it reports. A
 * test lays parts into a folder or the cache, then queues a job, which wakes the thread; the
 * thread calls the host, which stores the call under its lock and signals the waiting test.
 * Settings belong before the job they are meant for, and parts before their job once the thread
 * runs. TearDown stops the thread while the objects it refers to still exist.
 */
#pragma once

// A decoder thread over its own job list and article cache, with a host that
// records what the thread reports, and helpers that lay out part folders.
#include "engine/decode/ArticleCache.h"
#include "engine/decode/DecoderHost.h"
#include "engine/decode/TDecoderThread.h"
#include "foundation/Log.h"
#include "support/TestFiles.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

// Filled by position from the arguments of FileDecoded, so the order of the members matters.
struct TDecodedReport {
  QString FileId;
  bool NoPostProcessing = false;
  QString Path;
  QByteArray Md5;
  QString Crc;
};

struct TDecodeFailure {
  QString FileId;
  QString Error;
  bool WaitsForSpace = false;
};

// Runs on the decoder thread (no main context): every member is guarded.
class RecordingDecoderHost : public TDecoderHost {
public:
  TDecoderSettings CopySettings() override {
    std::lock_guard g(m_lock);
    return Settings;
  }
  // Sends no signal, so a wait on LastPercent alone is not woken by progress.
  void DecodeProgress(const QString &, int Percent) override {
    std::lock_guard g(m_lock);
    LastPercent = Percent;
  }
  void FileDecoded(const QString &FileId, bool NoPostProcessing, const QString &DecodedPath,
                   const QByteArray &FileMD5, const QString &CRCHex) override {
    std::lock_guard g(m_lock);
    Reports.push_back({FileId, NoPostProcessing, DecodedPath, FileMD5, CRCHex});
    m_changed.notify_all();
  }
  void DecodeFailed(const QString &FileId, const QString &Error, bool WaitsForSpace) override {
    std::lock_guard g(m_lock);
    Failures.push_back({FileId, Error, WaitsForSpace});
    m_changed.notify_all();
  }
  void FollowEnded(const QString &FileId, const QList<int> &LostParts) override {
    std::lock_guard g(m_lock);
    EndedFollows.push_back({FileId, LostParts});
    m_changed.notify_all();
  }
  void SetIdle() override {
    std::lock_guard g(m_lock);
    ++Idles;
    m_changed.notify_all();
  }
  void HoldForSpace(qint64 Needed, const QString &Drive) override {
    std::lock_guard g(m_lock);
    HeldNeed = Needed;
    HeldDrive = Drive;
    ++Holds;
    m_changed.notify_all();
  }

  // Waits until Pred() holds (under the lock); false after TimeoutMs, scaled.
  template <typename P> bool waitUntil(P Pred, int TimeoutMs = 10000) {
    // Pred runs with m_lock held, and the mutex is not recursive: it must read the members
    // directly and not call reports() or the other locking getters.
    std::unique_lock l(m_lock);
    return m_changed.wait_for(l, std::chrono::milliseconds(testWaitMs(TimeoutMs)), Pred);
  }
  // Counts all reports since the host was made, not those since the last wait.
  bool waitReports(int N) {
    return waitUntil([&] { return int(Reports.size()) >= N; });
  }
  bool waitFailures(int N) {
    return waitUntil([&] { return int(Failures.size()) >= N; });
  }
  std::vector<std::pair<QString, QList<int>>> endedFollows() {
    std::lock_guard g(m_lock);
    return EndedFollows;
  }
  std::vector<TDecodeFailure> failures() {
    std::lock_guard g(m_lock);
    return Failures;
  }
  std::vector<TDecodedReport> reports() {
    std::lock_guard g(m_lock);
    return Reports;
  }
  // Gives the first report for the file, or an empty one if there is none, so wait for the report
  // first.
  TDecodedReport report(const QString &FileId) {
    std::lock_guard g(m_lock);
    for (const TDecodedReport &r : Reports)
      if (r.FileId == FileId)
        return r;
    return {};
  }

  TDecoderSettings Settings;
  std::vector<TDecodedReport> Reports;
  std::vector<TDecodeFailure> Failures;
  std::vector<std::pair<QString, QList<int>>> EndedFollows; // file, lost parts
  int Idles = 0;
  int Holds = 0;
  qint64 HeldNeed = 0;
  QString HeldDrive;
  // Stays -1 until the first progress call.
  int LastPercent = -1;

private:
  std::mutex m_lock;
  std::condition_variable m_changed;
};

class DecoderThreadFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    m_temp = m_dir.filePath(QStringLiteral("temp"));
    m_dest = m_dir.filePath(QStringLiteral("dest"));
    QDir().mkpath(m_dest);
    m_host.Settings.DataDir = m_dir.filePath(QStringLiteral("data"));
    // Created but not started, so a test can still change settings or queue jobs first.
    m_thread = std::make_unique<TDecoderThread>(m_host, m_jobs, m_cache);
    m_timings.IdleLookMs = 20;
    m_timings.RetryDelayMs = 1;
    m_timings.ReadAttempts = 3;
    m_timings.PutBackLimit = 2;
    m_timings.ProgressEveryMs = 0;
    m_thread->setTimings(m_timings);
    // Called by the decoder with the test's value in place of the real disk space; m_free is
    // atomic because a test may change it meanwhile.
    m_thread->setFreeSpace([this](const QString &) { return m_free.load(); });
    // Drops lines that earlier tests in the same process left behind.
    LogQueue.clear();
  }
  void TearDown() override {
    // TearDown also runs after a failed ASSERT in SetUp, when there may be no thread yet.
    if (m_thread) {
      EXPECT_TRUE(m_thread->stop(10000));
    }
  }

  QString partFolder(const QString &fileId) const { return m_temp + QLatin1Char('/') + fileId; }
  void writePart(const QString &fileId, int n, const QByteArray &body) {
    QDir().mkpath(partFolder(fileId));
    QFile f(partFolder(fileId) + QStringLiteral("/part.") + QString::number(n));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(body);
  }
  void cachePart(const QString &fileId, int n, const QByteArray &body) {
    QByteArray b = body;
    ASSERT_TRUE(m_cache.Admit(m_temp, fileId, n, b, qint64(1) << 40));
  }
  void queue(const QString &fileId, int partCount, const QString &subject = QStringLiteral("s"),
             const QString &dest = QString()) {
    // The job is pushed before Resume, so the woken thread finds it. An empty dest means m_dest.
    m_jobs.push({partFolder(fileId), dest.isEmpty() ? m_dest : dest, partCount, subject, fileId});
    m_thread->Resume();
  }
  void start() { m_thread->start(); }
  // Runs the queued jobs and waits for N reports.
  void runJobs(int n) {
    start();
    ASSERT_TRUE(m_host.waitReports(n));
  }
  // Takes the lines out of the queue; a second call returns only newer ones.
  QStringList logLines() {
    QStringList lines;
    for (const auto &e : LogQueue.takeAll())
      lines << e->Text;
    return lines;
  }
  static bool anyContains(const QStringList &lines, const QString &text) {
    for (const QString &l : lines)
      if (l.contains(text))
        return true;
    return false;
  }

  QTemporaryDir m_dir;
  QString m_temp;
  QString m_dest;
  RecordingDecoderHost m_host;
  JobQueue<TDecoderJob> m_jobs;
  TArticleCache m_cache;
  std::atomic<qint64> m_free{qint64(1) << 40};
  // Declared after the host, jobs, cache and m_free, so it is destroyed before them.
  std::unique_ptr<TDecoderThread> m_thread;
  TDecoderTimings m_timings; // the thread's, made short
};
