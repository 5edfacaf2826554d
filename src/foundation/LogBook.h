#pragma once

#include "foundation/Clock.h"
#include "foundation/LogFileWriter.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class LogModel;

// The settings the log reads, with their defaults (those of TOptions).
struct LogSettings {
  bool LogEnabled = true;  // entries are collected
  bool LogToFile = true;   // entries are appended to the daily file
  int Keeplastdays = 7;    // daily files older than this many days are deleted
  int MaxLines = 200;      // rows of the log view
  bool DetailedLog = true; // detail entries are shown and written too
};

// The main thread's side of the log: moves the queued entries into the log
// view and hands the lines for the daily file "YYYYMMDD.log" in the log
// folder to its writer thread at once, and deletes old daily files. Main
// thread only.
class LogBook {
public:
  using SettingsSource = std::function<LogSettings()>;

  // view may be null (entries then reach the file only). The settings are read
  // afresh by every operation, from the global Options when no source is
  // given; the clock gives "now" for the day change.
  LogBook(LogModel *view, const QString &logFolder, SettingsSource settings = {},
          const Clock &clock = Clock::system());

  // Moves every queued entry to the view and, while logging to file is on,
  // its line to the daily file's writer (the first lines after midnight
  // start the new day's file).
  void Updatelog();
  // Starts a new day's file when the day changed and has the writer try the
  // lines that wait (lines the file did not take stay queued and are written
  // when it can take them again). Never waits for the disk.
  void Savelogbuffer();
  // Deletes the daily files more than KeepDays days older than Today and makes
  // Today the current log day. A negative KeepDays counts as 0, so today's
  // file is never deleted.
  void ChangeDayLogCleanup(int KeepDays, const QDate &Today);

  // The main timer's minute work: Savelogbuffer while logging to file is on.
  void minuteTick();
  // At exit: the last entries, then waits until the writer tried every
  // waiting line once.
  void shutdown();
  // Waits until the lines handed over so far were tried once; true when they
  // are all in the file.
  bool waitForFile() { return m_writer.waitUntilTried(); }
  qsizetype bytesWaitingForFile() const { return m_writer.waitingBytes(); }
  QDate logDay() const { return m_logDay; }
  QString logFileName() const { return m_logFileName; }
  QString logFolder() const { return m_logFolder; }

  static LogSettings settingsFromOptions();
  static QString dailyFileName(const QDate &day); // "%.4d%.2d%.2d.log"

private:
  // The current daily file, after a day change's clean-up.
  QString currentLogFile();

  LogModel *m_view;
  QString m_logFolder;
  SettingsSource m_settings;
  const Clock &m_clock;
  QDate m_logDay;
  QString m_logFileName;
  LogFileWriter m_writer;
};
