// The whole way of a posting: its NZB is imported, download workers fetch it
// from the loopback news server (some articles through the article cache,
// some through part files), the decoder thread assembles the files, and the
// decoded files' CRC-32 equal the originals'.
#include "NzbTestSupport.h"
#include "WorkerTestHost.h"
#include "engine/DecoderMainHost.h"
#include "engine/DownloadResults.h"
#include "engine/decode/ArticleCache.h"
#include "engine/decode/TDecoderThread.h"
#include "engine/nntp/Tleechth.h"
#include "engine/queue/TaskHandout.h"
#include "foundation/Options.h"
#include "support/GeneratedFiles.h"
#include "support/GeneratedPosting.h"
#include "support/NewsServerProcess.h"
#include "support/SamplePosting.h"
#include "support/TestWaits.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// The main window's side of the workers: tasks from the queue's hand-out.
class HandoutWorkerHost : public FakeWorkerHost {
public:
  explicit HandoutWorkerHost(TaskHandout &handout) : m_handout(handout) {}
  void GTask(QStringList &task, int) override { m_handout.GTask(task); }

private:
  TaskHandout &m_handout;
};

class ResumingServices : public DownloadResultServices {
public:
  explicit ResumingServices(TDecoderMainHost &host) : m_host(host) {}
  void ResumeDecoder() override { m_host.ResumeDecoder(); }

private:
  TDecoderMainHost &m_host;
};

quint32 crcOfFile(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return 0;
  uLong crc = crc32(0, nullptr, 0);
  QByteArray block;
  while (!(block = f.read(1 << 20)).isEmpty())
    crc = crc32(crc, reinterpret_cast<const Bytef *>(block.constData()), uInt(block.size()));
  return quint32(crc);
}

QString findFile(const QString &folder, const QString &name) {
  QDirIterator it(folder, {name}, QDir::Files, QDirIterator::Subdirectories);
  return it.hasNext() ? it.next() : QString();
}

TEST(DecodeEndToEnd, ImportDownloadDecodeAndTheCrcsMatch) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::vector<testsupport::GeneratedPosting> postings = {
      {31, 1'700'000, 300'000, "alpha.bin"},
      {32, 650'000, 200'000, "beta.bin"},
      {33, 5'000, 768'000, "gamma.bin"}};
  NewsServerProcess server;
  for (const auto &p : postings)
    server.addPosting(p);
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());

  // Import.
  TOptions options;
  ImportRig rig(options);
  const QString nzb = dir.filePath(QStringLiteral("post.nzb"));
  ASSERT_TRUE(testsupport::writeGeneratedNzb(nzb, postings, SamplePosting::Group));
  TNZBImportJob job = jobFor(nzb, QStringLiteral("post"));
  const QString done = dir.filePath(QStringLiteral("done"));
  job.DownloadDir = done;
  job.UnrarDir = done;
  job.Unpack = false;
  ASSERT_TRUE(rig.run(job));
  ASSERT_EQ(rig.model.collectionCount(), 1);
  // The postings carry no PAR2 file: resumed as the user's "Ignore" does.
  rig.model.PauseResumeCollection(rig.model.collection(0), false, false);

  // Hand-out, results every 50 ms, the decoder with the main window's side.
  const QString temp = dir.filePath(QStringLiteral("temp"));
  DownloadQueues queues;
  TaskHandout handout(rig.model, queues);
  handout.setTempDir(temp);
  JobQueue<TDecoderJob> decoderJobs;
  DownloadResults results(rig.model, decoderJobs, queues);
  results.setSettingsSource([&options] { return TDownloadResultSettings::fromOptions(options); });
  QObject mainWindow;
  TDecoderMainHost decoderHost(results, &mainWindow);
  decoderHost.setSettingsSource([&options] { return TDecoderSettings::fromOptions(options); });
  ResumingServices services(decoderHost);
  results.setServices(&services);
  TArticleCache cache;
  TDecoderThread decoder(decoderHost, decoderJobs, cache);
  decoderHost.setThread(&decoder);
  decoder.start();
  QTimer mainTimer;
  QObject::connect(&mainTimer, &QTimer::timeout, [&] { results.updatefinishlist(); });
  mainTimer.start(50);

  // Three workers; room in the cache for a few articles, so some are decoded
  // from memory and the rest are evicted to part files first.
  HandoutWorkerHost host(handout);
  host.settings.ArticleCacheSize = 1'000'000;
  host.settings.SkipFileIfExists = false;
  std::vector<std::unique_ptr<Tleechth>> workers;
  for (int i = 0; i < 3; ++i) {
    Tserver s;
    s.Name = QStringLiteral("loopback");
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = QString::number(server.port());
    TConnectionSettings c;
    c.TickIntervalMs = 50;
    c.ConnectionTimeout = 20;
    c.ConnectionRetryDelay = 1;
    workers.push_back(std::make_unique<Tleechth>(i, s, c, &host, queues, &cache));
    workers.back()->start();
  }

  // Every file decoded and reported: the collection leaves the queue.
  EXPECT_TRUE(spinUntil([&] { return rig.model.collectionCount() == 0; }, 25000));
  for (auto &w : workers) {
    w->requestQuit();
    EXPECT_TRUE(w->waitForEnd(testWaitMs(6000)));
  }
  mainTimer.stop();
  EXPECT_TRUE(decoder.stop(10000));

  for (const auto &p : postings) {
    SCOPED_TRACE(p.name);
    const QString path = findFile(done, QString::fromStdString(p.name));
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QFileInfo(path).size(), qint64(p.fileSize));
    EXPECT_EQ(crcOfFile(path), testsupport::generatedFileCrc32(p));
  }
  EXPECT_EQ(cache.ArticleCacheBytes(), 0);
}

} // namespace
