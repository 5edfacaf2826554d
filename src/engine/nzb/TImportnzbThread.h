#pragma once

#include "engine/nzb/NzbCollectionBuilder.h"
#include "engine/nzb/NzbImportJob.h"
#include "foundation/Options.h"
#include "foundation/WakeSignal.h"

#include <QThread>

#include <functional>

class QueueModel;
class TJobList;

// The NZB import thread: takes the jobs of ImportJobs in order, reads each
// NZB file, builds its collection in one synchronised call on the main thread
// (where the queue lives), logs the result and then deletes, renames or moves
// the NZB file as the settings and the job say. It sleeps while the list is
// empty; producers append a job and call Resume().
//
// An NZB that could not be read or imported is never deleted or moved.
class TImportnzbThread : public QThread {
  Q_OBJECT

public:
  // model lives on the main thread; services may be null. options is read
  // (copied) only inside a synchronised call.
  TImportnzbThread(QueueModel &model, NzbImportServices *services, TJobList &jobs,
                   const TOptions &options = Options, QObject *parent = nullptr);
  ~TImportnzbThread() override;

  void Resume() { m_wake.resume(); }
  // Asks the body to end after the current job and wakes it.
  void Terminate() { m_wake.terminate(); }

signals:
  // After each job, on the import thread: the NZB path and whether it became
  // (or was merged into) a collection.
  void jobFinished(const QString &nzbPath, bool imported);

protected:
  void run() override;

private:
  void handleJob(const TNZBImportJob &job);
  void disposeOfNzb(const QString &path, const TNZBImportJob &job) const;
  // Runs fn on the main thread and waits for it.
  void synchronised(const std::function<void()> &fn);

  QueueModel &m_model;
  NzbImportServices *m_services;
  TJobList &m_jobs;
  const TOptions &m_options;
  TOptions m_settings; // the copy taken before each batch of jobs
  WakeSignal m_wake;
};

// The main window's one import thread (set while it runs).
extern TImportnzbThread *ImportThread;
