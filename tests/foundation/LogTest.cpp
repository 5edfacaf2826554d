/*
 * Follows log entries from the call that makes them to the row in the view and the line in the
 * daily file. logWithTag and transmitmsg put entries into the global LogQueue, Updatelog moves
 * them to the model and hands their lines to a writer thread. Tests therefore call waitForFile or
 * shutdown, or poll, before they read the file. Settings come through a callback and the date from
 * a manual clock, so a test can change both between calls. LogQueue is shared by all tests here
 * and is emptied around each fixture test.
 */
#include "foundation/Log.h"

#include "foundation/LogBook.h"
#include "foundation/LogModel.h"
#include "foundation/Options.h"
#include "support/ManualClock.h"
#include "support/SystemLocale.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// A log book over a temporary log folder, with settings and a clock the test
// changes at will.
class LogFixture : public ::testing::Test {
protected:
  void SetUp() override {
    // Entries left by an earlier test would otherwise show up as rows of this one.
    LogQueue.clear();
    ASSERT_TRUE(m_dir.isValid());
    // Only names the folder; it is made when it is first needed, which lets blockLogFolder put a
    // file in its place.
    m_folder = m_dir.filePath(QStringLiteral("log"));
    // The callback hands out a copy of m_settings when called, so changes made after construction
    // take effect.
    m_book = std::make_unique<LogBook>(
        &m_model, m_folder, [this] { return m_settings; }, m_clock);
  }
  void TearDown() override { LogQueue.clear(); }

