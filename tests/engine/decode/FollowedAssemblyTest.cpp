// A file assembled while it downloads: the decoder writes each part as soon
// as the parts before it are stored, lets its body go from the cache, and
// reports the file only once the queue has sealed it; given up (no part for
// a while, a stop), it keeps its work file and the record of the parts in
// it for the file's next job.
#include "DecoderThreadFixture.h"
#include "engine/decode/AssemblyFollows.h"
#include "engine/decode/DecodedFileName.h"
#include "support/ArticleEncoder.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <numeric>

namespace {

const QString FileId = QStringLiteral("0123456789abcdef0123456789abcdef");

class FollowedAssembly : public DecoderThreadFixture {
protected:
  void SetUp() override {
    DecoderThreadFixture::SetUp();
    m_cache.setFollows(&m_follows);
    m_thread->setFollows(&m_follows);
    m_timings.FollowIdleMs = 400;
    m_timings.FollowLookMs = 5;
    m_thread->setTimings(m_timings);
  }
  // A yEnc posting of Parts parts; the articles, and the file in Original.
  QList<QByteArray> post(int parts, qint64 partSize, quint32 seed) {
    m_original = RandomBytes(parts * partSize - partSize / 3, seed);
    TYencFixture f;
    f.Name = "followed.bin";
    return YencPosting(m_original, partSize, f);
  }
  void queueFollowed(int partCount) {
    ASSERT_TRUE(m_follows.start(FileId));
    TDecoderJob job{partFolder(FileId), m_dest, partCount, QStringLiteral("followed"), FileId};
    job.Follows = true;
    job.SegmentBytes = 0;
    m_jobs.push(job);
    m_thread->Resume();
  }
  QByteArray expectedMd5() const {
    return QCryptographicHash::hash(m_original, QCryptographicHash::Md5);
  }
  QStringList destFiles() const { return QDir(m_dest).entryList(QDir::Files, QDir::Name); }
  // A part file as the workers and the cache store one: whole under its
  // name at once (written under another, then renamed).
  void storePartFile(int n, const QByteArray &body) {
    const QString path = partFolder(FileId) + QStringLiteral("/part.") + QString::number(n);
    QDir().mkpath(partFolder(FileId));
    ASSERT_TRUE(writeFileBytes(path + QStringLiteral(".tmp"), body));
    ASSERT_TRUE(QFile::rename(path + QStringLiteral(".tmp"), path));
  }

