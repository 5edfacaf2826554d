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

// A body the cache let go (written out, or discarded after its file was
// decoded) comes back as the room of the next admitted body, so a worker
// receives into pages it has touched before; a body still shared (the
// decoder holds it) is never handed out, and its bytes stay as they were.
TEST_F(ArticleCacheTest, BodiesLetGoAreTheRoomOfTheNextArticles) {
  QByteArray first = body(300'000, 'a');
  const char *firstRoom = first.constData();
  ASSERT_TRUE(m_cache.Admit(m_dir.path(), QStringLiteral("f1"), 1, first, 1'000'000));
  EXPECT_TRUE(first.isEmpty());
  EXPECT_EQ(m_cache.spareCount(), 0);

  // Discarded, not held: its room is the next admission's.
  m_cache.DiscardCachedArticles(QStringLiteral("f1"));
  EXPECT_EQ(m_cache.spareCount(), 1);
  QByteArray second = body(200'000, 'b');
  ASSERT_TRUE(m_cache.Admit(m_dir.path(), QStringLiteral("f2"), 1, second, 1'000'000));
  EXPECT_TRUE(second.isEmpty());
  EXPECT_EQ(second.constData(), firstRoom);
  EXPECT_GE(second.capacity(), 300'000);
  EXPECT_EQ(m_cache.spareCount(), 0);

  // Held by the decoder when the file is discarded: freed by the decoder.
  const std::optional<QByteArray> held = m_cache.TakeCachedArticle(QStringLiteral("f2"), 1);
  ASSERT_TRUE(held);
  m_cache.ReleaseCachedArticles(QStringLiteral("f2"));
  m_cache.DiscardCachedArticles(QStringLiteral("f2"));
  EXPECT_EQ(m_cache.spareCount(), 0);
  QByteArray third = body(100'000, 'c');
  ASSERT_TRUE(m_cache.Admit(m_dir.path(), QStringLiteral("f3"), 1, third, 1'000'000));
  EXPECT_NE(third.constData(), held->constData());
  third.append(QByteArray(150'000, 'z'));
  EXPECT_EQ(*held, body(200'000, 'b'));

  // Written out to make room: its room is kept as well, for the next
  // article of a full cache.
  for (int part = 2; part <= 40; ++part) {
    QByteArray b = body(400'000, 'd');
    ASSERT_TRUE(m_cache.Admit(m_dir.path(), QStringLiteral("f3"), part, b, 1'000'000));
  }
  EXPECT_TRUE(onDisk(2, QStringLiteral("f3")));
  EXPECT_EQ(m_cache.spareCount(), 1);
  EXPECT_EQ(m_cache.CachedArticleSize(QStringLiteral("f3"), 40), 400'000);

  // A decoded file's entries leave at once and their room is kept; a new
  // entry's room then comes out of it, so entries and kept room stay within
  // the limit (beyond a few bodies kept whatever the limit).
  {
    TArticleCache cache;
    const qint64 limit = 200'000;
    for (int part = 1; part <= 15; ++part) {
      QByteArray b = body(10'000, 'e');
      ASSERT_TRUE(cache.Admit(m_dir.path(), QStringLiteral("f4"), part, b, limit));
    }
    QByteArray b = body(10'000, 'e');
    ASSERT_TRUE(cache.Admit(m_dir.path(), QStringLiteral("f5"), 1, b, limit));
    cache.DiscardCachedArticles(QStringLiteral("f4"));
    EXPECT_EQ(cache.spareCount(), 15);
    EXPECT_EQ(cache.spareBytes(), 150'000);
    b = body(60'000, 'f');
    ASSERT_TRUE(cache.Admit(m_dir.path(), QStringLiteral("f5"), 2, b, limit));
    EXPECT_EQ(b.capacity(), 10'000); // a kept body, taken by the worker
    EXPECT_EQ(cache.spareCount(), 13);
    EXPECT_EQ(cache.ArticleCacheBytes() + cache.spareBytes(), limit);
    // Kept room that no download takes goes back at the ageing after the next.
    cache.FlushOldCachedArticles(60);
    EXPECT_EQ(cache.spareCount(), 13);
    cache.FlushOldCachedArticles(60);
    EXPECT_EQ(cache.spareCount(), 0);
    EXPECT_EQ(cache.spareBytes(), 0);
  }
  // A lower limit or the shut-down flush lets them all go.
  m_cache.TrimArticleCache(0);
  EXPECT_EQ(m_cache.spareCount(), 0);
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
