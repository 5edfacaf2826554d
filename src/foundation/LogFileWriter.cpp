/*
 * Moves encoded lines from a shared buffer to a file on a background thread. Callers change the
 * buffer, path and flags under m_lock and wake run(), which takes the whole buffer, writes it with
 * the lock released, and puts back whatever did not reach the file. m_attempts counts finished
 * rounds, which is how waitUntilTried knows that its lines had their turn.
 */
#include "foundation/LogFileWriter.h"

#include "foundation/Log.h"
#include "foundation/WriteFaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

// m_thread is the last member, so the lock, conditions and flags that run() uses exist before the
// thread starts.
LogFileWriter::LogFileWriter() : m_thread([this] { run(); }) {}

LogFileWriter::~LogFileWriter() {
  {
    // Set under the lock, so the thread cannot miss it between testing its condition and falling
    // asleep.
    std::lock_guard guard(m_lock);
    m_stop = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void LogFileWriter::append(const QString &path, const QStringList &lines) {
  QByteArray text;
  // Encoded before the lock is taken, which keeps the locked part short.
  for (const QString &line : lines) {
    text += line.toUtf8();
    text += "\r\n";
  }
  {
    std::lock_guard guard(m_lock);
    m_path = path;
    m_waiting += text;
    keepWithinBound();
  }
  m_wake.notify_all();
}

void LogFileWriter::writeNow(const QString &path) {
  {
    std::lock_guard guard(m_lock);
    m_path = path;
    m_tryNow = true;
  }
  m_wake.notify_all();
}

bool LogFileWriter::waitUntilTried() {
  std::unique_lock lock(m_lock);
  // A try under way may have left lines of now behind.
  const quint64 target = m_attempts + (m_busy ? 2 : 1);
  m_tryNow = true;
  m_wake.notify_all();
  // With m_attempts at 5, an idle writer is awaited until 6. During a running try the target is 7,
  // because try 6 took its batch before this call.
  m_tried.wait(lock, [&] { return m_attempts >= target; });
  return !m_failing && m_waiting.isEmpty();
}

qsizetype LogFileWriter::waitingBytes() const {
  std::lock_guard guard(m_lock);
  return m_waiting.size();
}

// The caller must hold m_lock.
void LogFileWriter::keepWithinBound() {
  const qsizetype excess = m_waiting.size() - MaxWaitingBytes;
  if (excess <= 0) {
    return;
  }
  // Whole lines go, oldest first.
  const qsizetype lineEnd = m_waiting.indexOf('\n', excess - 1);
  // With an excess of 10 the search starts at index 9: a line end there cuts exactly 10 bytes, one
  // at index 25 cuts 26. With no line end left, everything goes.
  const qsizetype cut = lineEnd < 0 ? m_waiting.size() : lineEnd + 1;
  m_droppedLines += std::count(m_waiting.cbegin(), m_waiting.cbegin() + cut, '\n');
  m_waiting.remove(0, cut);
}

void LogFileWriter::run() {
  std::unique_lock lock(m_lock);
  for (;;) {
    // While the file cannot be written, new lines wait for the next second.
    const auto ready = [this] {
      return m_stop || m_tryNow || (!m_failing && !m_waiting.isEmpty());
    };
    // Only a failed file with lines waiting needs the timed wait; when it runs out, the round goes
    // on even though ready is false.
    if (m_failing && !m_waiting.isEmpty()) {
      m_wake.wait_for(lock, std::chrono::milliseconds(RetryMs), ready);
    } else {
      m_wake.wait(lock, ready);
    }
    m_tryNow = false;
    m_busy = true;
    // Noted before the write: a stop that arrives during this round leads to one more round, which
    // takes the lines added meanwhile.
    const bool stopping = m_stop;
    QByteArray batch;
    // Leaves m_waiting empty, so producers can go on appending while the batch is written
    // unlocked.
    batch.swap(m_waiting);
    const QString path = m_path;
    const bool wasFailing = m_failing;
    bool ok = true;
    if (!batch.isEmpty()) {
      lock.unlock();
      const qint64 written = appendToFile(path, batch);
      lock.lock();
      ok = written == batch.size();
      if (!ok) {
        // The part that reached the file is not written again.
        batch.remove(0, written);
        // Lines that arrived during the write go behind the unwritten rest, which keeps the oldest
        // first.
        batch += m_waiting;
        m_waiting.swap(batch);
        keepWithinBound();
      }
      // A round with nothing to write proves nothing about the file and leaves the state as it
      // was.
      m_failing = !ok;
    }
    // The count is kept through failed rounds and reset when it is taken, so a loss is reported
    // once.
    const qint64 lost = ok ? std::exchange(m_droppedLines, 0) : 0;
    // Reported outside the lock (the log has a lock of its own), and before
    // the try counts as done, so a waiter finds the report queued.
    const bool recovered = ok && wasFailing && !batch.isEmpty();
    // Only the first failure of a series is reported, not each retry.
    if ((!ok && !wasFailing) || lost > 0 || recovered) {
      lock.unlock();
      if (recovered) {
        ReportWriteRecovered(QStringLiteral("log"), QStringLiteral("The log file ") + path +
                                                        QStringLiteral(" is written again."));
      }
      if (!ok) {
        ReportWriteFault(QStringLiteral("log"),
                         QStringLiteral("Error while writing log file ") + path +
                             QStringLiteral("; its lines wait in memory and are written once it "
                                            "can be."));
        transmitmsg(false, QStringLiteral("Error while writing log file"), 2);
      } else if (lost > 0) {
        transmitmsg(false,
                    QStringLiteral("%1 log lines were lost while the log file could not be written")
                        .arg(lost),
                    2);
      }
      lock.lock();
    }
    m_busy = false;
    ++m_attempts;
    m_tried.notify_all();
    if (stopping) {
      return;
    }
  }
}

qint64 LogFileWriter::appendToFile(const QString &path, const QByteArray &data) {
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
    return 0;
  }
  // O_APPEND places each write at the current end of the file, even if another process has
  // extended it.
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    return 0;
  }
  // LOCK_NB gives up at once when another process holds the lock; 0 is then returned and the lines
  // wait for the next try.
  qint64 written = 0;
  // Other writers are kept out while the lines go in.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    while (written < data.size()) {
      const ssize_t n = ::write(fd, data.constData() + written, size_t(data.size() - written));
      if (n < 0 && errno == EINTR) {
        continue;
      }
      // A short write continues with the rest, but an error ends the loop. The bytes written so
      // far are still returned, so the caller can remove exactly those.
      if (n <= 0) {
        break;
      }
      written += n;
    }
  }
  ::close(fd);
  return written;
}