  TAssemblyFollows m_follows;
  QByteArray m_original;
};

// The parts come in several orders and paces, cached or as part files; the
// file is the same, reported once, and only after the seal.
TEST_F(FollowedAssembly, TheFileIsRightInEveryArrivalOrderAndOnlyReportedOnceSealed) {
  struct Case {
    const char *name;
    bool shuffled;
    bool someAsPartFiles;
    int paceMs;
  };
  const Case cases[] = {{"in order", false, false, 0},
                        {"in order, paced", false, false, 3},
                        {"shuffled", true, false, 1},
                        {"some as part files", false, true, 1},
                        {"shuffled, some as part files", true, true, 0}};
  start();
  quint32 seed = 7;
  int reported = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QList<QByteArray> articles = post(12, 40'000, ++seed);
    queueFollowed(int(articles.size()));
    std::vector<int> order(size_t(articles.size()));
    std::iota(order.begin(), order.end(), 1);
    if (c.shuffled)
      std::shuffle(order.begin(), order.end(), std::mt19937(seed));
    qint64 peakCached = 0;
    for (const int n : order) {
      if (c.someAsPartFiles && n % 3 == 0)
        storePartFile(n, articles[n - 1]);
      else
        cachePart(FileId, n, articles[n - 1]);
      peakCached = std::max(peakCached, m_cache.ArticleCacheBytes());
      if (c.paceMs > 0)
        QThread::msleep(c.paceMs);
    }
    // Every part is in, but the queue has not settled them: no report.
    QThread::msleep(50);
    EXPECT_EQ(int(m_host.reports().size()), reported);
    // The bodies written into the file have left the memory.
    for (int i = 0; i < 200 && m_cache.ArticleCacheBytes() > 0; ++i)
      QThread::msleep(5);
    EXPECT_EQ(m_cache.ArticleCacheBytes(), 0);
    EXPECT_TRUE(m_follows.seal(FileId));
    ASSERT_TRUE(m_host.waitReports(++reported));
    const TDecodedReport r = m_host.reports().back();
    EXPECT_EQ(r.FileId, FileId);
    EXPECT_EQ(r.Md5, expectedMd5());
    EXPECT_EQ(fileBytes(r.Path), m_original);
    EXPECT_EQ(QFileInfo(r.Path).fileName(), QStringLiteral("followed.bin"));
    EXPECT_TRUE(m_host.endedFollows().empty());
    m_follows.end(FileId);
    // The next case under a fresh folder and name.
    QFile::remove(r.Path);
    QDir(partFolder(FileId)).removeRecursively();
  }
}

// A part that never comes (given up by the queue) is missing only once the
// file is sealed: the file, its digest and CRC are those a whole job makes
// of the same parts.
TEST_F(FollowedAssembly, APartThatNeverComesIsMissingOnlyAfterTheSeal) {
  const QList<QByteArray> articles = post(6, 30'000, 3);
  start();
  queueFollowed(int(articles.size()));
  for (int n = 1; n <= articles.size(); ++n)
    if (n != 4)
      cachePart(FileId, n, articles[n - 1]);
  QThread::msleep(100);
  EXPECT_TRUE(m_host.reports().empty()); // still waits for part 4
  EXPECT_TRUE(m_follows.seal(FileId));
  ASSERT_TRUE(m_host.waitReports(1));
  m_follows.end(FileId);
  const TDecodedReport followed = m_host.reports().front();
  const QByteArray written = fileBytes(followed.Path);
  EXPECT_NE(written, m_original);
  EXPECT_TRUE(anyContains(logLines(), QStringLiteral("is missing part 4")));
  QFile::remove(followed.Path);

  for (int n = 1; n <= articles.size(); ++n)
    if (n != 4)
      cachePart(FileId, n, articles[n - 1]);
  queue(FileId, int(articles.size()));
  ASSERT_TRUE(m_host.waitReports(2));
  const TDecodedReport whole = m_host.reports().back();
  EXPECT_EQ(fileBytes(whole.Path), written);
  EXPECT_EQ(whole.Md5, followed.Md5);
  EXPECT_EQ(whole.Crc, followed.Crc);
}

// A download that no longer goes on (a paused file) or a stop: the follow is
// given up and nothing is reported, but the work file and the record of the
// parts in it stay, so no part is named for a new fetch; the file's next job
// (a whole one here) goes on after the recorded parts, and the file and its
// digest come out as if nothing had stopped it.
TEST_F(FollowedAssembly, AFollowGivenUpKeepsItsWorkFileAndTheNextJobGoesOn) {
  quint32 seed = 11;
  for (const bool byStop : {false, true}) {
    SCOPED_TRACE(byStop ? "stopped" : "paused");
    const int reportedBefore = int(m_host.reports().size());
    const QList<QByteArray> articles = post(8, 30'000, ++seed);
    start();
    queueFollowed(int(articles.size()));
    cachePart(FileId, 1, articles[0]);
    storePartFile(2, articles[1]);
    cachePart(FileId, 3, articles[2]);
    for (int i = 0; i < 200 && m_cache.ArticleCacheBytes() > 0; ++i)
      QThread::msleep(5);
    ASSERT_EQ(m_cache.ArticleCacheBytes(), 0);
    const size_t endedBefore = m_host.endedFollows().size();
    if (byStop)
      EXPECT_TRUE(m_thread->stop(10000));
    else
      m_follows.setActive(FileId, false);
    ASSERT_TRUE(m_host.waitUntil([&] { return m_host.EndedFollows.size() > endedBefore; }));
    const auto ended = m_host.endedFollows();
    ASSERT_EQ(ended.size(), endedBefore + 1);
    EXPECT_EQ(ended.back().first, FileId);
    EXPECT_EQ(ended.back().second, QList<int>()); // nothing to fetch again
    EXPECT_EQ(int(m_host.reports().size()), reportedBefore);
    EXPECT_EQ(destFiles(), QStringList{FollowWorkFileName(FileId)});
    m_follows.end(FileId);
    if (byStop) {
      m_thread = std::make_unique<TDecoderThread>(m_host, m_jobs, m_cache);
      m_thread->setFollows(&m_follows);
      m_thread->setTimings(m_timings);
      start();
    }
    for (int n = 4; n <= articles.size(); ++n)
      cachePart(FileId, n, articles[n - 1]);
    queue(FileId, int(articles.size()));
    ASSERT_TRUE(m_host.waitReports(reportedBefore + 1));
    const TDecodedReport r = m_host.reports().back();
    EXPECT_EQ(fileBytes(r.Path), m_original);
    EXPECT_EQ(r.Md5, expectedMd5());
    EXPECT_TRUE(
        anyContains(logLines(), QStringLiteral("3 parts of s are in its work file already")));
    EXPECT_EQ(destFiles(), QStringList{QStringLiteral("followed.bin")});
    QFile::remove(r.Path);
    QDir(partFolder(FileId)).removeRecursively();
    m_thread->stop(10000);
    m_thread = std::make_unique<TDecoderThread>(m_host, m_jobs, m_cache);
    m_thread->setFollows(&m_follows);
    m_thread->setTimings(m_timings);
  }
}

// A slow line: no part for longer than the idle time while the download
// goes on keeps the follow, and the file comes out whole. The log's decode
// time leaves the waits for the parts out.
TEST_F(FollowedAssembly, ASlowDownloadThatGoesOnIsFollowedToItsEnd) {
  const QList<QByteArray> articles = post(4, 30'000, 5);
  start();
  queueFollowed(int(articles.size()));
  cachePart(FileId, 1, articles[0]);
  QThread::msleep(3 * m_timings.FollowIdleMs);
  EXPECT_TRUE(m_host.endedFollows().empty());
  for (int n = 2; n <= articles.size(); ++n)
    cachePart(FileId, n, articles[n - 1]);
  EXPECT_TRUE(m_follows.seal(FileId));
  ASSERT_TRUE(m_host.waitReports(1));
  EXPECT_EQ(fileBytes(m_host.reports().front().Path), m_original);
  EXPECT_EQ(m_host.reports().front().Md5, expectedMd5());
  EXPECT_TRUE(m_host.endedFollows().empty());
  const QRegularExpression decodedIn(QStringLiteral(" decoded in (\\d+)ms"));
  QRegularExpressionMatch logged;
  for (const QString &line : logLines())
    if (const QRegularExpressionMatch match = decodedIn.match(line); match.hasMatch())
      logged = match;
  ASSERT_TRUE(logged.hasMatch());
  EXPECT_LT(logged.captured(1).toInt(), 3 * m_timings.FollowIdleMs);
}

} // namespace
