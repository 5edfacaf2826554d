// The article memory cache: admission, eviction, ageing, trim, discard and
// flush, failed writes, and writes outside the cache's lock.
#include "engine/decode/ArticleCache.h"

#include "foundation/Log.h"
#include "support/ManualClock.h"
#include "support/TestWaits.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

class ArticleCacheTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    m_cache.setClock(m_clock);
    LogQueue.clear();
  }

  QByteArray body(qsizetype size, char fill = 'x') { return QByteArray(size, fill); }
  bool admit(int part, qsizetype size, qint64 limit, const QString &file = QStringLiteral("f1")) {
    QByteArray b = body(size, char('a' + part % 26));
    return m_cache.Admit(m_dir.path(), file, part, b, limit);
  }
  bool onDisk(int part, const QString &file = QStringLiteral("f1")) const {
    return QFile::exists(CachedPartFilePath(m_dir.path(), file, part));
  }
  int errorLines() {
    int n = 0;
    for (const auto &e : LogQueue.takeAll())
      n += e->Level == 2 ? 1 : 0;
    return n;
  }

  QTemporaryDir m_dir;
  TArticleCache m_cache;
  ManualClock m_clock{QDateTime(QDate(2026, 12, 15), QTime(8, 0)), 1'000'000};
};

TEST_F(ArticleCacheTest, LimitZeroNeverCaches) {
  EXPECT_FALSE(admit(1, 1000, 0));
  QByteArray empty;
  EXPECT_FALSE(m_cache.Admit(m_dir.path(), QStringLiteral("f1"), 2, empty, 0));
  EXPECT_EQ(m_cache.ArticleCacheBytes(), 0);
  m_clock.advance(3'600'000);
  m_cache.FlushOldCachedArticles(30);
  EXPECT_EQ(m_cache.entryCount(), 0);
}

