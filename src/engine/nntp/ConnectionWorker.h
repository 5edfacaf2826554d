#pragma once

#include "foundation/Tserver.h"

#include <QString>

#include <memory>

// What the connection control needs of a download worker: the posted messages
// (enable 1324, speed share 1325, XPAT abort, quit) and the two fields it
// reads without a lock. The real worker is adapted to it; tests use fakes, so
// no thread or socket is needed to test the control.
class ConnectionWorker {
public:
  virtual ~ConnectionWorker() = default;

  virtual void PostEnable(bool disable) = 0;
  // Safe before the worker's loop runs: kept and taken before its first
  // connection.
  virtual void PostSpeedShare(int bytesPerSecond) = 0;
  virtual void PostAbortXPAT() = 0;
  // New work is queued: an idle worker asks for a task now rather than at
  // its next tick.
  virtual void PostWorkArrived() {}
  // Asks the worker to give its task back and end; safe before its loop runs.
  virtual void requestQuit() = 0;
  // Waits up to timeoutMs while the main thread keeps serving the worker's
  // synchronised calls; false when it has not ended by then.
  virtual bool waitForEnd(int timeoutMs) = 0;
  virtual bool isDisabled() const = 0;
  // The running task's kind ("MSGID", "HEAD", "GetGroups", "XPAT") or "NIL".
  virtual QString taskType() const = 0;
};

// Makes and starts the worker of a connection slot.
class ConnectionWorkerFactory {
public:
  virtual ~ConnectionWorkerFactory() = default;
  // priority: TOptions.DownloadThreadPriority (0 idle .. 6 time-critical), or
  // -1 for the default priority (workers added from the menu).
  virtual std::unique_ptr<ConnectionWorker> create(int slotIndex, const Tserver &server,
                                                   int priority) = 0;
};
