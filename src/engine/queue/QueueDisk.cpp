/*
 * Carries out the disk operations of the queue save so that they can be cut off at a chosen point.
 * The operations ask step() before writing a block, committing or renaming, and once it has
 * refused, m_crashed makes later calls fail as well. A batch moves through a list of temporary
 * files whose ok flag the later stages can only clear, so one failed file drops out while the
 * others go on.
 */
#include "engine/queue/QueueDisk.h"

#include "foundation/AtomicFileWriter.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr qint64 BlockSize = 64 * 1024;
// Syncs issued at the same time share the file system's journal commits.
constexpr size_t SyncThreads = 8;

QByteArray nativePath(const QString &path) {
  return QFile::encodeName(path);
}

// write() may take fewer bytes than asked, so the loop advances by what was taken: of 65536 bytes
// a first call may take 40000, and the next then gets 25536. An interrupting signal is not a
// failure.
bool writeAll(int fd, const char *data, qint64 size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size_t(size));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

// Makes the renames into a folder durable; some file systems refuse to sync
// a folder, which does not undo the renames.
void syncFolder(const QString &folder) {
  const int fd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// fd stays -1 when no file was created, which tells the rename stage that there is nothing to
// close or unlink.
struct TempFile {
  QByteArray path;
  int fd = -1;
  bool ok = false;
};

// fdatasync of every file still marked ok, spread over a few threads.
void syncTogether(std::vector<TempFile> &temps) {
  const size_t threads = std::min(SyncThreads, temps.size());
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (size_t t = 0; t < threads; ++t) {
    pool.emplace_back([&temps, t, threads] {
      // With 20 files and 8 threads, thread 3 syncs files 3, 11 and 19. No two threads share an
      // element, so the ok flags need no lock.
      for (size_t i = t; i < temps.size(); i += threads) {
        if (temps[i].ok && ::fdatasync(temps[i].fd) != 0) {
          temps[i].ok = false;
        }
      }
    });
  }
  for (std::thread &thread : pool) {
    thread.join();
  }
}

} // namespace

bool QueueDisk::step() {
  if (m_crashed) {
    return false;
  }
  // A budget of 2 lets two steps pass and the third sets m_crashed; a negative budget passes both
  // tests and never runs out.
  if (m_budget == 0) {
    m_crashed = true;
    return false;
  }
  if (m_budget > 0) {
    --m_budget;
  }
  return true;
}

bool QueueDisk::writeFileAtomically(const QString &path, const QByteArray &data) {
  if (m_crashed) {
    return false;
  }
  // Without commit() the writer drops its temporary file; a real crash would
  // leave it behind, which makes no difference to the reader.
  AtomicFileWriter out(path);
  bool ok = out.open();
  // 150 KiB gives blocks of 64, 64 and 22 KiB, which with the commit makes four steps; empty data
  // takes only the commit.
  for (qint64 done = 0; ok && done < data.size(); done += BlockSize) {
    ok = step() && out.write(data.mid(done, BlockSize));
  }
  ok = ok && step() && out.commit();
  if (!ok && !out.errorString().isEmpty()) {
    m_lastError = out.errorString();
  }
  return ok;
}

std::vector<bool>
QueueDisk::writeFilesAtomically(const std::vector<std::pair<QString, QByteArray>> &files) {
  std::vector<bool> result(files.size(), false);
  if (files.size() > MaxBatch) {
    return result;
  }
  std::vector<TempFile> temps(files.size());
  for (size_t i = 0; i < files.size() && !m_crashed; ++i) {
    const QByteArray &data = files[i].second;
    TempFile &temp = temps[i];
    temp.path = nativePath(files[i].first) + ".XXXXXX";
    // mkostemp replaces the X's in place, so temp.path names the real file from here on. It lies
    // beside its target because rename() cannot cross file systems.
    temp.fd = ::mkostemp(temp.path.data(), O_CLOEXEC);
    if (temp.fd < 0) {
      m_lastError = QString::fromLocal8Bit(::strerror(errno));
      continue;
    }
    temp.ok = true;
    for (qint64 done = 0; done < data.size() && temp.ok; done += BlockSize) {
      temp.ok = step() &&
                writeAll(temp.fd, data.constData() + done, std::min(BlockSize, data.size() - done));
      // A stop by the step budget is no system error, so errno would say nothing about it.
      if (!temp.ok && !m_crashed) {
        m_lastError = QString::fromLocal8Bit(::strerror(errno));
      }
    }
    if (temp.ok) {
      // Starts the write-back now, so the syncs below mostly wait for I/O
      // already under way.
      ::sync_file_range(temp.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
  }
  // The sync steps are counted before the threads start, because step() changes members without a
  // lock.
  for (TempFile &temp : temps) {
    temp.ok = temp.ok && step();
  }
  syncTogether(temps);
  bool renamed = false;
  for (size_t i = 0; i < files.size(); ++i) {
    TempFile &temp = temps[i];
    if (temp.fd < 0) {
      continue;
    }
    ::close(temp.fd);
    if (temp.ok && step() && ::rename(temp.path.constData(), nativePath(files[i].first)) == 0) {
      result[i] = true;
      renamed = true;
    } else {
      ::unlink(temp.path.constData());
    }
  }
  // One sync covers the whole batch because its files share a folder; the results already set do
  // not depend on it.
  if (renamed && step()) {
    syncFolder(QFileInfo(files.front().first).absolutePath());
  }
  return result;
}

bool QueueDisk::keepCopy(const QString &from, const QString &to) {
  if (!step()) {
    return false;
  }
  // The old copy goes first, since neither link() nor QFile::copy replaces an existing file.
  const QByteArray src = nativePath(from);
  const QByteArray dst = nativePath(to);
  ::unlink(dst.constData());
  if (::link(src.constData(), dst.constData()) == 0) {
    return true;
  }
  return QFile::copy(from, to);
}

bool QueueDisk::rename(const QString &from, const QString &to) {
  if (!step()) {
    return false;
  }
  return ::rename(nativePath(from).constData(), nativePath(to).constData()) == 0;
}

bool QueueDisk::remove(const QString &path) {
  if (!step()) {
    return false;
  }
  // A file that is already gone counts as removed.
  return ::unlink(nativePath(path).constData()) == 0 || errno == ENOENT;
}
