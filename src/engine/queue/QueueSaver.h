#pragma once

#include "engine/queue/QueueStore.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QueueDisk;

// Saves the changed parts of the queue soon after they change, so that a
// crash loses at most the last moments: four times a second it looks whether a
// collection is marked Dirty or the queue order changed, and then takes a
// snapshot on the main thread (copies that share the queue's data) and hands
// it to its own thread, which encodes and writes it. Changes that come while
// a save runs go into the next one; there is never more than one save at a
// time, and saves start at least MinimumGapMs apart. After a failed save it
// waits RetryDelayMs before it tries again and logs the failure once.
//
//   QueueSaver saver(store);
//   saver.start(DataDir + "queue");   // after the queue was loaded
//   ...
//   saver.stop();                     // shut-down: waits for a running save
//   store.SaveQueue(folder);          // the final save, on the main thread
class QueueSaver : public QObject {
  Q_OBJECT

public:
  static constexpr int CheckIntervalMs = 250;
  static constexpr int MinimumGapMs = 1000;
  static constexpr int RetryDelayMs = 10000;

  // `disk` is the store's own when null.
  explicit QueueSaver(QueueStore &store, QueueDisk *disk = nullptr, QObject *parent = nullptr);
  ~QueueSaver() override;

  void start(const QString &folder);
  // Stops the checks and waits for a save under way to end (and takes its
  // result in).
  void stop();
  // Saves at the next check even when nothing is marked, waiting neither
  // for the gap nor for the retry delay (the per-minute autosave); the
  // save's time is then logged.
  void requestSave();
  // Starts a save of everything changed until now (after the one under way,
  // if any) and calls done with its result once it ended, at once with false
  // when the saver has not started. Main thread.
  void saveNowThen(std::function<void(bool ok)> done);
  // Files (then their folder, when empty) that may go once the queue is
  // saved without what needed them: the part files of a decoded file. They
  // are deleted after the next save that succeeds. `durableFirst` (the
  // decoded file they made, which that save strikes off) is put on stable
  // storage before the save, with the others of that save: where that fails
  // (a disk error) the save does not happen, so the saved queue still lists
  // the file and its parts stay, and it is tried again.
  void removeAfterNextSave(const QStringList &files, const QString &folder,
                           const QString &durableFirst = QString());
  // Deletes them now (after the shut-down's own save), those whose decoded
  // file could be synced.
  void removeHeldFiles();
  // One check now (the timer's work; tests call it directly).
  void check();
  // Waits until no save runs and takes its result in (tests, stop).
  void waitForIdle();

  bool saving() const { return m_running; }
  int savesDone() const { return m_saves; }
  bool lastSaveFailed() const { return m_failed; }

signals:
  // A save ended; ok when everything of its snapshot was written.
  void saved(bool ok);

private:
  struct Removal {
    QStringList Files;
    QString Folder;
    QString DurableFirst;
  };
  struct Job {
    QueueSnapshot Snapshot;
    std::vector<Removal> Removals; // after the save: those kept for the next
    QStringList Unsynced;          // decoded files whose sync failed
  };
  // Puts the removals' decoded files on stable storage, together; returns
  // those that could not be.
  static QStringList syncDecoded(const std::vector<Removal> &removals);
  static void remove(const std::vector<Removal> &removals);
  void logUnsynced(const QStringList &unsynced);
  void run();
  void collect();

  QueueStore &m_store;
  QueueDisk &m_disk;
  QString m_folder;
  QTimer m_timer;
  QElapsedTimer m_sinceLastSave;
  qint64 m_waitMs = 0; // after the last save ended, before the next may start
  bool m_running = false;
  bool m_requested = false;
  bool m_logNext = false;
  bool m_failed = false;
  int m_saves = 0;
  std::vector<Removal> m_removals; // for the next save
  QSet<QString> m_unsyncedLogged;  // each decoded file is named once
  // Called once m_saves reaches the count (saveNowThen).
  std::vector<std::pair<int, std::function<void(bool)>>> m_afterSaves;

  // Shared with the thread, under m_lock.
  std::mutex m_lock;
  std::condition_variable m_wake;
  std::optional<Job> m_job;
  std::optional<Job> m_doneJob;
  QueueSaveResult m_doneResult;
  qint64 m_doneMs = 0;
  bool m_busy = false;
  bool m_quit = false;
  std::thread m_thread;
};