// The eviction table: limit 1,000,000, 400,000 (old) and 300,000 cached, a
// new 500,000 arrives; the old one in use or not.
TEST_F(ArticleCacheTest, EvictionMakesRoomOldestFirstPassingOverInUse) {
  struct Case {
    bool oldInUse;
    int writtenPart;
    qint64 total;
  };
  for (const Case &c : {Case{false, 1, 800'000}, Case{true, 2, 900'000}}) {
    SCOPED_TRACE(c.oldInUse);
    TArticleCache cache;
    QTemporaryDir dir;
    auto add = [&](int part, qsizetype size) {
      QByteArray b(size, 'y');
      return cache.Admit(dir.path(), QStringLiteral("f"), part, b, 1'000'000);
    };
    ASSERT_TRUE(add(1, 400'000));
    ASSERT_TRUE(add(2, 300'000));
    if (c.oldInUse) {
      ASSERT_TRUE(cache.TakeCachedArticle(QStringLiteral("f"), 1));
    }
    ASSERT_TRUE(add(3, 500'000));
    EXPECT_EQ(cache.ArticleCacheBytes(), c.total);
    for (int part = 1; part <= 3; ++part) {
      const bool written = part == c.writtenPart;
      EXPECT_EQ(QFile::exists(CachedPartFilePath(dir.path(), QStringLiteral("f"), part)), written);
      EXPECT_EQ(cache.CachedArticleSize(QStringLiteral("f"), part) < 0, written);
    }
  }
}

TEST_F(ArticleCacheTest, AdmissionCountsOnlyWhatTheDecoderHolds) {
  EXPECT_FALSE(admit(1, 2'000'000, 1'000'000)); // the worker writes it itself
  EXPECT_FALSE(onDisk(1));
  EXPECT_EQ(m_cache.ArticleCacheBytes(), 0);

  ASSERT_TRUE(admit(2, 600'000, 1'000'000));
  ASSERT_TRUE(m_cache.TakeCachedArticle(QStringLiteral("f1"), 2));
  EXPECT_EQ(m_cache.CachedBytesInUse(), 600'000);
  EXPECT_FALSE(admit(3, 500'000, 1'000'000)); // 500k + 600k in use > limit
  EXPECT_TRUE(admit(4, 400'000, 1'000'000));
  m_cache.ReleaseCachedArticles(QStringLiteral("f1"));
  EXPECT_EQ(m_cache.CachedBytesInUse(), 0);
  // Not in use any more: evicted for the next one.
  EXPECT_TRUE(admit(5, 900'000, 1'000'000));
  EXPECT_TRUE(onDisk(2));
  EXPECT_TRUE(onDisk(4));
  EXPECT_EQ(m_cache.ArticleCacheBytes(), 900'000);
}

// Two decoders of the pool each read a file of their own: the one that ends
// first releases its parts only, so the other's stay protected from the
// admission count, eviction, ageing and trimming until it ends too.
TEST_F(ArticleCacheTest, EachDecoderReleasesOnlyTheFileItRead) {
  ASSERT_TRUE(admit(1, 300'000, 1'000'000, QStringLiteral("a")));
  ASSERT_TRUE(admit(1, 400'000, 1'000'000, QStringLiteral("b")));
  ASSERT_TRUE(m_cache.TakeCachedArticle(QStringLiteral("a"), 1));
  ASSERT_TRUE(m_cache.TakeCachedArticle(QStringLiteral("b"), 1));
  m_cache.ReleaseCachedArticles(QStringLiteral("a"));
  m_cache.DiscardCachedArticles(QStringLiteral("a"));
  EXPECT_EQ(m_cache.CachedBytesInUse(), 400'000);
  EXPECT_FALSE(admit(2, 700'000, 1'000'000, QStringLiteral("c"))); // 700k + 400k in use
  m_cache.TrimArticleCache(0);
  m_clock.advance(3'600'000);
  m_cache.FlushOldCachedArticles(30);
  EXPECT_EQ(m_cache.CachedArticleSize(QStringLiteral("b"), 1), 400'000);
  EXPECT_FALSE(onDisk(1, QStringLiteral("b")));
  m_cache.ReleaseCachedArticles(QStringLiteral("b"));
  EXPECT_EQ(m_cache.CachedBytesInUse(), 0);
  m_cache.TrimArticleCache(0);
  EXPECT_TRUE(onDisk(1, QStringLiteral("b")));
  EXPECT_EQ(m_cache.entryCount(), 0);
}

TEST_F(ArticleCacheTest, AgeingWritesEntriesOfWholeMinutes) {
  ASSERT_TRUE(admit(1, 100, 1'000'000)); // added at t0
  m_clock.advance(1000);
  ASSERT_TRUE(admit(2, 100, 1'000'000)); // added one second later
  m_clock.advance(30 * 60'000 - 1000);   // part 1: 30:00, part 2: 29:59
  m_cache.FlushOldCachedArticles(30);
  EXPECT_TRUE(onDisk(1));
  EXPECT_FALSE(onDisk(2));
  EXPECT_EQ(m_cache.entryCount(), 1);
  EXPECT_EQ(m_cache.ArticleCacheBytes(), 100);
  m_clock.advance(1000);
  m_cache.FlushOldCachedArticles(30);
  EXPECT_TRUE(onDisk(2));
  EXPECT_EQ(m_cache.ArticleCacheBytes(), 0);
}

TEST_F(ArticleCacheTest, TrimToALowerLimitPassesOverInUse) {
  for (int part = 1; part <= 4; ++part)
    ASSERT_TRUE(admit(part, 250'000, 1'000'000));
  ASSERT_TRUE(m_cache.TakeCachedArticle(QStringLiteral("f1"), 1));
  m_cache.TrimArticleCache(500'000);
  EXPECT_FALSE(onDisk(1));
  EXPECT_TRUE(onDisk(2));
  EXPECT_TRUE(onDisk(3));
  EXPECT_FALSE(onDisk(4));
  EXPECT_EQ(m_cache.ArticleCacheBytes(), 500'000);
}

TEST_F(ArticleCacheTest, DiscardDropsAtOnceExceptPartsInUse) {
  for (int part = 1; part <= 3; ++part)
    ASSERT_TRUE(admit(part, 1000, 1'000'000));
  ASSERT_TRUE(admit(1, 1000, 1'000'000, QStringLiteral("other")));
  ASSERT_TRUE(m_cache.TakeCachedArticle(QStringLiteral("f1"), 2));
  m_cache.DiscardCachedArticles(QStringLiteral("f1"));
  EXPECT_EQ(m_cache.entryCount(), 2);
  EXPECT_EQ(m_cache.CachedArticleSize(QStringLiteral("f1"), 2), 1000);
  EXPECT_EQ(m_cache.CachedArticleSize(QStringLiteral("f1"), 1), -1);
  m_cache.ReleaseCachedArticles(QStringLiteral("f1"));
  m_cache.DiscardCachedArticles(QStringLiteral("f1"));
  EXPECT_EQ(m_cache.entryCount(), 1);
  EXPECT_EQ(m_cache.ArticleCacheBytes(), 1000);
  EXPECT_FALSE(onDisk(2));
}

TEST_F(ArticleCacheTest, FlushWritesEveryPartAndEmptiesTheCache) {
  for (int part = 1; part <= 5; ++part)
    ASSERT_TRUE(admit(part, 10'000 + part, 1'000'000));
  ASSERT_TRUE(m_cache.TakeCachedArticle(QStringLiteral("f1"), 3));
  EXPECT_TRUE(m_cache.FlushArticleCache().isEmpty());
  EXPECT_EQ(m_cache.ArticleCacheBytes(), 0);
  EXPECT_EQ(m_cache.entryCount(), 0);
  for (int part = 1; part <= 5; ++part) {
    QFile f(CachedPartFilePath(m_dir.path(), QStringLiteral("f1"), part));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), body(10'000 + part, char('a' + part)));
  }
}

TEST_F(ArticleCacheTest, DetectionAndTakeShareTheCachedBody) {
  QByteArray article("=ybegin line=128 size=1000 name=a b.bin\r\nxx\r\n=yend size=1000\r\n");
  const QByteArray copy = article;
  ASSERT_TRUE(m_cache.Admit(m_dir.path(), QStringLiteral("f1"), 7, article, 1'000'000));
  EXPECT_TRUE(article.isEmpty());
  const auto detected = m_cache.DetectCachedEncoding(QStringLiteral("f1"), 7);
  ASSERT_TRUE(detected);
  EXPECT_EQ(detected->Encoding, TArticleEncoding::Yenc);
  EXPECT_EQ(detected->Size, 1000);
  EXPECT_FALSE(m_cache.DetectCachedEncoding(QStringLiteral("f1"), 8));
  const auto taken = m_cache.TakeCachedArticle(QStringLiteral("f1"), 7);
  ASSERT_TRUE(taken);
  EXPECT_EQ(*taken, copy);
  // The same bytes, not a copy.
  EXPECT_EQ(taken->constData(), m_cache.entries().front().Stream.constData());
}

// A part whose write fails is logged at level 2 and kept in memory (counted
// against the limit) until a later write succeeds; only the shut-down flush
// can lose it, and then it is reported so that it is fetched again.
TEST_F(ArticleCacheTest, FailedWritesKeepThePartAndReportItAtTheFlush) {
  bool diskWorks = false;
  m_cache.setPartFileWriter([&](const QString &path, const QByteArray &data, QString *error) {
    if (!diskWorks) {
      *error = QStringLiteral("No space left on device");
      return false;
    }
    return WritePartFile(path, data, error);
  });
  ASSERT_TRUE(admit(1, 600'000, 1'000'000));
  ASSERT_TRUE(admit(2, 500'000, 1'000'000)); // evicts part 1: the write fails
  EXPECT_EQ(errorLines(), 1);
  EXPECT_EQ(m_cache.CachedArticleSize(QStringLiteral("f1"), 1), 600'000);
  EXPECT_EQ(m_cache.ArticleCacheBytes(), 1'100'000);
  // The kept part counts against the limit: no room for more.
  EXPECT_FALSE(admit(3, 500'000, 1'000'000));
  // Ageing tries both again: one line for part 2's first failure, none more
  // for part 1.
  m_clock.advance(31 * 60'000);
  m_cache.FlushOldCachedArticles(30);
  EXPECT_EQ(errorLines(), 1);
  EXPECT_EQ(m_cache.entryCount(), 2);

  const QList<TLostPart> lost = m_cache.FlushArticleCache();
  EXPECT_EQ(lost, (QList<TLostPart>{{QStringLiteral("f1"), 1}, {QStringLiteral("f1"), 2}}));
  EXPECT_EQ(errorLines(), 2);
  EXPECT_EQ(m_cache.ArticleCacheBytes(), 0);

  diskWorks = true;
  ASSERT_TRUE(admit(4, 600'000, 1'000'000));
  ASSERT_TRUE(admit(5, 600'000, 1'000'000));
  EXPECT_TRUE(onDisk(4));
}

TEST_F(ArticleCacheTest, RealWriteFailureIsLoggedAndKept) {
  // The temporary folder is a regular file: no part folder can be made in it.
  const QString blocked = m_dir.filePath(QStringLiteral("blocked"));
  QFile f(blocked);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  QByteArray a(1000, 'a'), b(1000, 'b');
  ASSERT_TRUE(m_cache.Admit(blocked, QStringLiteral("f1"), 1, a, 1500));
  ASSERT_TRUE(m_cache.Admit(blocked, QStringLiteral("f1"), 2, b, 1500));
  EXPECT_EQ(errorLines(), 1);
  EXPECT_EQ(m_cache.entryCount(), 2);
}

// Evictions, ageing and trims write their part files after letting go of the
// lock: another thread gets an answer from the cache while a write is under
// way. A probe that is locked out is joined once the write let go.
TEST_F(ArticleCacheTest, PartFilesAreWrittenOutsideTheLock) {
  std::atomic<int> writes{0}, lockedOut{0};
  std::vector<std::thread> probes;
  m_cache.setPartFileWriter([&](const QString &path, const QByteArray &data, QString *error) {
    ++writes;
    auto answered = std::make_shared<std::atomic<bool>>(false);
    probes.emplace_back([this, answered] {
      (void)m_cache.entryCount();
      *answered = true;
    });
    QElapsedTimer waited;
    waited.start();
    while (!*answered && waited.elapsed() < testWaitMs(5000))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!*answered)
      ++lockedOut;
    return WritePartFile(path, data, error);
  });
  ASSERT_TRUE(admit(1, 600, 1000));
  ASSERT_TRUE(admit(2, 600, 1000)); // eviction
  ASSERT_TRUE(admit(3, 300, 1000));
  m_clock.advance(60 * 60'000);
  m_cache.FlushOldCachedArticles(30); // ageing
  ASSERT_TRUE(admit(4, 600, 1000));
  m_cache.TrimArticleCache(0); // trim
  for (std::thread &probe : probes)
    probe.join();
  EXPECT_EQ(writes.load(), 4);
  EXPECT_EQ(lockedOut.load(), 0);
  EXPECT_EQ(m_cache.ArticleCacheBytes(), 0);
}

// A part taken by the decoder while its eviction write runs stays readable
// and is dropped once the decoder lets go.
TEST_F(ArticleCacheTest, EntryTakenDuringItsWriteIsDroppedOnRelease) {
  m_cache.setPartFileWriter([&](const QString &path, const QByteArray &data, QString *error) {
    std::thread([&] { EXPECT_TRUE(m_cache.TakeCachedArticle(QStringLiteral("f1"), 1)); }).join();
    return WritePartFile(path, data, error);
  });
  ASSERT_TRUE(admit(1, 600, 1000));
  ASSERT_TRUE(admit(2, 600, 1000));
  EXPECT_TRUE(onDisk(1));
  EXPECT_EQ(m_cache.CachedArticleSize(QStringLiteral("f1"), 1), 600);
  m_cache.ReleaseCachedArticles(QStringLiteral("f1"));
  EXPECT_EQ(m_cache.CachedArticleSize(QStringLiteral("f1"), 1), -1);
  EXPECT_EQ(m_cache.ArticleCacheBytes(), 600);
}

} // namespace
