// The queue's time stamps come from the clock the engine was given: the ages
// and ids of imported collections, the too-old check, the download history,
// the ages of a loaded queue and the age refresh. Every case runs at fake
// times far from the machine's own, before and after it, so a stamp read
// from the system clock shows.
#include "NzbTestSupport.h"
#include "QueueTestSupport.h"
#include "engine/DownloadEngine.h"
#include "engine/DownloadResultServices.h"
#include "engine/DownloadResults.h"
#include "engine/queue/QueueStore.h"
#include "engine/queue/QueueTime.h"
#include "support/ManualClock.h"
#include "support/TestWaits.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using queuetest::addCollection;

namespace {

struct FakeTime {
  const char *name;
  QDateTime now;
};

class QueueClock : public ::testing::TestWithParam<FakeTime> {
protected:
  QueueClock() {
    m_engine.setClock(clock);
    m_engine.setSettingsSources(
        {.connections = {},
         .results = [this] { return TDownloadResultSettings::fromOptions(options); },
         .decoder = {},
         .queue = {},
         .import = [this] { return TImportSettings::fromOptions(options); }});
    ImportRig::takeLog();
  }
  ~QueueClock() override {
    if (m_threads) {
      m_engine.requestStop();
      QElapsedTimer waited;
      waited.start();
      while (!m_engine.threadsDone() && waited.elapsed() < testWaitMs(20000)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      }
      m_engine.finishThreads();
    }
  }

  DownloadEngine &engine() { return m_engine; }
  QueueModel &queue() { return m_engine.queue(); }

  // Imports an NZB through the engine's import thread.
  bool import(const QByteArray &nzb) {
    if (!m_threads) {
      m_engine.startThreads({}, 0);
      m_threads = true;
    }
    const QString path = dir.filePath(QStringLiteral("post.nzb"));
    EXPECT_TRUE(writeFileBytes(path, nzb));
    bool imported = false;
    QEventLoop loop;
    QObject::connect(
        m_engine.importThread(), &TImportnzbThread::jobFinished, &loop,
        [&](const QString &, bool ok) {
          imported = ok;
          loop.quit();
        },
        Qt::QueuedConnection);
    QTimer::singleShot(testWaitMs(20000), &loop, &QEventLoop::quit);
    m_engine.ImportJobs.push(jobFor(path));
    loop.exec();
    return imported;
  }

  // A post date `secs` seconds before the clock's now, as an NZB gives it.
  qint64 unixSecsAgo(qint64 secs) const { return clock.now().toSecsSinceEpoch() - secs; }
  // An NZB entry posted `secs` ago, and the small PAR2 file that keeps the
  // import from pausing the collection for want of one.
  QByteArray postedAgo(const QString &subject, qint64 secs) const {
    return nzbFile(subject, {QStringLiteral("1:100:") + subject.left(4) + QStringLiteral("@x")},
                   QStringLiteral("alt.binaries.test"), unixSecsAgo(secs));
  }
  QByteArray withPar2(const QByteArray &files, qint64 secs) const {
    return nzbDocument(files + postedAgo(QStringLiteral("set.par2 (1/1)"), secs));
  }

