// The statistics of a session as the program keeps them: the window's
// counters rise with each finished collection while the program runs, a
// first run shows no 1970 dates, and a download that ends between two
// seconds of the main timer still counts its bytes in the totals the close
// saves.
#include "ProgramFixture.h"
#include "ProgramHome.h"
#include "ServedPosting.h"
#include "StatsWindows.h"
#include "stats/SqliteDatabase.h"
#include "support/NewsServerProcess.h"
#include "support/SamplePosting.h"

#include <QAction>

#include <memory>
#include <vector>

namespace session_statistics {
namespace {

// A posting of one small generated file and its PAR2 set.
TSampleLayout smallLayout(const QString &name, quint64 size) {
  TSampleLayout layout;
  layout.Sizes = {size};
  layout.PartSize = 100'000;
  layout.BaseName = name;
  layout.FirstSeed = qHash(name) % 1000000;
  layout.MessageIdPrefix = name + QLatin1Char('.');
  layout.Par2Options = {QStringLiteral("-r10"), QStringLiteral("-n1"), QStringLiteral("-s16384")};
  return layout;
}

class SessionStatisticsProgram : public ProgramFixture {};

TEST_F(SessionStatisticsProgram, TheWindowCountsEachFinishedCollectionOfTheSession) {
  NewsServerProcess server;
  std::vector<std::unique_ptr<SamplePosting>> postings;
  QStringList arguments{"zendrik"};
  for (const char *name : {"first", "second", "third"}) {
    auto posting = std::make_unique<SamplePosting>(home.filePath(name), smallLayout(name, 300'000));
    QString error;
    ASSERT_TRUE(posting->build(&error)) << qPrintable(error);
    if (!posting->hasPar2()) {
      GTEST_SKIP() << "par2 is not installed";
    }
    servePosting(server, *posting);
    arguments << posting->nzbPath();
    postings.push_back(std::move(posting));
  }
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  writeServers(server.port(), {4});
  writeSettings("[UIMisc]\r\nLanguage=en\r\n");
  start();
  runtime->processcmdlineparametars(arguments << "/connect");
  ASSERT_TRUE(spinUntil(
      [&] { return todaysLog(home.dataFolder()).count(QLatin1String("Download complete")) == 3; },
      60000))
      << qPrintable(todaysLog(home.dataFolder()));
  QTest::qWait(1500); // a second of the main timer after the last one

  action("mtb_stats_button")->trigger();
  ASSERT_EQ(shownStatsWindows().size(), 1);
  const QString misc = statsMiscText(shownStatsWindows().first());
  EXPECT_TRUE(misc.contains("Current session collections downloaded: 3")) << qPrintable(misc);
  EXPECT_TRUE(misc.contains("Total collections downloaded: 3")) << qPrintable(misc);
  // No longest session is stored before the first save of the totals.
  EXPECT_FALSE(misc.contains("1970")) << qPrintable(misc);
  EXPECT_TRUE(misc.contains(" session start: -")) << qPrintable(misc);
}

// The stored totals of a data folder: total_downloaded_kbytes and
// total_collections_nr.
QPair<qint64, qint64> storedTotals(const QString &dataFolder) {
  SqliteDatabase db(dataFolder + "/misc/misc_stat.zdk", SqliteDatabase::OpenMode::ExistingOnly);
  SqliteStatement row =
      db.prepare(QStringLiteral("SELECT total_downloaded_kbytes, total_collections_nr FROM main;"));
  return row.step() ? qMakePair(row.columnInt64(0), row.columnInt64(1)) : qMakePair(-1LL, -1LL);
}

TEST(SessionStatisticsClose, ADownloadEndingWithinASecondCountsItsBytes) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  constexpr quint64 Size = 400'000;
  SamplePosting posting(folder.filePath("posting"), smallLayout("quick", Size));
  QString error;
  ASSERT_TRUE(posting.build(&error)) << qPrintable(error);
  if (!posting.hasPar2()) {
    GTEST_SKIP() << "par2 is not installed";
  }
  NewsServerProcess server;
  servePosting(server, posting);
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  // Three runs, each the first of a home of its own: a download of a few
  // hundred milliseconds seldom meets the one-second tick in all of them.
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE(QStringLiteral("run %1").arg(run).toStdString());
    ProgramHome home(folder.filePath(QStringLiteral("home-%1").arg(run)));
    ASSERT_TRUE(home.writeServers(server.port(), {4}).isEmpty());
    ASSERT_TRUE(home.writeSettings("[UIMisc]\r\nLanguage=en\r\n").isEmpty());
    ASSERT_TRUE(home.start({"/connect", posting.nzbPath(), "/quitwhendone"}));
    ASSERT_TRUE(home.process().waitForExit(60000)) << qPrintable(home.process().output());
    ASSERT_EQ(home.process().exitCode(), 0) << qPrintable(home.log());
    ASSERT_EQ(home.log().count(QLatin1String("Download complete")), 1) << qPrintable(home.log());
    const auto [kbytes, collections] = storedTotals(home.dataFolder());
    // At least the file's bytes (what came from the server holds more).
    EXPECT_GE(kbytes, qint64(Size / 1000)) << qPrintable(home.log());
    EXPECT_EQ(collections, 1);
  }
}

} // namespace
} // namespace session_statistics
