#include "stats/StatsRecorder.h"

#include "BuildPaths.h"
#include "LocalSecondsClock.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "stats/LocalClockDates.h"
#include "stats/SpeedHistory.h"
#include "stats/SqliteDatabase.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A misc folder with a recorder on a clock the test moves by hand.
class StatsFixture : public ::testing::Test {
protected:
  StatsFixture() : recorder(dir.path(), stats, clock) {
    recorder.setErrorBox([this](const QString &text) { boxes << text; });
  }

  qint64 scalar(const QString &file, const QString &sql) {
    SqliteDatabase db(recorder.path(file), SqliteDatabase::OpenMode::ExistingOnly);
    SqliteStatement statement = db.prepare(sql);
    EXPECT_TRUE(statement.step()) << qPrintable(sql);
    return statement.columnInt64(0);
  }

  // The sqlite3 command-line program's answer, when it is installed.
  QString cli(const QString &file, const QString &sql) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (program.isEmpty()) {
      return QString();
    }
    QProcess process;
    process.start(program, {recorder.path(file), sql});
    process.waitForFinished(testWaitMs(10000));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  }

  void start(qint64 transferred = 0) {
    recorder.ResetSessionStats();
    recorder.OpenDatabasesAtStart(transferred);
    recorder.waitForWrites(); // the start is counted on the writer thread
  }

  QTemporaryDir dir;
  TSessionStats stats;
  qint64 now = 1'700'000'000;
  LocalSecondsClock clock{now};
  StatsRecorder recorder;
  QStringList boxes;
};

TEST_F(StatsFixture, FirstStartCreatesTheThreeFilesAndCountsTheStart) {
  start(5'432'100);
  EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join('\n'));
  EXPECT_EQ(scalar(StatsRecorder::MiscStatFile, "SELECT count(*) FROM main"), 1);
  EXPECT_EQ(scalar(StatsRecorder::MiscStatFile, "SELECT total_zendrik_startups FROM main"), 1);
  EXPECT_EQ(scalar(StatsRecorder::MiscStatFile, "SELECT total_downloaded_kbytes FROM main"), 5432);
  EXPECT_EQ(scalar(StatsRecorder::MiscStatFile, "SELECT ver FROM conf"), 1);
  EXPECT_EQ(scalar(StatsRecorder::SpeedHistoryFile,
                   "SELECT speedgraph_days * 1000 + dailydetailedtransfer_days FROM conf"),
            35100);
  EXPECT_EQ(scalar(StatsRecorder::DownloadHistoryFile, "SELECT res_per_page FROM conf"), 50);

  const QString tables = cli(StatsRecorder::SpeedHistoryFile, ".tables");
  if (!tables.isEmpty()) {
    EXPECT_TRUE(tables.contains("by_minute") && tables.contains("by_hour") &&
                tables.contains("by_day"))
        << qPrintable(tables);
    EXPECT_EQ(cli(StatsRecorder::MiscStatFile, "SELECT total_zendrik_startups FROM main;"), "1");
  }
}

TEST_F(StatsFixture, LaterStartCreatesNothingAndCountsExactlyOnce) {
  start();
  recorder.AddDownloadHistoryRecord("kept");
  start();
  start();
  EXPECT_EQ(scalar(StatsRecorder::MiscStatFile, "SELECT total_zendrik_startups FROM main"), 3);
  EXPECT_EQ(scalar(StatsRecorder::DownloadHistoryFile, "SELECT count(*) FROM history"), 1);
}