  // The marker tells a missing file from an empty one. It has no line break, so a count of lines
  // gives 0 for it.
  QByteArray fileText(const QDate &day) const {
    QFile file(m_folder + QLatin1Char('/') + LogBook::dailyFileName(day));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  void touch(const QString &name) const {
    QDir().mkpath(m_folder);
    QFile file(m_folder + QLatin1Char('/') + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  // A plain file where the log folder should be: no log file can be written.
  void blockLogFolder() const {
    // Works only while the folder does not exist, as a directory cannot be opened for writing.
    // Deleting this file lifts the block.
    QFile blocker(m_folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  }
  // Waits up to ms (scaled) for the daily file of the fixture's day to hold
  // text; the writer thread needs no events of this one.
  bool fileHoldsSoon(const QByteArray &text, int ms) const {
    QElapsedTimer waited;
    waited.start();
    // Only reads the file and asks nothing of the log book, so success shows that the writer acted
    // by itself. The text is looked for before the time is checked, so at least one read takes
    // place.
    while (!fileText(m_clock.now().date()).contains(text)) {
      if (waited.elapsed() > testWaitMs(ms)) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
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
  ManualClock m_clock{QDateTime(QDate(2026, 3, 13), QTime(12, 0))};
  // Declared last and so destroyed first: the book uses the model, the settings and the clock, and
  // they must outlive it.
  std::unique_ptr<LogBook> m_book;
};

// "[", the short date and the long time of the user's locale (no time at
// exactly midnight, no zone), "] [", the tag, "] " and the text.
TEST(LogLineDeathTest, FormatOfTheLine) {
  const struct {
    const char *locale;
    const char *midnight;
    const char *afternoon;
  } cases[] = {
      {"en_US.UTF-8", "[3/14/26] [Dec] x", "[3/14/26 1:05:09 PM] [T17] text"},
      {"de_DE.UTF-8", "[14.03.26] [Dec] x", "[14.03.26 13:05:09] [T17] text"},
      {"C.UTF-8", "[14 Mar 2026] [Dec] x", "[14 Mar 2026 13:05:09] [T17] text"},
  };
  for (const auto &c : cases) {
    SystemLocale locale(c.locale);
    // Each case is formatted in a child process, so locale data cached there ends with it. The
    // exit code carries the result, 0 when both lines match, and the lines printed to stderr show
    // what was made on a failure. The empty pattern accepts whatever was printed.
    EXPECT_EXIT(
        {
          const QDate day(2026, 3, 14);
          const QString midnight = formatLogLine(QDateTime(day, QTime(0, 0)), LogTagDecoder, "x");
          const QString afternoon =
              formatLogLine(QDateTime(day, QTime(13, 5, 9)), workerLogTag(17), "text");
          std::fprintf(stderr, "%s\n%s\n", qPrintable(midnight), qPrintable(afternoon));
          std::_Exit(
              midnight == QLatin1String(c.midnight) && afternoon == QLatin1String(c.afternoon) ? 0
                                                                                               : 1);
        },
        testing::ExitedWithCode(0), "")
        << c.locale;
  }
}

// Text from outside reaches neither the view nor the file raw: control
// characters are escaped wherever an entry is made, so no text can forge a
// line of its own or send a terminal its codes.
TEST_F(LogFixture, ControlCharactersFromOutsideAreEscapedInViewAndFile) {
  struct Case {
    const char *name;
    std::function<void()> log;
    QString expected; // the text after the tag
  };
  // Starts with a line end and a complete line prefix: written raw, it would look like a separate
  // entry of the main window.
  const QString forged = QStringLiteral("\r\n[01.01.26 00:00:00] [Main] forged");
  const QString subject = QStringLiteral("a\x1b[2Jb") + QChar(0) + QStringLiteral("c\x7f") + forged;
  const Case cases[] = {
      {"subject in an import line",
       [&] { logWithTag(LogTagImport, false, "Exception in " + subject, 2); },
       QStringLiteral("Exception in a\\x1B[2Jb\\x00c\\x7F\\r\\n[01.01.26 00:00:00] [Main] forged")},
      {"server reply of a worker",
       [&] { logWithTag(workerLogTag(3), true, "Response: 430 no" + subject, 2); },
       QStringLiteral(
           "Response: 430 noa\\x1B[2Jb\\x00c\\x7F\\r\\n[01.01.26 00:00:00] [Main] forged")},
      {"a path of the main window",
       [&] { transmitmsg(false, "File not found: /x/\n\t\u0085\u2028y", 2); },
       QStringLiteral("File not found: /x/\\n\\t\\x85\\u2028y")},
  };
  m_book->ChangeDayLogCleanup(7, m_clock.now().date());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    m_model.clear();
    // Starts each case without a file, so the comparison below can take the whole file. The
    // previous case waited for the writer, so no line of it can still arrive.
    QFile::remove(m_folder + QLatin1Char('/') + LogBook::dailyFileName(m_clock.now().date()));
    c.log();
    m_book->Updatelog();
    ASSERT_EQ(m_model.rowCount(), 1);
    const QString row = m_model.text(0);
    EXPECT_TRUE(row.endsWith("] " + c.expected)) << qPrintable(row);
    ASSERT_TRUE(m_book->waitForFile());
    const QByteArray file = fileText(m_clock.now().date());
    EXPECT_EQ(file, row.toUtf8() + "\r\n");
    for (const char raw : {'\0', '\x1b', '\x7f', '\t'}) {
      EXPECT_FALSE(file.contains(raw)) << int(raw);
    }
    // The single CR and LF are the end of the line itself.
    EXPECT_EQ(file.count('\n'), 1);
    EXPECT_EQ(file.count('\r'), 1);
  }
}

TEST(LogTextTest, OverlongTextsAreCutAndCleanTextsStayAsTheyAre) {
  const QString huge(MaxLogTextChars + 5000, QLatin1Char('s'));
  const QString safe = logSafeText(huge);
  EXPECT_TRUE(safe.startsWith(huge.left(MaxLogTextChars)));
  EXPECT_TRUE(safe.endsWith("... (5000 more characters)")) << qPrintable(safe.right(40));
  // The note "... (5000 more characters)" has 26 characters and fits into the allowance of 40.
  EXPECT_LT(safe.size(), MaxLogTextChars + 40);
  // Accented letters, backslashes and quotes are not control characters, so the text must come
  // back unchanged.
  const QString plain = QStringLiteral("nothing to escape: caf\u00e9 \\ \"q\"");
  EXPECT_EQ(logSafeText(plain), plain);
}

TEST_F(LogFixture, EmptyEntriesOfMainWindowAndOfAThread) {
  // An empty main window entry is a spacer: no row in the view, but a blank line in the file. The
  // empty entry of a thread is an ordinary one with time and tag.
  transmitmsg(false, QString(), 0);
  logWithTag(LogTagPar2, false, QString(), 1);
  m_book->Updatelog();
  ASSERT_EQ(m_model.rowCount(), 1) << "the main window's empty entry adds no row";
  EXPECT_TRUE(m_model.text(0).endsWith("] [PAR2&Unrar] "));
  EXPECT_EQ(m_model.level(0), 1);
  ASSERT_TRUE(m_book->waitForFile());
  EXPECT_EQ(fileText(m_clock.now().date()), "\r\n" + m_model.text(0).toUtf8() + "\r\n");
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
  // The values stand for logging, file writing, days, MaxLines and detailed log. MaxLines 1
  // shortens only the view, and the file still gets all 3 lines; 0 or less stops the file as well.
  // A detail entry needs the detailed log to be on.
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
    QFile::remove(m_folder + QLatin1Char('/') + LogBook::dailyFileName(QDate::currentDate()));
    // Gets no clock, so its file is named after the real date, unlike that of the fixture's book.
    LogBook book(&model, m_folder, [&c] { return c.settings; });
    for (int i = 0; i < 3; ++i) {
      // The level equals the entry number, so level 2 on the last row shows that the newest entry
      // was kept with its own level.
      transmitmsg(c.detail, "entry " + QString::number(i), quint8(i));
    }
    book.Updatelog();
    EXPECT_EQ(model.rowCount(), c.rows);
    // The result is ignored because some cases write nothing; the line count below decides.
    book.waitForFile();
    EXPECT_EQ(fileText(QDate::currentDate()).count("\r\n"), c.fileLines);
    if (c.rows > 0) {
      EXPECT_TRUE(model.text(c.rows - 1).endsWith("] [Main] entry 2"));
      EXPECT_EQ(model.level(c.rows - 1), 2);
    }
    // Entries that the settings reject must be taken off the queue too, or they would pile up
    // while logging is off.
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
  // Restored before the first ASSERT, which would leave the test early with the changed globals,
  // and after Updatelog, which still needs them.
  Options = saved;
  ASSERT_EQ(m_model.rowCount(), 1);
  EXPECT_TRUE(m_model.text(0).endsWith("] [Main] b"));
  book.waitForFile();
  // With file writing off not even the folder is made.
  EXPECT_FALSE(QDir(m_folder).exists());
}

TEST_F(LogFixture, ViewKeepsAtMostMaxLinesOldestRemovedFirst) {
  m_settings.MaxLines = 3;
  for (int i = 0; i < 10; ++i) {
    logWithTag(LogTagDecoder, false, QString::number(i), 0);
  }
  m_book->Updatelog();
  const QStringList texts = rows();
  // Of the entries 0 to 9 the view keeps 7, 8 and 9, while the file gets all ten.
  ASSERT_EQ(texts.size(), 3);
  EXPECT_TRUE(texts[0].endsWith(" 7"));
  EXPECT_TRUE(texts[2].endsWith(" 9"));
  ASSERT_TRUE(m_book->waitForFile());
  EXPECT_EQ(fileText(m_clock.now().date()).count("\r\n"), 10);
}

TEST_F(LogFixture, LinesLoggedWhileFileWritingIsOnAreWrittenAndTheOthersNever) {
  m_book->ChangeDayLogCleanup(7, m_clock.now().date());
  transmitmsg(false, "before", 0);
  m_book->Updatelog();
  // The first line was handed over while writing was on, so it must reach the file. Updatelog
  // checks the setting for the lines it drains, so the second line stays out even though the tick
  // and the shutdown follow.
  m_settings.LogToFile = false;
  transmitmsg(false, "after", 0);
  m_book->Updatelog();
  m_book->minuteTick();
  // Finishes the pending file work, so the file can be read without waitForFile.
  m_book->shutdown();
  const QByteArray text = fileText(m_clock.now().date());
  EXPECT_TRUE(text.endsWith("] [Main] before\r\n")) << text.constData();
  EXPECT_FALSE(text.contains("after"));
}

// A line reaches the daily file within moments of being logged, without
// the minute's flush (a crash loses next to nothing).
TEST_F(LogFixture, EntriesReachTheDailyFileAtOnceWithoutTheMinuteFlush) {
  m_book->ChangeDayLogCleanup(7, m_clock.now().date());
  m_book->minuteTick(); // nothing logged: no file
  EXPECT_FALSE(exists(LogBook::dailyFileName(m_clock.now().date())));
  for (const char *text : {"one", "two"}) {
    transmitmsg(false, text, 0);
    m_book->Updatelog();
    EXPECT_TRUE(fileHoldsSoon(text, 2000)) << text;
  }
  const QList<QByteArray> lines = fileText(m_clock.now().date()).split('\n');
  // The text ends with a line break, so the split gives an empty third part.
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].endsWith("one\r"));
  EXPECT_TRUE(lines[1].endsWith("two\r"));
}

TEST_F(LogFixture, FirstLinesAfterMidnightGoToTheNewDayAndCleanUp) {
  // The first name is exactly seven days before the 14th and so still within the limit. The others
  // are not eight digits plus .log, or not a real date, such as month 13 or 30 February, and
  // cleanup must leave them alone.
  const QStringList stay = {"20260307.log",     "2026037.log",  "2026o307.log",
                            "20261340.log",     "20260230.log", "notes.txt",
                            "20200101.log.bak", "+2026030.log", ".20200101.log"};
  // Both are valid daily names, as the extension is matched without regard to case. The 6th is on
  // the limit on 13 March and past it on the 14th.
  for (const QString &name : stay + QStringList{"20260306.log", "20200101.LOG"}) {
    touch(name);
  }
  m_clock.setNow(QDateTime(QDate(2026, 3, 13), QTime(23, 59, 50)));
  m_book->ChangeDayLogCleanup(7, m_clock.now().date());
  EXPECT_TRUE(exists("20260306.log")) << "seven days before the 13th";
  EXPECT_FALSE(exists("20200101.LOG"));
  transmitmsg(false, "late", 0);
  m_book->Updatelog();
  ASSERT_TRUE(m_book->waitForFile());

  m_clock.setNow(QDateTime(QDate(2026, 3, 14), QTime(0, 0, 30)));
  transmitmsg(false, "early", 0);
  // No one announces the new day: Updatelog sees the date change, switches files and runs the
  // cleanup itself.
  m_book->Updatelog();
  ASSERT_TRUE(m_book->waitForFile());
  EXPECT_EQ(m_book->logDay(), QDate(2026, 3, 14));
  EXPECT_TRUE(fileText(QDate(2026, 3, 13)).endsWith("] [Main] late\r\n"));
  EXPECT_TRUE(fileText(QDate(2026, 3, 14)).endsWith("] [Main] early\r\n"));
  EXPECT_FALSE(fileText(QDate(2026, 3, 14)).contains("late"));
  EXPECT_FALSE(exists("20260306.log"));
  for (const QString &name : stay) {
    EXPECT_TRUE(exists(name)) << qPrintable(name);
  }

  // Nothing logged after midnight: the minute's work starts the new day.
  m_clock.setNow(QDateTime(QDate(2026, 3, 15), QTime(0, 1)));
  // On the 15th the limit moves to 8 March, so the file of the 7th goes now.
  m_book->minuteTick();
  EXPECT_EQ(m_book->logDay(), QDate(2026, 3, 15));
  EXPECT_FALSE(exists("20260307.log"));
}

TEST_F(LogFixture, NoKeepDaysValueDeletesTodaysFile) {
  // Zero and negative values keep only today. The extremes test the date arithmetic: INT_MIN has
  // no positive counterpart in an int, so negating it there would overflow.
  for (const int keepDays : {0, -1, -100, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(keepDays);
    // Made again in each round, because the round before may have deleted them.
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

TEST_F(LogFixture, FailedWriteIsLoggedAndTheLinesWaitUntilTheFileCanBeWritten) {
  blockLogFolder();
  transmitmsg(false, "kept", 0);
  m_book->Updatelog();
  // False means that the writer gave up on this attempt with lines still waiting; they are kept,
  // not dropped.
  EXPECT_FALSE(m_book->waitForFile());
  EXPECT_GT(m_book->bytesWaitingForFile(), 0);
  // The write fails on the writer thread, and the next Updatelog turns that into an entry. The
  // error is itself a line for the file, so it waits behind "kept".
  m_book->Updatelog();
  ASSERT_EQ(m_model.rowCount(), 2);
  EXPECT_TRUE(m_model.text(1).endsWith("] [Main] Error while writing log file"));
  EXPECT_EQ(m_model.level(1), 2);
  // Still failing: the error is not logged again.
  transmitmsg(false, "also kept", 0);
  m_book->Updatelog();
  m_book->Savelogbuffer();
  EXPECT_FALSE(m_book->waitForFile());
  m_book->Updatelog();
  // Three rows are kept, the error and also kept; a repeated error would make a fourth.
  EXPECT_EQ(m_model.rowCount(), 3);

  // Once the folder can be made, every waiting line goes to the file, in order.
  ASSERT_TRUE(QFile::remove(m_folder));
  ASSERT_TRUE(m_book->waitForFile());
  EXPECT_EQ(m_book->bytesWaitingForFile(), 0);
  const QList<QByteArray> lines = fileText(m_clock.now().date()).split('\n');
  // Three lines and the empty part after the last line break. The error stands in the middle
  // because it was logged between the two entries.
  ASSERT_EQ(lines.size(), 4);
  EXPECT_TRUE(lines[0].endsWith("] [Main] kept\r"));
  EXPECT_TRUE(lines[1].endsWith("] [Main] Error while writing log file\r"));
  EXPECT_TRUE(lines[2].endsWith("] [Main] also kept\r"));
}

// The writer tries again by itself, once a second, while lines wait.
TEST_F(LogFixture, WaitingLinesAreWrittenWithoutAnyFurtherEntry) {
  blockLogFolder();
  transmitmsg(false, "waiting", 0);
  m_book->Updatelog();
  EXPECT_FALSE(m_book->waitForFile());
  ASSERT_TRUE(QFile::remove(m_folder));
  // Nothing calls the book after the block is lifted, so the line can arrive only by the writer's
  // own retry. Five seconds leave room for several.
  EXPECT_TRUE(fileHoldsSoon("] [Main] waiting\r\n", 5000));
}

// While the file cannot be written, the waiting lines are bounded: the
// oldest go, and the loss is logged once the file takes lines again.
TEST_F(LogFixture, WaitingLinesAreBoundedAndTheLossIsLogged) {
  blockLogFolder();
  const QString filler(1000, QLatin1Char('x'));
  // Each line is longer than 1000 bytes, so the division alone gives enough lines to reach the
  // limit, and the 2000 extra ones force the oldest out.
  const int lines = int(LogFileWriter::MaxWaitingBytes / 1000) + 2000;
  for (int i = 0; i < lines; ++i) {
    logWithTag(LogTagDecoder, false, QString::number(i) + QLatin1Char(' ') + filler, 0);
  }
  m_book->Updatelog();
  EXPECT_FALSE(m_book->waitForFile());
  EXPECT_LE(m_book->bytesWaitingForFile(), LogFileWriter::MaxWaitingBytes);
  ASSERT_TRUE(QFile::remove(m_folder));
  ASSERT_TRUE(m_book->waitForFile());
  const QByteArray text = fileText(m_clock.now().date());
  EXPECT_TRUE(text.contains("] [Dec] " + QByteArray::number(lines - 1) + " x"));
  EXPECT_FALSE(text.contains("] [Dec] 0 x"));
  m_book->Updatelog(); // the error, then the loss
  // The view is cut to the 200 lines of the default settings, so the loss message, logged last, is
  // in row 199.
  ASSERT_EQ(m_model.rowCount(), 200);
  EXPECT_TRUE(m_model.text(199).contains(" log lines were lost while the log file could not be "
                                         "written"))
      << qPrintable(m_model.text(199));
}

// Sixteen threads log at once while the main thread drains: every entry
// reaches the view and the file exactly once, in each thread's order.
TEST_F(LogFixture, ManyThreadsReachViewAndFileInOrder) {
  constexpr int threads = 16;
  constexpr int entriesEach = 1000;
  // Room for all 16 * 1000 = 16000 entries, so that no row is trimmed before the comparison.
  m_settings.MaxLines = threads * entriesEach;
  m_book->ChangeDayLogCleanup(7, m_clock.now().date());
  std::atomic<int> running{threads};
  std::vector<std::thread> producers;
  for (int t = 0; t < threads; ++t) {
    producers.emplace_back([t, &running] {
      for (int i = 0; i < entriesEach; ++i) {
        // The text is the thread's own counter, which lets the check find gaps, repeats and swaps.
        // Every seventh entry is a detail entry and has to arrive as well.
        logWithTag(workerLogTag(t + 1), i % 7 == 0, QString::number(i), quint8(i % 3));
      }
      // Counted down after the thread's last entry, so at zero all entries have been queued.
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
  // Entries queued after the last pass of the loop are still in LogQueue, so shutdown must deliver
  // them to the view and the file.
  m_book->shutdown();

  auto check = [](const QStringList &lines, const char *where) {
    ASSERT_EQ(lines.size(), threads * entriesEach) << where;
    std::vector<int> next(threads, 0);
    for (const QString &line : lines) {
      // In "] [T16] 5" the number starts 4 characters after tagAt and ends at the next "] ". Tags
      // count from 1, so T16 gives index 15.
      const qsizetype tagAt = line.indexOf("] [T");
      ASSERT_GE(tagAt, 0) << where;
      const qsizetype tagEnd = line.indexOf("] ", tagAt + 4);
      const int t = line.mid(tagAt + 4, tagEnd - tagAt - 4).toInt() - 1;
      ASSERT_TRUE(t >= 0 && t < threads) << qPrintable(line);
      // Each thread's numbers must come as 0, 1, 2 and so on; a lost, doubled or swapped entry
      // breaks the run at once.
      ASSERT_EQ(line.mid(tagEnd + 2).toInt(), next[size_t(t)]) << where;
      ++next[size_t(t)];
    }
  };
  check(rows(), "view");
  QStringList fileLines =
      QString::fromUtf8(fileText(m_clock.now().date())).split(QStringLiteral("\r\n"));
  // The file ends with CR LF, so the split leaves an empty last part, which must go before the
  // lines are counted.
  ASSERT_EQ(fileLines.takeLast(), QString());
  check(fileLines, "file");
}

} // namespace
