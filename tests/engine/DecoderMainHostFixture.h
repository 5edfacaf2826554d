#pragma once

// The real decoder thread with the main window's side (TDecoderMainHost and
// DownloadResults over a QueueModel): a file's part results go through
// updatefinishlist, the thread decodes in synchronised calls to this (main)
// thread and reports to the queue.
#include "QueueTestSupport.h"
#include "engine/DecoderMainHost.h"
#include "engine/DownloadResults.h"
#include "engine/decode/ArticleCache.h"
#include "engine/decode/TDecoderThread.h"
#include "engine/nntp/TaskRecords.h"
#include "foundation/Log.h"
#include "support/ArticleEncoder.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <gtest/gtest.h>

// Result services that wake the decoder, and record what the shell is told.
class DecoderTestServices : public DownloadResultServices {
public:
  explicit DecoderTestServices(TDecoderMainHost &host) : m_host(host) {}
  void ResumeDecoder() override { m_host.ResumeDecoder(); }
  void AnnounceFinishedCollection(QueueTreeNode *) override { ++Announced; }
  void AddDownloadHistoryRecord(const QString &) override { ++HistoryRecords; }

  int Announced = 0;
  int HistoryRecords = 0;

private:
  TDecoderMainHost &m_host;
};

// The main window's side, with a look at the progress calls (on the main
// thread, while the decoder waits in its synchronised call).
class HookedDecoderHost : public TDecoderMainHost {
public:
  using TDecoderMainHost::TDecoderMainHost;
  void DecodeProgress(const QString &FileId, int Percent) override {
    if (onProgress)
      onProgress(Percent);
    TDecoderMainHost::DecodeProgress(FileId, Percent);
  }
  // The report of a decoded file, which the thread waits for before it
  // takes the next job.
  void FileDecoded(const QString &FileId, bool NoPostProcessing, const QString &DecodedPath,
                   const QByteArray &FileMD5, const QString &CRCHex) override {
    if (onDecoded)
      onDecoded();
    TDecoderMainHost::FileDecoded(FileId, NoPostProcessing, DecodedPath, FileMD5, CRCHex);
  }
  std::function<void(int Percent)> onProgress;
  std::function<void()> onDecoded;
};

class DecoderMainHostFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    m_dest = m_dir.filePath(QStringLiteral("dest"));
    m_results.setServices(&m_services);
    m_host.setThread(&m_thread);
    m_thread.setFreeSpace([this](const QString &) { return m_free.load(); });
    TDecoderTimings t;
    t.RetryDelayMs = 20;
    m_thread.setTimings(t);
    LogQueue.clear();
    m_thread.start();
  }
  void TearDown() override { EXPECT_TRUE(m_thread.stop(10000)); }

  // One collection with one file whose parts are being fetched, the part
  // files already written.
  void addFile(const QList<QByteArray> &parts, const QString &subject = {}) {
    m_coll = queuetest::addCollection(m_model, QStringLiteral("set"), 1, int(parts.size()), 3000);
    m_coll->DownloadDir = m_dest;
    m_file = m_coll->child(0);
    if (!subject.isEmpty())
      m_file->Name = subject;
    m_file->TempDir = m_dir.filePath(QStringLiteral("temp"));
    m_fileId = m_file->Id;
    QDir().mkpath(partFolder());
    for (int p = 0; p < parts.size(); ++p) {
      QFile f(partFolder() + QStringLiteral("/part.") + QString::number(p + 1));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(parts[p]);
      m_model.SetPartState(m_file, p, PartFetching);
    }
    m_file->RunningParts = m_coll->RunningParts = int(parts.size());
  }
  // The default file: m_original in two yEnc parts.
  void addFile() { addFile(YencPosting(m_original, 3000)); }

  void finishParts() {
    for (int p = 1; p <= m_file->PartCount(); ++p)
      m_queues.FinishList.push(TDownloadResult{QStringLiteral("id%1").arg(p), m_fileId, p,
                                               m_file->TempDir, TResultStatus::Done, 3100,
                                               m_coll->Id});
    m_results.updatefinishlist();
  }
  QString partFolder() const { return m_file->TempDir + QLatin1Char('/') + m_fileId; }
  QString decodedPath(const QString &name = QStringLiteral("file.bin")) const {
    return m_dest + QLatin1Char('/') + name;
  }
  static QByteArray bytesOf(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QByteArray decoded() const { return bytesOf(decodedPath()); }
  bool decodedAndGone() {
    return spinUntil([&] { return m_model.FindFileById(m_fileId) == nullptr; });
  }

  QTemporaryDir m_dir;
  QString m_dest;
  const QByteArray m_original = RandomBytes(6000, 12);
  QueueModel m_model;
  QueueTreeNode *m_coll = nullptr;
  QueueTreeNode *m_file = nullptr;
  QString m_fileId;
  QObject m_mainWindow;
  JobQueue<TDecoderJob> m_decoderJobs;
  DownloadQueues m_queues;
  DownloadResults m_results{m_model, m_decoderJobs, m_queues};
  HookedDecoderHost m_host{m_results, &m_mainWindow};
  DecoderTestServices m_services{m_host};
  std::atomic<qint64> m_free{qint64(1) << 40};
  TArticleCache m_cache;
  TDecoderThread m_thread{m_host, m_decoderJobs, m_cache};
};
