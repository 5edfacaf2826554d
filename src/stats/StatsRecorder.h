#pragma once

#include "foundation/Clock.h"
#include "foundation/LangConsts.h"
#include "foundation/SerialWorker.h"
#include "stats/TSessionStats.h"

#include <QString>

#include <atomic>
#include <functional>

// The three statistics databases in the data folder's "misc" folder and the
// recorders that write them: misc_stat.zdk (totals of all sessions),
// speed_history.zdk (one row a minute) and dwnld_history.zdk (one row per
// finished collection). Each operation opens its own connection and closes it
// again. Main thread only.
//
// The rows and totals are written on a writer thread of the recorder's own,
// in the order they were recorded: a write waits for the disk (the journal's
// sync, behind whatever the download has put in the page cache), and that
// wait must not fall on the main thread. Everything else here, and every
// reader of the files, first waits for the writes recorded before it.
//
// No recorder lets an error escape: a broken or locked database costs the row
// or the totals write (logged), never the caller's timer tick. A failed
// creation or reading of the totals shows the error box with its
// translatable text (main_errormsg1 to main_errormsg4) in the language of the
// moment.
class StatsRecorder {
public:
  using ErrorBox = std::function<void(const QString &)>; // the main window's error box

  explicit StatsRecorder(const QString &miscFolder, TSessionStats &stats = SessionStats,
                         const Clock &clock = Clock::system());

  void setErrorBox(ErrorBox box) { m_errorBox = std::move(box); }

  static inline const QString MiscStatFile = QStringLiteral("misc_stat.zdk");
  static inline const QString SpeedHistoryFile = QStringLiteral("speed_history.zdk");
  static inline const QString DownloadHistoryFile = QStringLiteral("dwnld_history.zdk");
  QString path(const QString &file) const;

  void ResetSessionStats();
  // Each creates its file with its schema and first rows in one transaction;
  // false (and the error box) after a failure, with nothing left half made.
  bool CreateMiscStatDatabase(qint64 transferredBytes);
  bool CreateSpeedHistoryDatabase();
  bool CreateDownloadHistoryDatabase();
  // Reads the totals into the session record and counts this start.
  bool LoadMiscStats();
  // Writes the totals of all sessions, and the longest session when this one
  // is longer than the longest read at start.
  void SaveMiscStats();
  // One by_minute row of the Bytes received in the minute; its speed is their
  // mean over the minute (Speed, the speed shown at the tick, is not stored).
  void AddSpeedHistoryRecord(qint64 Speed, qint64 Bytes);
  static constexpr qint64 SecondsPerRow = 60;
  // reportKey, when given, names the collection report the row belongs to:
  // the row is written once for a key, so a report given again after a stop
  // (its row already in the file) adds no second row.
  void AddDownloadHistoryRecord(const QString &Name, const QString &reportKey = {});
  // Returns when the writes recorded so far have reached their files (or
  // failed); true when none of them failed since the last wait.
  bool waitForWrites() const;

  // The start-up step: dwnld_history, speed_history and misc_stat created in
  // this order when their schema is not there (a missing file, or one left
  // empty or damaged by a failed creation, which is first moved aside), then
  // LoadMiscStats. transferredBytes seeds a new misc_stat.zdk.
  void OpenDatabasesAtStart(qint64 transferredBytes);

  enum class SchemaState { Ready, Missing, Incomplete };
  SchemaState schemaState(const QString &file) const;

  const TSessionStats &stats() const { return m_stats; }
  // Now as the local-clock Unix time the databases store.
  qint64 nowSeconds() const { return localClockUnixTime(m_clock.now()); }

private:
  bool createDatabase(const QString &file, const QStringList &statements,
                      const std::function<void(class SqliteDatabase &)> &firstRows,
                      LangConst errorText);
  void showError(LangConst text, const QString &detail) const;
  // Queues one write on the database file for the writer thread; a failure
  // is logged (failure + the reason) and costs only this write.
  void writeToDatabase(const QString &file, const QString &failure,
                       std::function<void(class SqliteDatabase &)> write);
  bool prepareForCreation(const QString &file) const;

  QString m_miscFolder;
  TSessionStats &m_stats;
  const Clock &m_clock;
  ErrorBox m_errorBox;
  mutable std::atomic<bool> m_writeFailed = false;
  // Last: it ends, after the writes still queued, before the rest goes.
  mutable SerialWorker m_writer;
};
