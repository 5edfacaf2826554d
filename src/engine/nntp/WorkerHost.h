#pragma once

#include "engine/nntp/TaskRecords.h"
#include "foundation/WorkerTaskSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class QObject;

// What a download worker asks of the main window. Every call below runs on
// the main thread, inside a synchronised call from the worker (the worker waits
// and holds no lock meanwhile), except RefreshRow and ResultQueued, which the
// worker queues to the main thread without waiting; mainContext() names the
// object on the main thread that runs them. The connection control implements
// it for the real window; tests use a fake.
class WorkerHost {
public:
  virtual ~WorkerHost() = default;

  // An object living on the main thread.
  virtual QObject *mainContext() = 0;

  // The task hand-out for the worker of slotIndex (from 0): leaves task empty
  // or writes one task into it.
  virtual void GTask(QStringList &task, int slotIndex) = 0;

  // The settings a worker copies again at every task request.
  using TaskSettings = TWorkerTaskSettings;
  virtual TaskSettings taskSettings() = 0;

  // The Pause button is down.
  virtual bool ReadPauseButton() = 0;

  // The slot's row of the connections list.
  struct Row {
    QString Status;
    QString Name;
    QString Speed;
    QString Percent;
    bool Ssl = false;
  };
  virtual void RefreshRow(int slotIndex, const Row &row) = 0;

  // A result went to FinishList: the main thread takes it soon rather than at
  // its next tick, so a finished file reaches the decoder at once.
  virtual void ResultQueued() {}

  // LastSharedSpeedLimit := -99, then ShareSpeedLimit.
  virtual void ReshareSpeedLimit() = 0;
  // A server refused the login for used-up volume (once per Connect).
  virtual void RaiseNoVolumeNotice() = 0;

  // XPAT search state of the search tab.
  virtual void ShowXPATRunning() = 0;
  virtual void MarkXPATDone() = 0;
  virtual void AdvanceXPATFrom(qint64 articleLast) = 0;

  // The target of the file of the running segment exists: drop the file from
  // the queue (DeleteFileById).
  virtual void SkipExistingFile(const QString &fileId) = 0;
  // The temp drive is full: press Pause, release the scheduler.
  virtual void PauseForDiskSpace() = 0;
};

// The article memory cache's admission, called on the worker's thread (the
// cache takes its own lock and writes no file under it). False: the body is not cached (limit 0 or
// less, or it does not fit beside what the decoder holds), and the worker writes the part file
// itself. True: the cache took the body, and Body is empty or the room of a body the cache let go (no
// bytes, its capacity kept). Without a cache, every segment goes to its part file.
class ArticleCacheAdmission {
public:
  virtual ~ArticleCacheAdmission() = default;
  virtual bool Admit(const QString &tempDir, const QString &fileId, int partNumber,
                     QByteArray &body, qint64 limit) = 0;
};
