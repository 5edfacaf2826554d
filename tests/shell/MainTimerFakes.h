/*
 * Test doubles that let the main timer run without a window, a network or a desktop session. The
 * timer reads its inputs from plain public fields, which a test sets between runs, and its calls
 * either change those fields or append a name to one list. That list keeps the call order, so a
 * test can compare a whole minute's work with an expected sequence.
 */
#pragma once

#include "shell/MainTimerHost.h"
#include "shell/StandbyBlocker.h"
#include "support/ManualClock.h"

#include <QStringList>

class FakeStandby : public StandbyBlocker {
public:
  bool works = true;
  int calls = 0;
  bool SetStandbyBlock(bool block) override {
    ++calls;
    // With works false the answer is the opposite of the request, so asking for a block reports
    // false, as if nothing had changed.
    return works ? block : !block;
  }
};

// Records the jobs the timer runs, in order.
class RecordingHost : public MainTimerHost {
public:
  QStringList calls;
  bool isConnected = true;
  bool paused = false;
  bool scheduler = false;
  qint64 remaining = 0;
  bool partsLeft = false;
  qint64 transferred = 0;
  bool decoderIsIdle = true;
  bool par2Idle = true;
  bool throwInSave = false;
  int connectClicks = 0;

  void updatefinishlist() override { calls << "updatefinishlist"; }
  void ShareSpeedLimit() override { calls << "ShareSpeedLimit"; }
  void Updatelog() override { calls << "Updatelog"; }
  bool connected() const override { return isConnected; }
  void clickConnect(bool down) override {
    ++connectClicks;
    isConnected = down;
  }
  bool pauseDown() const override { return paused; }
  void setPauseDown(bool down) override { paused = down; }
  bool schedulerDown() const override { return scheduler; }
  void setSchedulerDown(bool down) override { scheduler = down; }
  qint64 queueRemainingBytes() const override { return remaining; }
  bool queueHasWork() const override { return partsLeft; }
  qint64 transferredBytes() const override { return transferred; }
  void addTransferredBytes(qint64 bytes) override { transferred += bytes; }
  bool decoderIdle() const override { return decoderIsIdle; }
  bool postProcessingIdle() const override { return par2Idle; }

  void RequestQuotaAsync() override { calls << "RequestQuotaAsync"; }
  void cleanUp() override { calls << "cleanup"; }
  void mtb_newversion_buttonClick() override { calls << "version"; }
  void FlushOldCachedArticles(int) override { calls << "FlushOldCachedArticles"; }
  void downloadtreeSave() override {
    // The name is recorded before the throw, so a failed save still counts as an attempt.
    calls << "downloadtreeSave";
    if (throwInSave) {
      throw std::runtime_error("disk gone");
    }
  }
  void schedulerchecking() override { calls << "schedulerchecking"; }
  void Savelogbuffer() override { calls << "Savelogbuffer"; }
  bool ScanMonitorFolder() override {
    calls << "ScanMonitorFolder";
    return true;
  }
  void PruneDownloadHistory() override { calls << "PruneDownloadHistory"; }
  void AddSpeedHistoryRecord(qint64 speed, qint64 bytes) override {
    // Both numbers go into the entry, so 100 and 6000 give "AddSpeedHistoryRecord 100 6000".
    calls << QStringLiteral("AddSpeedHistoryRecord %1 %2").arg(speed).arg(bytes);
  }
  void SaveMiscStats() override { calls << "SaveMiscStats"; }
  void ShutdownWhenDoneCheck(bool newFromFolder) override {
    // The bool is formatted as a number: the entry ends in 1 or 0, not true or false.
    calls << QStringLiteral("ShutdownWhenDoneCheck %1").arg(newFromFolder);
  }
};
