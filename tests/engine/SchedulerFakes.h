#pragma once

#include "engine/nntp/ConnectionControl.h"

#include <QList>

#include <memory>

// A worker without a thread: it records what it was posted.
class FakeWorker : public ConnectionWorker {
public:
  explicit FakeWorker(int slotIndex) : slot(slotIndex) {}
  void PostEnable(bool disable) override { disabled = disable; }
  void PostSpeedShare(int bytesPerSecond) override { shares.append(bytesPerSecond); }
  void PostAbortXPAT() override { ++xpatAborts; }
  void requestQuit() override { quitRequested = true; }
  bool waitForEnd(int) override { return endsWhenAsked && quitRequested; }
  bool isDisabled() const override { return disabled; }
  bool hasWindow() const override { return window; }
  QString taskType() const override { return task; }

  int slot;
  bool disabled = false;
  bool window = true;
  bool quitRequested = false;
  bool endsWhenAsked = true;
  int xpatAborts = 0;
  QString task = QStringLiteral("NIL");
  QList<int> shares;
};

class FakeWorkerFactory : public ConnectionWorkerFactory {
public:
  std::unique_ptr<ConnectionWorker> create(int slotIndex, const Tserver &server,
                                           int priority) override {
    ++made;
    servers.append(server.Name);
    priorities.append(priority);
    auto w = std::make_unique<FakeWorker>(slotIndex);
    w->endsWhenAsked = endsWhenAsked;
    return w;
  }
  int made = 0;
  bool endsWhenAsked = true;
  QStringList servers;
  QList<int> priorities;
};

inline Tserver fakeServer(const QString &name, const QString &connections, bool enabled = true) {
  Tserver s;
  s.Enabled = enabled;
  s.Name = name;
  s.Host = QStringLiteral("127.0.0.1");
  s.Port = QStringLiteral("119");
  s.Connections = connections;
  return s;
}

inline FakeWorker *fake(const ConnectionControl &control, int slot) {
  return static_cast<FakeWorker *>(control.worker(slot));
}