  ManualClock clock{GetParam().now};
  TOptions options;
  QTemporaryDir dir;

private:
  DownloadResultServices m_results;

protected:
  RecordingImportServices imports;

private:
  QObject m_mainContext;
  DownloadEngine m_engine{m_results, imports, &m_mainContext};
  bool m_threads = false;
};

constexpr qint64 Hour = 3600;
constexpr qint64 Day = 24 * Hour;

TEST_P(QueueClock, AnImportedNzbAgesAgainstTheClock) {
  ASSERT_TRUE(import(withPar2(postedAgo(QStringLiteral("fresh.bin (1/1)"), 90 * 60) +
                                  postedAgo(QStringLiteral("older.bin (1/1)"), 3 * Day + 12 * Hour),
                              Hour)));
  ASSERT_EQ(queue().collectionCount(), 1);
  QueueTreeNode *c = queue().collection(0);
  QHash<QString, QString> ages;
  for (int i = 0; i < c->childCount(); ++i) {
    ages.insert(c->child(i)->Name, c->child(i)->AgeText);
  }
  EXPECT_EQ(ages, (QHash<QString, QString>{
                      {"fresh.bin", "1.5h"}, {"older.bin", "3.5d"}, {"set.par2", "1.0h"}}));
  EXPECT_EQ(c->AgeText, QStringLiteral("3.5d")); // the oldest file
  EXPECT_TRUE(imports.warnings.isEmpty());       // not too old on this clock
}

// Older than 1200 days on the clock pauses the collection with the warning;
// on the machine's clock the same post may be young or not yet posted.
TEST_P(QueueClock, TheTooOldCheckCountsOnTheClock) {
  const struct {
    qint64 ageDays;
    bool tooOld;
  } cases[] = {{1199, false}, {1201, true}};
  for (const auto &k : cases) {
    queue().Clear();
    imports.warnings.clear();
    const qint64 age = k.ageDays * Day;
    ASSERT_TRUE(import(withPar2(postedAgo(QStringLiteral("aged.bin (1/1)"), age), age)))
        << k.ageDays;
    ASSERT_EQ(queue().collectionCount(), 1);
    EXPECT_EQ(queue().collection(0)->State == CollectionPaused, k.tooOld) << k.ageDays;
    const bool warned = std::any_of(imports.warnings.begin(), imports.warnings.end(),
                                    [](const auto &w) { return w.kind == TImportWarning::TooOld; });
    EXPECT_EQ(warned, k.tooOld) << k.ageDays;
  }
}

TEST_P(QueueClock, NodeIdsCarryTheClocksTime) {
  const QString expected =
      QString::fromLatin1(QCryptographicHash::hash((QString::number(7) +
                                                    QString::number(clock.now().toSecsSinceEpoch() +
                                                                    clock.now().offsetFromUtc()) +
                                                    QStringLiteral("nm"))
                                                       .toUtf8(),
                                                   QCryptographicHash::Md5)
                              .toHex());
  EXPECT_EQ(queue().NewNodeId(7, QStringLiteral("nm")), expected);
  clock.advance(1000);
  EXPECT_NE(queue().NewNodeId(7, QStringLiteral("nm")), expected);
}

// A decoded file enters the download history at the clock's time, the
// history is aged by the clock, and a saved history loads back as stamped.
TEST_P(QueueClock, TheDownloadHistoryStampsAndPrunesByTheClock) {
  options.DownloadHistoryDays = 2;
  QueueTreeNode *c = addCollection(queue(), QStringLiteral("set"), 2, 1);
  const quint32 decodedKey = c->child(0)->ItemKey;
  QueueTreeNode *file = c->child(0);
  file->DecodePending = true;
  queue().DecodeIndex.Add(file->Id, file);
  engine().results().FileDecoded(file->Id, true, QStringLiteral("/dl/set/a.bin"), {}, "0");
  EXPECT_EQ(queue().HistoryIndex.LastSeen(decodedKey), NowAsTDateTime(clock));
  EXPECT_DOUBLE_EQ(queue().HistoryIndex.LastSeen(decodedKey), DateTimeToTDateTime(GetParam().now));

  const double now = DateTimeToTDateTime(clock.now());
  queue().HistoryIndex.Add(1, now - 3);
  queue().HistoryIndex.Add(2, now - 1);
  EXPECT_EQ(
      PruneDownloadHistory(queue().HistoryIndex, options.DownloadHistoryDays, queue().clock()), 1);
  EXPECT_FALSE(queue().HistoryIndex.Exists(1));
  EXPECT_TRUE(queue().HistoryIndex.Exists(2));
  EXPECT_TRUE(queue().HistoryIndex.Exists(decodedKey));

  const QString path = dir.filePath(QStringLiteral("dhistory.zdk"));
  ASSERT_TRUE(queue().HistoryIndex.SaveToFile(path));
  TDownlist back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.entries(), queue().HistoryIndex.entries());
}

// A saved queue keeps its post dates; loaded a day later on the clock its
// ages are a day older, and the age refresh takes the clock's time.
TEST_P(QueueClock, ASavedQueueLoadsBackAgedByTheClock) {
  QueueTreeNode *c = addCollection(queue(), QStringLiteral("kept"), 1, 2);
  c->child(0)->PostDate = NowAsTDateTime(clock) - 2.0 / 24.0;
  queue().UpdateCollectionSummary(c);
  EXPECT_EQ(c->AgeText, QStringLiteral("2.0h"));
  const double postDate = c->PostDate;
  c->Dirty = true;
  ASSERT_TRUE(engine().store().SaveQueue(dir.path()));

  ManualClock later{clock.now().addSecs(Day)};
  QueueModel loaded;
  loaded.setClock(later);
  QueueStore store(loaded);
  ASSERT_EQ(store.downloadtreeLoad(dir.path(), QStringLiteral("/tmp/parts")).Collections, 1);
  QueueTreeNode *back = loaded.collection(0);
  EXPECT_DOUBLE_EQ(back->PostDate, postDate);
  EXPECT_EQ(back->AgeText, QStringLiteral("1.0d"));
  EXPECT_EQ(back->child(0)->AgeText, QStringLiteral("1.0d"));

  later.advance(Day * 1000);
  loaded.DownloadqueueAge(loaded.clock().now());
  EXPECT_EQ(loaded.LastAgeRefresh, later.now());
  EXPECT_EQ(back->child(0)->AgeText, QStringLiteral("2.0d"));
}

// A collection split off takes its summary from the clock as well.
TEST_P(QueueClock, ASplitCollectionAgesAgainstTheClock) {
  QueueTreeNode *c = addCollection(queue(), QStringLiteral("whole"), 2, 1);
  c->child(1)->PostDate = NowAsTDateTime(clock) - 30.0 / 1440.0;
  QueueTreeNode *split = queue().SplitFiles({c->child(1)});
  ASSERT_NE(split, nullptr);
  EXPECT_EQ(split->AgeText, QStringLiteral("30m"));
}

INSTANTIATE_TEST_SUITE_P(
    FarFromTheMachinesTime, QueueClock,
    ::testing::Values(FakeTime{"before", QDateTime(QDate(2019, 3, 10), QTime(9, 30))},
                      FakeTime{"after", QDateTime(QDate(2031, 6, 1), QTime(12, 0))}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