// A collection's report is settled only after its row is in the file; a kill
// in between leaves the report owed, and the next start gives it again with
// the same key: the row it writes is not added a second time.
TEST_F(StatsFixture, AReportsRowIsWrittenOnceForItsKeyAcrossStarts) {
  start();
  // A file from before the reports' keys: only conf and history.
  recorder.AddDownloadHistoryRecord("older row");
  ASSERT_TRUE(recorder.waitForWrites());
  recorder.AddDownloadHistoryRecord("owed", "report-1");
  ASSERT_TRUE(recorder.waitForWrites());
  {
    // The next start, on the same file.
    StatsRecorder next(dir.path(), stats, clock);
    next.ResetSessionStats();
    next.OpenDatabasesAtStart(0);
    next.AddDownloadHistoryRecord("owed", "report-1");
    next.AddDownloadHistoryRecord("other", "report-2");
    next.AddDownloadHistoryRecord("other again", "report-2");
    ASSERT_TRUE(next.waitForWrites());
  }
  EXPECT_EQ(scalar(StatsRecorder::DownloadHistoryFile, "SELECT count(*) FROM history"), 3);
  EXPECT_EQ(
      scalar(StatsRecorder::DownloadHistoryFile, "SELECT count(*) FROM history WHERE name='owed'"),
      1);
  EXPECT_EQ(scalar(StatsRecorder::DownloadHistoryFile,
                   "SELECT count(*) FROM history WHERE name='other again'"),
            0);
  EXPECT_EQ(scalar(StatsRecorder::DownloadHistoryFile, "SELECT res_per_page FROM conf"), 50)
      << "the file keeps its format";
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(StatsFixture, TotalsAddTheSessionToWhatWasReadAtStart) {
  start();
  stats.Collections = 2;
  stats.TransferredBytes = 7'999;
  now += 100;
  recorder.SaveMiscStats();
  ASSERT_TRUE(recorder.waitForWrites());
  now += 50;
  recorder.SaveMiscStats(); // a second write repeats nothing twice
  ASSERT_TRUE(recorder.waitForWrites());
  EXPECT_EQ(scalar(StatsRecorder::MiscStatFile, "SELECT total_uptime FROM main"), 150);
  EXPECT_EQ(scalar(StatsRecorder::MiscStatFile, "SELECT total_collections_nr FROM main"), 2);
  EXPECT_EQ(scalar(StatsRecorder::MiscStatFile, "SELECT total_downloaded_kbytes FROM main"), 7);
  EXPECT_EQ(scalar(StatsRecorder::MiscStatFile, "SELECT longest_uptime FROM main"), 150);
  EXPECT_EQ(scalar(StatsRecorder::MiscStatFile, "SELECT longest_uptime_date_end FROM main"), now);

  // The next, shorter session leaves the longest session alone.
  const qint64 firstStart = stats.StartTime;
  start();
  now += 20;
  recorder.SaveMiscStats();
  ASSERT_TRUE(recorder.waitForWrites());
  EXPECT_EQ(scalar(StatsRecorder::MiscStatFile, "SELECT total_uptime FROM main"), 170);
  EXPECT_EQ(scalar(StatsRecorder::MiscStatFile, "SELECT longest_uptime FROM main"), 150);
  EXPECT_EQ(scalar(StatsRecorder::MiscStatFile, "SELECT longest_uptime_date_start FROM main"),
            firstStart);

  // A clock set back does not shrink the totals.
  now -= 3600;
  recorder.SaveMiscStats();
  ASSERT_TRUE(recorder.waitForWrites());
  EXPECT_EQ(scalar(StatsRecorder::MiscStatFile, "SELECT total_uptime FROM main"), 150);
}

TEST_F(StatsFixture, RowsKeepTheirValuesAndNamesAreBoundAsGiven) {
  start();
  recorder.AddSpeedHistoryRecord(1234, 99'000'000'000);
  ASSERT_TRUE(recorder.waitForWrites());
  const QString name = QString::fromUtf8("O'Brien \"x\" \xC3\xA4'); DROP TABLE history;--");
  recorder.AddDownloadHistoryRecord(name);
  ASSERT_TRUE(recorder.waitForWrites());
  EXPECT_EQ(scalar(StatsRecorder::SpeedHistoryFile, "SELECT bytes FROM by_minute"), 99'000'000'000);
  EXPECT_EQ(scalar(StatsRecorder::SpeedHistoryFile, "SELECT date FROM by_minute"), now);
  SqliteDatabase db(recorder.path(StatsRecorder::DownloadHistoryFile),
                    SqliteDatabase::OpenMode::ExistingOnly);
  SqliteStatement row = db.prepare("SELECT Name, date FROM history");
  ASSERT_TRUE(row.step());
  EXPECT_EQ(row.columnText(0), name);
  EXPECT_EQ(row.columnInt64(1), now);
}

TEST_F(StatsFixture, MinuteRowsStoreTheMeanSpeedOfTheirMinuteAndTheDayGraphShowsIt) {
  struct Case {
    qint64 shownSpeed; // the status bar's speed at the minute tick
    qint64 bytes;      // received in that minute
    qint64 storedSpeed;
  };
  // A 216 MB download that ended 20 s before the tick (shown speed 0), one
  // that slowed down at the tick, and a trickle below a byte a second.
  const Case cases[] = {{0, 216'439'370, 3'607'323}, {5'000'000, 60'000, 1'000}, {7, 20, 0}};
  start();
  const qint64 dayStart = localclock::startOfDay(now);
  for (const Case &c : cases) {
    now += 60;
    recorder.AddSpeedHistoryRecord(c.shownSpeed, c.bytes);
    ASSERT_TRUE(recorder.waitForWrites());
    EXPECT_EQ(scalar(StatsRecorder::SpeedHistoryFile,
                     QStringLiteral("SELECT speed FROM by_minute WHERE date = %1").arg(now)),
              c.storedSpeed)
        << c.bytes;
    const QVector<qint64> points =
        SpeedHistory(recorder.path(StatsRecorder::SpeedHistoryFile)).speedPoints(dayStart);
    EXPECT_EQ(points[(now - dayStart) / 60], c.storedSpeed / 1000) << c.bytes;
  }
}

TEST_F(StatsFixture, BrokenDatabasesFailQuietlyAndNeverCreateEmptyFiles) {
  start();
  ASSERT_TRUE(QFile::remove(recorder.path(StatsRecorder::SpeedHistoryFile)));
  ASSERT_TRUE(QFile::remove(recorder.path(StatsRecorder::MiscStatFile)));
  recorder.AddSpeedHistoryRecord(1, 1);
  EXPECT_FALSE(recorder.waitForWrites());
  recorder.SaveMiscStats();
  EXPECT_FALSE(recorder.waitForWrites());
  EXPECT_FALSE(QFile::exists(recorder.path(StatsRecorder::SpeedHistoryFile)));
  EXPECT_FALSE(QFile::exists(recorder.path(StatsRecorder::MiscStatFile)));

  ASSERT_TRUE(QFile::remove(recorder.path(StatsRecorder::DownloadHistoryFile)));
  recorder.AddDownloadHistoryRecord("lost");
  EXPECT_FALSE(recorder.waitForWrites());
  EXPECT_TRUE(boxes.isEmpty()); // the recorders log, they raise no box
}

TEST_F(StatsFixture, FailedCreationIsMadeAgainAtTheNextStart) {
  // A creation that failed leaves a database without tables (its transaction
  // rolled back); a damaged file is not a database at all.
  {
    SqliteDatabase(recorder.path(StatsRecorder::MiscStatFile),
                   SqliteDatabase::OpenMode::CreateIfMissing);
  }
  QFile junk(recorder.path(StatsRecorder::SpeedHistoryFile));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write(QByteArray(4096, 'x'));
  junk.close();
  EXPECT_EQ(recorder.schemaState(StatsRecorder::MiscStatFile),
            StatsRecorder::SchemaState::Incomplete);

  start();
  EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join('\n'));
  EXPECT_EQ(recorder.schemaState(StatsRecorder::MiscStatFile), StatsRecorder::SchemaState::Ready);
  EXPECT_EQ(recorder.schemaState(StatsRecorder::SpeedHistoryFile),
            StatsRecorder::SchemaState::Ready);
  EXPECT_EQ(scalar(StatsRecorder::MiscStatFile, "SELECT total_zendrik_startups FROM main"), 1);
  // The unreadable file is kept beside the new one; the empty one is gone.
  EXPECT_TRUE(QFile::exists(recorder.path(StatsRecorder::SpeedHistoryFile) + ".damaged"));
  EXPECT_FALSE(QFile::exists(recorder.path(StatsRecorder::MiscStatFile) + ".damaged"));
}

TEST_F(StatsFixture, CreationFailureShowsItsBox) {
  // A misc folder that does not exist: nothing can be created there.
  StatsRecorder nowhere(dir.filePath("missing/misc"), stats, clock);
  nowhere.setErrorBox([this](const QString &text) { boxes << text; });
  EXPECT_FALSE(nowhere.CreateDownloadHistoryDatabase());
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes.first(), "Error while initializing download history DB.\r\n"
                           "Contact the author regarding this bug!");
}

// The boxes speak the language of the moment, with the texts of its file:
// each failure has its own text, two lines in each language.
TEST_F(StatsFixture, EveryBoxTakesItsTextFromTheLanguageFile) {
  const auto failEach = [this] {
    boxes.clear();
    StatsRecorder nowhere(dir.filePath("missing/misc"), stats, clock);
    nowhere.setErrorBox([this](const QString &text) { boxes << text; });
    nowhere.CreateMiscStatDatabase(0);
    nowhere.CreateSpeedHistoryDatabase();
    nowhere.CreateDownloadHistoryDatabase();
    // A totals table without its columns (a damaged file of its own).
    QDir(dir.path()).mkpath("damaged");
    const QString damaged = QDir(dir.filePath("damaged")).filePath(StatsRecorder::MiscStatFile);
    SqliteDatabase(damaged, SqliteDatabase::OpenMode::CreateIfMissing)
        .exec("CREATE TABLE IF NOT EXISTS main (x INTEGER);");
    StatsRecorder reader(dir.filePath("damaged"), stats, clock);
    reader.setErrorBox([this](const QString &text) { boxes << text; });
    reader.LoadMiscStats();
  };
  failEach();
  EXPECT_EQ(boxes, (QStringList{"Error while initializing misc. stat DB.\r\n"
                                "Contact the author regarding this bug!",
                                "Error while initializing speed&&quota history DB.\r\n"
                                "Contact the author regarding this bug!",
                                "Error while initializing download history DB.\r\n"
                                "Contact the author regarding this bug!",
                                "Error while working with misc. stat DB.\r\n"
                                "Contact the author regarding this bug!"}));
  LanguageManager.setProgramFolder(
      QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../..")));
  LanguageManager.LoadLanguage("de");
  ASSERT_EQ(LanguageManager.LanguageCode, "de") << qPrintable(LanguageManager.ErrorText);
  LoadLangConsts(LanguageManager);
  failEach();
  LanguageManager.ClearStrings(true, true, true);
  LanguageManager.setProgramFolder(QString());
  ResetLangConsts();
  const QString footer = QStringLiteral("\r\nBitte melden Sie diesen Fehler dem Autor!");
  EXPECT_EQ(
      boxes,
      (QStringList{"Fehler beim Anlegen der Statistik-Datenbank." + footer,
                   "Fehler beim Anlegen der Geschwindigkeits- und Kontingent-Datenbank." + footer,
                   "Fehler beim Anlegen der Download-Verlaufs-Datenbank." + footer,
                   "Fehler beim Zugriff auf die Statistik-Datenbank." + footer}));
}

TEST_F(StatsFixture, SchemaWithoutItsMainTableIsRecreated) {
  {
    SqliteDatabase db(recorder.path(StatsRecorder::MiscStatFile),
                      SqliteDatabase::OpenMode::CreateIfMissing);
    db.exec("CREATE TABLE conf (ver INTEGER);");
  }
  EXPECT_EQ(recorder.schemaState(StatsRecorder::MiscStatFile),
            StatsRecorder::SchemaState::Incomplete);
  start();
  EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join('\n'));
  EXPECT_EQ(scalar(StatsRecorder::MiscStatFile, "SELECT total_zendrik_startups FROM main"), 1);
}

TEST_F(StatsFixture, LockedDatabaseFailsAfterTheRetries) {
  start();
  // Another program holds the database.
  SqliteDatabase lock(recorder.path(StatsRecorder::SpeedHistoryFile),
                      SqliteDatabase::OpenMode::ExistingOnly);
  lock.exec("BEGIN EXCLUSIVE;");
  recorder.AddSpeedHistoryRecord(1, 1);
  EXPECT_FALSE(recorder.waitForWrites());
  lock.rollback();
  recorder.AddSpeedHistoryRecord(1, 1);
  EXPECT_TRUE(recorder.waitForWrites());
  EXPECT_EQ(scalar(StatsRecorder::SpeedHistoryFile, "SELECT count(*) FROM by_minute"), 1);
}

// The writes wait for the disk and for locks on the writer thread: the
// recording thread goes on at once, and each row keeps the time it was
// recorded at, not the time it reached the file.
TEST_F(StatsFixture, RecordingNeverWaitsForALockedDatabase) {
  start();
  // Another program holds the database.
  SqliteDatabase lock(recorder.path(StatsRecorder::DownloadHistoryFile),
                      SqliteDatabase::OpenMode::ExistingOnly);
  lock.exec("BEGIN EXCLUSIVE;");
  // Written where they are recorded, these would wait out the retries of
  // each row in turn (20 x 80 ms).
  QElapsedTimer recording;
  recording.start();
  for (int i = 0; i < 20; ++i) {
    recorder.AddDownloadHistoryRecord(QStringLiteral("row %1").arg(i));
    now += 60;
  }
  EXPECT_LT(recording.elapsed(),
            testWaitMs(SqliteDatabase::BusyTries * SqliteDatabase::BusyPauseMs * 10));
  lock.rollback();
  recorder.waitForWrites(); // the first rows were lost to the lock, later ones may not be

  recorder.AddDownloadHistoryRecord(QStringLiteral("after"));
  const qint64 recordedAt = now;
  now += 3600;
  ASSERT_TRUE(recorder.waitForWrites());
  EXPECT_EQ(
      scalar(StatsRecorder::DownloadHistoryFile, "SELECT date FROM history WHERE Name = 'after'"),
      recordedAt);
  EXPECT_LE(scalar(StatsRecorder::DownloadHistoryFile, "SELECT count(*) FROM history"), 21);
}

TEST(LocalClockTime, CountsTheLocalDateAndTimeAsIfUtc) {
  const QDateTime local(QDate(2020, 1, 2), QTime(3, 4, 5, 600));
  EXPECT_EQ(localClockUnixTime(local), 1577934246); // 2020-01-02 03:04:06 "UTC", rounded
}

} // namespace
