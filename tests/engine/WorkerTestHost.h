/*
 * A host that answers download workers from preset fields and counts or stores their notices for
 * the test to check afterwards. A test fills tasks, settings and paused first, then reads the
 * counters and lists. The fields have no lock, so calls must arrive on the thread the object lives
 * on, which mainContext() names by returning the object itself.
 */
#pragma once

#include "engine/nntp/WorkerHost.h"

#include <QObject>

#include <deque>

// A main window stand-in for download workers: hands out the tasks it was
// given and records what the workers tell it. Lives on the test's thread.
class FakeWorkerHost : public QObject, public WorkerHost {
public:
  QObject *mainContext() override { return this; }
  // With no task left the caller's list stays as it was, though the request is still counted.
  void GTask(QStringList &task, int) override {
    ++taskRequests;
    if (!tasks.empty()) {
      task = tasks.front();
      tasks.pop_front();
    }
  }
  TaskSettings taskSettings() override { return settings; }
  bool ReadPauseButton() override { return paused; }
  void RefreshRow(int, const Row &row) override { rows.push_back(row); }
  void ResultQueued() override { ++resultNotices; }
  void ReshareSpeedLimit() override { ++reshares; }
  void RaiseNoVolumeNotice() override { ++volumeNotices; }
  void ShowXPATRunning() override { ++xpatRunning; }
  void MarkXPATDone() override { ++xpatDone; }
  void AdvanceXPATFrom(qint64 last) override { advancedTo = last; }
  void SkipExistingFile(const QString &fileId) override { skipped.push_back(fileId); }
  void PauseForDiskSpace() override { ++diskPauses; }

  std::deque<QStringList> tasks;
  TaskSettings settings;
  bool paused = false;
  int taskRequests = 0;
  std::vector<Row> rows;
  int reshares = 0;
  int resultNotices = 0;
  int volumeNotices = 0;
  int xpatRunning = 0;
  int xpatDone = 0;
  // Stays -1 until a worker reports an article number.
  qint64 advancedTo = -1;
  std::vector<QString> skipped;
  int diskPauses = 0;
};
