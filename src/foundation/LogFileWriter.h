#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <thread>

// Appends finished log lines to the daily log file on a thread of its own:
// lines handed over reach the file at once (so a crash loses next to
// nothing), and the thread that hands them over never waits for the disk.
// Lines that cannot be written wait, oldest first, for the next try (once a
// second, or when asked); while they wait they are bounded by
// MaxWaitingBytes, beyond which the oldest are dropped and counted. The
// start of a failure and the loss of lines are logged once each.
class LogFileWriter {
public:
  static constexpr qsizetype MaxWaitingBytes = 8 * 1024 * 1024;
  static constexpr int RetryMs = 1000;

  LogFileWriter();
  // Tries once more to write what waits, then ends the thread.
  ~LogFileWriter();
  LogFileWriter(const LogFileWriter &) = delete;
  LogFileWriter &operator=(const LogFileWriter &) = delete;

  // Queues the lines for the daily file at path (its folder is made when
  // missing); lines still waiting for an earlier file go to this one too.
  void append(const QString &path, const QStringList &lines);
  // Waiting lines go to the file at path from now on; asks for a try now,
  // without waiting for it.
  void writeNow(const QString &path);
  // Waits until the lines waiting now were tried once (written or not); true
  // when nothing waits any more.
  bool waitUntilTried();

  qsizetype waitingBytes() const;

private:
  void run();
  // One append of everything in data; returns how many bytes reached the file.
  static qint64 appendToFile(const QString &path, const QByteArray &data);
  void keepWithinBound();

  mutable std::mutex m_lock;
  std::condition_variable m_wake;
  std::condition_variable m_tried;
  QByteArray m_waiting; // encoded lines, each ending in CR LF
  QString m_path;
  bool m_tryNow = false;
  bool m_stop = false;
  bool m_failing = false;
  bool m_busy = false; // a try is under way
  quint64 m_attempts = 0;
  qint64 m_droppedLines = 0;
  std::thread m_thread;
};
