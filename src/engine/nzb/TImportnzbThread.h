#pragma once

#include "engine/nzb/NzbCollectionBuilder.h"
#include "engine/nzb/NzbImportJob.h"
#include "foundation/ImportSettings.h"
#include "foundation/JobQueue.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

class QueueModel;

// The NZB import thread: takes the jobs of its queue in order, reads each
// NZB file, builds the collections of the NZBs read within CommitIntervalMs
// in one synchronised call on the main thread (where the queue lives), logs
// each result and then deletes, renames or moves the NZB file as the
// settings and the job say. It waits on the queue while
// it is empty; a job pushed wakes it.
//
// An NZB that could not be read or imported is never deleted or moved.
class TImportnzbThread : public QThread {
  Q_OBJECT

public:
  // model lives on the main thread; services may be null. settings copies the
  // import settings, called only inside a synchronised call (the defaults
  // without one).
  TImportnzbThread(QueueModel &model, NzbImportServices *services, JobQueue<TNZBImportJob> &jobs,
                   std::function<TImportSettings()> settings = {}, QObject *parent = nullptr);
  ~TImportnzbThread() override;

  // Asks the body to end after the current job and wakes it.
  void Terminate();
  // The body has ended (the shut-down's ImportThreadDone).
  bool isDone() const { return m_done; }
  // From before the first job of a batch is taken until the queue is found
  // empty. Read after the queue's isEmpty(): a job is then either still
  // queued or taken while this is set, so the two together never miss one.
  bool isBusy() const { return m_busy; }

signals:
  // After each job, on the import thread: the NZB path and whether it became
  // (or was merged into) a collection.
  void jobFinished(const QString &nzbPath, bool imported);

protected:
  void run() override;

private:
  // One job between its reading and its commit.
  struct PendingImport {
    TNZBImportJob Job;
    QString Path;                            // the job's NZB path, normalized
    std::optional<TPreparedImport> Prepared; // none: the job failed before its commit
    TImportOutcome Outcome;
  };
  // The NZBs read within this time join the queue together.
  static constexpr qint64 CommitIntervalMs = 50;

  // Reads the job's NZB and prepares its collection (logging what the
  // reading found).
  PendingImport readJob(TNZBImportJob job);
  // Commits the prepared collections in one synchronised call, in order,
  // then logs each outcome, disposes of the NZBs imported and tells of each job.
  void commitJobs(std::vector<PendingImport> &pending);
  void disposeOfNzb(const QString &path, const TNZBImportJob &job) const;
  void removeImported(const QString &path) const;
  // Runs fn on the main thread and waits for it.
  void synchronised(const std::function<void()> &fn);

  QueueModel &m_model;
  NzbImportServices *m_services;
  JobQueue<TNZBImportJob> &m_jobs;
  std::function<TImportSettings()> m_source;
  TImportSettings m_settings; // the copy taken before each batch of jobs
  std::atomic<bool> m_terminate = false;
  std::atomic<bool> m_done = false;
  std::atomic<bool> m_busy = false;
};
