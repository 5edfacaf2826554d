#include "engine/queue/QueueSaver.h"

#include "engine/queue/QueueDisk.h"
#include "foundation/Log.h"
#include "foundation/PhaseMarks.h"
#include "foundation/SyncFiles.h"
#include "foundation/WriteFaults.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <thread>

QueueSaver::QueueSaver(QueueStore &store, QueueDisk *disk, QObject *parent)
    : QObject(parent), m_store(store), m_disk(disk ? *disk : store.disk()) {
  m_timer.setTimerType(Qt::PreciseTimer);
  m_timer.setInterval(CheckIntervalMs);
  connect(&m_timer, &QTimer::timeout, this, &QueueSaver::check);
  m_thread = std::thread([this] { run(); });
}

QueueSaver::~QueueSaver() {
  {
    std::lock_guard lock(m_lock);
    m_quit = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

void QueueSaver::start(const QString &folder) {
  m_folder = folder;
  m_sinceLastSave.start();
  m_timer.start();
}

void QueueSaver::stop() {
  m_timer.stop();
  waitForIdle();
}

void QueueSaver::requestSave() {
  m_requested = true;
  m_logNext = true;
}

void QueueSaver::saveNowThen(std::function<void(bool ok)> done) {
  if (m_folder.isEmpty()) {
    done(false);
    return;
  }
  // A save under way took its snapshot before the caller's changes.
  m_afterSaves.emplace_back(m_saves + (m_running ? 2 : 1), std::move(done));
  requestSave();
  check();
}

void QueueSaver::check() {
  collect();
  if (m_running || m_folder.isEmpty()) {
    return;
  }
  if (!m_requested && (m_sinceLastSave.elapsed() < m_waitMs || !m_store.SaveDue())) {
    return;
  }
  m_requested = false;
  Job job{m_store.TakeSnapshot(m_folder, m_store.FullSavePending()), std::move(m_removals), {}};
  m_removals.clear();
  m_running = true;
  {
    std::lock_guard lock(m_lock);
    m_job = std::move(job);
    m_busy = true;
  }
  m_wake.notify_all();
}

void QueueSaver::waitForIdle() {
  {
    std::unique_lock lock(m_lock);
    m_wake.wait(lock, [this] { return !m_busy; });
  }
  collect();
}

void QueueSaver::run() {
  std::unique_lock lock(m_lock);
  for (;;) {
    m_wake.wait(lock, [this] { return m_quit || m_job.has_value(); });
    if (!m_job) {
      return;
    }
    Job job = std::move(*m_job);
    m_job.reset();
    lock.unlock();
    QElapsedTimer took;
    took.start();
    // The decoded files this save strikes off go to stable storage first:
    // where one cannot, the queue that still lists it stays as it was (the
    // save counts as failed and is tried again), and so do its parts.
    job.Unsynced = syncDecoded(job.Removals);
    QueueSaveResult result;
    if (job.Unsynced.isEmpty()) {
      result = QueueStore::WriteSnapshot(job.Snapshot, m_disk);
    } else {
      for (const QueueSnapshot::Collection &coll : job.Snapshot.Written) {
        result.FailedIds.append(coll.Record.Id);
      }
    }
    const qint64 ms = took.elapsed();
    std::vector<Removal> removals;
    if (result.ok()) {
      markPhase("queue-saved");
      removals = std::move(job.Removals);
      job.Removals.clear();
    }
    lock.lock();
    m_doneJob = std::move(job);
    m_doneResult = std::move(result);
    m_doneMs = ms;
    lock.unlock();
    // Taken in on the main thread; dropped when this object is gone first.
    // What waits for the save (a post-processing step) goes on now: the
    // files it freed go after it, and with a large posting their unlinks
    // (thousands of part files) took seconds.
    QMetaObject::invokeMethod(this, &QueueSaver::collect, Qt::QueuedConnection);
    remove(removals);
    lock.lock();
    m_busy = m_job.has_value(); // the next save may be handed over meanwhile
    m_wake.notify_all();
  }
}

void QueueSaver::removeAfterNextSave(const QStringList &files, const QString &folder,
                                     const QString &durableFirst) {
  m_removals.push_back({files, folder, durableFirst});
}

void QueueSaver::removeHeldFiles() {
  const QStringList unsynced = syncDecoded(m_removals);
  logUnsynced(unsynced);
  std::vector<Removal> kept;
  std::vector<Removal> removals;
  for (Removal &removal : m_removals) {
    (unsynced.contains(removal.DurableFirst) ? kept : removals).push_back(std::move(removal));
  }
  remove(removals);
  m_removals = std::move(kept);
}

void QueueSaver::logUnsynced(const QStringList &unsynced) {
  for (const QString &path : unsynced) {
    if (!m_unsyncedLogged.contains(path)) {
      m_unsyncedLogged.insert(path);
      transmitmsg(false,
                  QStringLiteral("The decoded file ") + path +
                      QStringLiteral(" could not be written to the disk for good; the queue keeps "
                                     "it and its downloaded parts."),
                  2);
    }
  }
}

QStringList QueueSaver::syncDecoded(const std::vector<Removal> &removals) {
  QStringList durable;
  for (const Removal &removal : removals) {
    if (!removal.DurableFirst.isEmpty()) {
      durable.append(removal.DurableFirst);
    }
  }
  const std::vector<bool> synced = SyncFilesTogether(durable);
  QStringList unsynced;
  for (qsizetype i = 0; i < durable.size(); ++i) {
    if (!synced[size_t(i)]) {
      unsynced.append(durable[i]);
    }
  }
  return unsynced;
}

void QueueSaver::remove(const std::vector<Removal> &removals) {
  const auto removeFrom = [&removals](size_t first, size_t step) {
    for (size_t i = first; i < removals.size(); i += step) {
      for (const QString &path : removals[i].Files) {
        QFile::remove(path);
      }
      if (!removals[i].Folder.isEmpty()) {
        QDir().rmdir(removals[i].Folder); // only when empty
      }
    }
  };
  // An unlink may wait for the disk (its pages being written out): the
  // folders go on a few threads at once, so the waits overlap.
  const size_t threads = std::min<size_t>(removals.size(), 4);
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < threads; ++t) {
    helpers.emplace_back(removeFrom, t, threads);
  }
  removeFrom(0, std::max<size_t>(threads, 1));
  for (std::thread &helper : helpers) {
    helper.join();
  }
}

void QueueSaver::collect() {
  std::optional<Job> job;
  QueueSaveResult result;
  qint64 ms = 0;
  {
    std::lock_guard lock(m_lock);
    if (!m_doneJob) {
      return;
    }
    job = std::move(m_doneJob);
    m_doneJob.reset();
    result = std::move(m_doneResult);
    ms = m_doneMs;
  }
  m_running = false;
  m_store.FinishSave(job->Snapshot, result);
  // Not saved, or its decoded file not synced: what waited for the save
  // waits for the next one.
  m_removals.insert(m_removals.end(), job->Removals.begin(), job->Removals.end());
  logUnsynced(job->Unsynced);
  ++m_saves;
  m_sinceLastSave.start();
  const bool ok = result.ok();
  if (ok) {
    m_waitMs = MinimumGapMs;
    if (m_failed) {
      transmitmsg(false, QStringLiteral("Download queue saved again."), 1);
      ReportWriteRecovered(QStringLiteral("queue"), QStringLiteral("Download queue saved again."));
    }
    if (m_logNext) {
      transmitmsg(true, QStringLiteral("Download queue autosaved in %1ms.").arg(ms), 0);
    }
  } else {
    m_waitMs = RetryDelayMs;
    if (!m_failed) {
      // Said once per fault; every collection added meanwhile stays marked
      // and is written by the first save that succeeds.
      const QString why = !job->Unsynced.isEmpty()
                              ? QStringLiteral("the decoded file ") + job->Unsynced.first() +
                                    QStringLiteral(" could not be synced")
                              : m_disk.lastError();
      const QString text =
          QStringLiteral("Download queue could not be saved to ") + job->Snapshot.Folder +
          (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QStringLiteral(")")) +
          QStringLiteral("; trying again every %1 s.").arg(RetryDelayMs / 1000);
      transmitmsg(false, text, 2);
      ReportWriteFault(QStringLiteral("queue"), text);
    }
  }
  m_logNext = false;
  m_failed = !ok;
  std::vector<std::function<void(bool)>> due;
  for (auto it = m_afterSaves.begin(); it != m_afterSaves.end();) {
    if (it->first <= m_saves) {
      due.push_back(std::move(it->second));
      it = m_afterSaves.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto &done : due) {
    done(ok);
  }
  emit saved(ok);
}
