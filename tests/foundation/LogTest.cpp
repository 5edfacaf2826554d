#include "foundation/Log.h"

#include "foundation/LogBook.h"
#include "foundation/LogModel.h"
#include "foundation/Options.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <climits>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// A log book over a temporary log folder, with settings and a clock the test
// changes at will.
class LogFixture : public ::testing::Test {
protected:
  void SetUp() override {
    LogQueue.clear();
    ASSERT_TRUE(m_dir.isValid());
    m_folder = m_dir.filePath(QStringLiteral("log"));
    m_book = std::make_unique<LogBook>(
        &m_model, m_folder, [this] { return m_settings; }, [this] { return m_now; });
  }
  void TearDown() override { LogQueue.clear(); }

  QByteArray fileText(const QDate &day) const {
    QFile file(m_folder + QLatin1Char('/') + LogBook::dailyFileName(day));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  void touch(const QString &name) const {
    QDir().mkpath(m_folder);
    QFile file(m_folder + QLatin1Char('/') + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  bool exists(const QString &name) const {
    return QFile::exists(m_folder + QLatin1Char('/') + name);
  }
  QStringList rows() const {
    QStringList texts;
    for (int i = 0; i < m_model.rowCount(); ++i) {
      texts << m_model.text(i);
    }
    return texts;
  }

  QTemporaryDir m_dir;
  QString m_folder;
  LogModel m_model;
  LogSettings m_settings;
  QDateTime m_now{QDate(2026, 3, 13), QTime(12, 0)};
  std::unique_ptr<LogBook> m_book;
};

TEST(LogLineTest, FormatOfTheLine) {
  const QLocale locale = QLocale::system();
  const QDate day(2026, 3, 14);
  const QString date = locale.toString(day, locale.dateFormat(QLocale::ShortFormat));
  EXPECT_EQ(formatLogLine(QDateTime(day, QTime(0, 0)), LogTagDecoder, "x"),
            "[" + date + "] [Dec] x")
      << "the time is left out at exactly midnight";
  const QString line = formatLogLine(QDateTime(day, QTime(13, 5, 9)), workerLogTag(17), "text");
  EXPECT_TRUE(line.startsWith("[" + date + " ")) << qPrintable(line);
  EXPECT_TRUE(line.endsWith("] [T17] text")) << qPrintable(line);
  EXPECT_TRUE(line.contains("05")) << qPrintable(line);
}

TEST_F(LogFixture, EmptyEntriesOfMainWindowAndOfAThread) {
  transmitmsg(false, QString(), 0);
  logWithTag(LogTagPar2, false, QString(), 1);
  m_book->Updatelog();
  ASSERT_EQ(m_model.rowCount(), 1) << "the main window's empty entry adds no row";
  EXPECT_TRUE(m_model.text(0).endsWith("] [PAR2&Unrar] "));
  EXPECT_EQ(m_model.level(0), 1);
  ASSERT_EQ(m_book->logFileBuffer().size(), 2);
  EXPECT_EQ(m_book->logFileBuffer()[0], QString());

  m_book->ChangeDayLogCleanup(7, m_now.date());
  m_book->Savelogbuffer();
  EXPECT_EQ(fileText(m_now.date()), "\r\n" + m_model.text(0).toUtf8() + "\r\n");
  EXPECT_TRUE(m_book->logFileBuffer().isEmpty());
}

// The settings that decide whether an entry reaches the view and the file.
TEST_F(LogFixture, SettingsDecideWhatIsShownAndWritten) {
  struct Case {
    const char *name;
    LogSettings settings;
    bool detail;
    int rows;      // after three entries
    int fileLines; // after three entries
  };
  const Case cases[] = {
      {"defaults", {}, false, 3, 3},
      {"MaxLines 1 keeps the newest", {true, true, 7, 1, true}, false, 1, 3},
      {"MaxLines 0 drops everything", {true, true, 7, 0, true}, false, 0, 0},
      {"MaxLines negative", {true, true, 7, -5, true}, false, 0, 0},
      {"logging off", {false, true, 7, 200, true}, false, 0, 0},
      {"file off", {true, false, 7, 200, true}, false, 3, 0},
      {"detail entry, detailed log on", {true, true, 7, 200, true}, true, 3, 3},
      {"detail entry, detailed log off", {true, true, 7, 200, false}, true, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    LogModel model;
    LogBook book(&model, m_folder, [&c] { return c.settings; });
    for (int i = 0; i < 3; ++i) {
      transmitmsg(c.detail, "entry " + QString::number(i), quint8(i));
    }
    book.Updatelog();
    EXPECT_EQ(model.rowCount(), c.rows);
    EXPECT_EQ(book.logFileBuffer().size(), c.fileLines);
    if (c.rows > 0) {
      EXPECT_TRUE(model.text(c.rows - 1).endsWith("] [Main] entry 2"));
      EXPECT_EQ(model.level(c.rows - 1), 2);
    }
    EXPECT_TRUE(LogQueue.isEmpty());
  }
}

TEST_F(LogFixture, WithoutASourceTheSettingsComeFromOptions) {
  const TOptions saved = Options;
  Options.MaxLines = 1;
  Options.LogToFile = false;
  LogBook book(&m_model, m_folder);
  transmitmsg(false, "a", 0);
  transmitmsg(false, "b", 0);
  book.Updatelog();
  Options = saved;
  ASSERT_EQ(m_model.rowCount(), 1);
  EXPECT_TRUE(m_model.text(0).endsWith("] [Main] b"));
  EXPECT_TRUE(book.logFileBuffer().isEmpty());
}

TEST_F(LogFixture, ViewKeepsAtMostMaxLinesOldestRemovedFirst) {
  m_settings.MaxLines = 3;
  for (int i = 0; i < 10; ++i) {
    logWithTag(LogTagDecoder, false, QString::number(i), 0);
  }
  m_book->Updatelog();
  const QStringList texts = rows();
  ASSERT_EQ(texts.size(), 3);
  EXPECT_TRUE(texts[0].endsWith(" 7"));
  EXPECT_TRUE(texts[2].endsWith(" 9"));
  EXPECT_EQ(m_book->logFileBuffer().size(), 10);
}

TEST_F(LogFixture, BufferedLinesAreWrittenAtShutdownEvenWithFileWritingOff) {
  m_book->ChangeDayLogCleanup(7, m_now.date());
  transmitmsg(false, "before", 0);
  m_book->Updatelog();
  m_settings.LogToFile = false;
  transmitmsg(false, "after", 0);
  m_book->minuteTick();
  EXPECT_FALSE(exists(LogBook::dailyFileName(m_now.date()))) << "the minute flush waits";
  m_book->shutdown();
  const QByteArray text = fileText(m_now.date());
  EXPECT_TRUE(text.endsWith("] [Main] before\r\n")) << text.constData();
  EXPECT_FALSE(text.contains("after"));
}

TEST_F(LogFixture, MinuteFlushAppendsToTheDailyFile) {
  m_book->ChangeDayLogCleanup(7, m_now.date());
  m_book->minuteTick(); // nothing buffered: no file
  EXPECT_FALSE(exists(LogBook::dailyFileName(m_now.date())));
  for (const char *text : {"one", "two"}) {
    transmitmsg(false, text, 0);
    m_book->Updatelog();
    m_book->minuteTick();
  }
  const QList<QByteArray> lines = fileText(m_now.date()).split('\n');
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].endsWith("one\r"));
  EXPECT_TRUE(lines[1].endsWith("two\r"));
}

TEST_F(LogFixture, FirstFlushAfterMidnightGoesToTheNewDayAndCleansUp) {
  const QStringList stay = {"20260307.log",     "2026037.log",  "2026o307.log",
                            "20261340.log",     "20260230.log", "notes.txt",
                            "20200101.log.bak", "+2026030.log", ".20200101.log"};
  for (const QString &name : stay + QStringList{"20260306.log", "20200101.LOG"}) {
    touch(name);
  }
  m_now = QDateTime(QDate(2026, 3, 13), QTime(23, 59, 50));
  m_book->ChangeDayLogCleanup(7, m_now.date());
  EXPECT_TRUE(exists("20260306.log")) << "seven days before the 13th";
  EXPECT_FALSE(exists("20200101.LOG"));
  transmitmsg(false, "late", 0);
  m_book->Updatelog();

  m_now = QDateTime(QDate(2026, 3, 14), QTime(0, 0, 30));
  m_book->minuteTick();
  EXPECT_EQ(m_book->logDay(), QDate(2026, 3, 14));
  EXPECT_TRUE(fileText(QDate(2026, 3, 14)).endsWith("] [Main] late\r\n"));
  EXPECT_FALSE(exists("20260313.log"));
  EXPECT_FALSE(exists("20260306.log"));
  for (const QString &name : stay) {
    EXPECT_TRUE(exists(name)) << qPrintable(name);
  }
}

TEST_F(LogFixture, NoKeepDaysValueDeletesTodaysFile) {
  for (const int keepDays : {0, -1, -100, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(keepDays);
    touch("20260313.log");
    touch("20260312.log");
    touch("20270101.log");
    m_book->ChangeDayLogCleanup(keepDays, QDate(2026, 3, 13));
    EXPECT_TRUE(exists("20260313.log"));
    EXPECT_TRUE(exists("20270101.log")) << "a date after today is not old";
    EXPECT_EQ(exists("20260312.log"), keepDays == INT_MAX);
    EXPECT_EQ(m_book->logFileName(), m_folder + "/20260313.log");
  }
}

TEST_F(LogFixture, FailedWriteIsLoggedAndTheLinesAreDropped) {
  // A plain file where the log folder should be.
  QFile blocker(m_folder);
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  transmitmsg(false, "lost", 0);
  m_book->Updatelog();
  m_book->Savelogbuffer();
  EXPECT_TRUE(m_book->logFileBuffer().isEmpty());
  m_book->Updatelog();
  ASSERT_EQ(m_model.rowCount(), 2);
  EXPECT_TRUE(m_model.text(1).endsWith("] [Main] Error while writing log file"));
  EXPECT_EQ(m_model.level(1), 2);

  // The next flush writes to the same file once the folder can be made.
  ASSERT_TRUE(QFile::remove(m_folder));
  m_book->Savelogbuffer();
  EXPECT_TRUE(fileText(m_now.date()).endsWith("Error while writing log file\r\n"));
}

// Sixteen threads log at once while the main thread drains: every entry
// reaches the view and the file exactly once, in each thread's order.
TEST_F(LogFixture, ManyThreadsReachViewAndFileInOrder) {
  constexpr int threads = 16;
  constexpr int entriesEach = 1000;
  m_settings.MaxLines = threads * entriesEach;
  m_book->ChangeDayLogCleanup(7, m_now.date());
  std::atomic<int> running{threads};
  std::vector<std::thread> producers;
  for (int t = 0; t < threads; ++t) {
    producers.emplace_back([t, &running] {
      for (int i = 0; i < entriesEach; ++i) {
        logWithTag(workerLogTag(t + 1), i % 7 == 0, QString::number(i), quint8(i % 3));
      }
      --running;
    });
  }
  int passes = 0;
  while (running.load() > 0) {
    m_book->Updatelog();
    if (++passes % 16 == 0) {
      m_book->minuteTick();
    }
    std::this_thread::yield();
  }
  for (std::thread &p : producers) {
    p.join();
  }
  m_book->shutdown();

  auto check = [](const QStringList &lines, const char *where) {
    ASSERT_EQ(lines.size(), threads * entriesEach) << where;
    std::vector<int> next(threads, 0);
    for (const QString &line : lines) {
      const qsizetype tagAt = line.indexOf("] [T");
      ASSERT_GE(tagAt, 0) << where;
      const qsizetype tagEnd = line.indexOf("] ", tagAt + 4);
      const int t = line.mid(tagAt + 4, tagEnd - tagAt - 4).toInt() - 1;
      ASSERT_TRUE(t >= 0 && t < threads) << qPrintable(line);
      ASSERT_EQ(line.mid(tagEnd + 2).toInt(), next[size_t(t)]) << where;
      ++next[size_t(t)];
    }
  };
  check(rows(), "view");
  QStringList fileLines = QString::fromUtf8(fileText(m_now.date())).split(QStringLiteral("\r\n"));
  ASSERT_EQ(fileLines.takeLast(), QString());
  check(fileLines, "file");
}

} // namespace
