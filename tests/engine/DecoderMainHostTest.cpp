// The decoder thread with the main window's side: the last part's result
// queues the file, the thread decodes it in synchronised calls to this
// (main) thread, and FileDecoded takes it off the queue; the hold for space
// is released by the one-second watcher.
#include "engine/DecoderMainHost.h"

#include "QueueTestSupport.h"
#include "engine/DownloadResults.h"
#include "engine/TDecoderThread.h"
#include "engine/TaskRecords.h"
#include "foundation/Log.h"
#include "foundation/SharedState.h"
#include "support/ArticleEncoder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <gtest/gtest.h>

namespace {

class ResumingServices : public DownloadResultServices {
public:
  explicit ResumingServices(TDecoderMainHost &host) : m_host(host) {}
  void ResumeDecoder() override { m_host.ResumeDecoder(); }

private:
  TDecoderMainHost &m_host;
};

template <typename P> bool spinUntil(P pred, int ms = 10000) {
  QDeadlineTimer deadline(ms);
  while (!pred()) {
    if (deadline.hasExpired())
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

class DecoderMainHostTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    m_coll = queuetest::addCollection(m_model, QStringLiteral("set"), 1, 2, 3000);
    m_coll->DownloadDir = m_dir.filePath(QStringLiteral("dest"));
    m_file = m_coll->child(0);
    m_file->TempDir = m_dir.filePath(QStringLiteral("temp"));
    m_fileId = m_file->Id;
    const QList<QByteArray> parts = YencPosting(m_original, 3000);
    const QString folder = m_file->TempDir + QLatin1Char('/') + m_fileId;
    QDir().mkpath(folder);
    for (int p = 0; p < 2; ++p) {
      QFile f(folder + QStringLiteral("/part.") + QString::number(p + 1));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(parts[p]);
      m_model.SetPartState(m_file, p, PartFetching);
    }
    m_file->RunningParts = m_coll->RunningParts = 2;
    m_results.setServices(&m_services);
    m_host.setThread(&m_thread);
    m_thread.setFreeSpace([this](const QString &) { return m_free.load(); });
    m_thread.start();
  }
  void TearDown() override { EXPECT_TRUE(m_thread.stop(10000)); }

  void finishParts() {
    for (int p = 1; p <= 2; ++p)
      FinishList.append(TDownloadResult{QStringLiteral("id%1").arg(p), m_fileId, QString::number(p),
                                        m_file->TempDir, resultstatus::Done, QStringLiteral("3100"),
                                        m_coll->Id}
                            .toStrings());
    m_results.updatefinishlist();
  }
  QString decodedPath() const { return m_coll->DownloadDir + QStringLiteral("/file.bin"); }
  QByteArray decoded() const {
    QFile f(decodedPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir m_dir;
  const QByteArray m_original = RandomBytes(6000, 12);
  QueueModel m_model;
  QueueTreeNode *m_coll = nullptr;
  QueueTreeNode *m_file = nullptr;
  QString m_fileId;
  QObject m_mainWindow;
  DownloadResults m_results{m_model};
  TDecoderMainHost m_host{m_results, &m_mainWindow};
  ResumingServices m_services{m_host};
  std::atomic<qint64> m_free{qint64(1) << 40};
  TDecoderThread m_thread{m_host};
};

TEST_F(DecoderMainHostTest, LastPartQueuesTheFileAndItIsDecodedAndTakenOffTheQueue) {
  ASSERT_TRUE(spinUntil([&] { return m_host.DecoderIdle; }));
  finishParts();
  EXPECT_FALSE(m_host.DecoderIdle);
  EXPECT_TRUE(m_file->DecodePending);
  ASSERT_TRUE(spinUntil([&] { return m_model.FindFileById(m_fileId) == nullptr; }));
  EXPECT_EQ(decoded(), m_original);
  EXPECT_EQ(m_model.collectionCount(), 0);
  EXPECT_TRUE(spinUntil([&] { return m_host.DecoderIdle; }));
}

TEST_F(DecoderMainHostTest, HoldForSpaceIsReleasedByTheWatcher) {
  m_free = 100;
  finishParts();
  ASSERT_TRUE(spinUntil([&] { return m_host.DecoderHeldForSpace; }));
  EXPECT_EQ(m_host.SpaceNeeded, 6000);
  EXPECT_EQ(m_host.SpaceDrive, m_coll->DownloadDir);
  // Still short: the watcher keeps the hold; a new job does not wake it.
  m_host.WatchSpaceHold();
  m_host.ResumeDecoder();
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_TRUE(m_host.DecoderHeldForSpace);
  EXPECT_NE(m_model.FindFileById(m_fileId), nullptr);

  LogQueue.clear();
  m_free = 6001;
  m_host.WatchSpaceHold();
  EXPECT_FALSE(m_host.DecoderHeldForSpace);
  EXPECT_TRUE(m_host.SpaceDrive.isEmpty());
  bool logged = false;
  for (const auto &e : LogQueue.takeAll())
    logged |= e->Text.endsWith(QStringLiteral("[Dec] Resuming thread.")) && e->Level == 1;
  EXPECT_TRUE(logged);
  ASSERT_TRUE(spinUntil([&] { return m_model.FindFileById(m_fileId) == nullptr; }));
  EXPECT_EQ(decoded(), m_original);
}

} // namespace
