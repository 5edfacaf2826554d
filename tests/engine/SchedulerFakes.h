#pragma once

#include "engine/nntp/ConnectionControl.h"

#include <QEventLoop>
#include <QList>
#include <QTimer>

#include <memory>

// What became of the fake workers of a factory.
struct FakeWorkerCensus {
  int alive = 0;
  int freedWhileWaitedFor = 0;
  // Each wait for a worker's end turns the event loop as the real one does
  // (the main thread serves the workers' synchronised calls meanwhile).
  bool waitServesEvents = false;
};

// A worker without a thread: it records what it was posted.
class FakeWorker : public ConnectionWorker {
public:
  FakeWorker(int slotIndex, FakeWorkerCensus &census) : slot(slotIndex), m_census(census) {
    ++m_census.alive;
  }
  ~FakeWorker() override {
    --m_census.alive;
    // True only while waitForEnd turns its loop, so this counts workers destroyed by an event
    // served during their own wait.
    m_census.freedWhileWaitedFor += waitedFor ? 1 : 0;
  }
  void PostEnable(bool disable) override { disabled = disable; }
  void PostSpeedShare(int bytesPerSecond) override { shares.append(bytesPerSecond); }
  void PostAbortXPAT() override { ++xpatAborts; }
  void requestQuit() override { quitRequested = true; }
  bool waitForEnd(int) override {
    if (m_census.waitServesEvents) {
      waitedFor = true;
      QEventLoop loop;
      QTimer::singleShot(5, &loop, &QEventLoop::quit);
      loop.exec();
      waitedFor = false;
    }
    // With endsWhenAsked false this plays a worker that ignores the quit request and outlasts the
    // wait.
    return endsWhenAsked && quitRequested;
  }
  bool isDisabled() const override { return disabled; }
  QString taskType() const override { return task; }

  int slot;
  bool disabled = false;
  bool quitRequested = false;
  bool endsWhenAsked = true;
  int xpatAborts = 0;
  QString task = QStringLiteral("NIL");
  QList<int> shares;
  bool waitedFor = false;

private:
  FakeWorkerCensus &m_census;
};

class FakeWorkerFactory : public ConnectionWorkerFactory {
public:
  std::unique_ptr<ConnectionWorker> create(int slotIndex, const Tserver &server,
                                           int priority) override {
    ++made;
    servers.append(server.Name);
    priorities.append(priority);
    auto w = std::make_unique<FakeWorker>(slotIndex, census);
    // Copied at creation: changing the factory's flag later affects only workers made after that.
    w->endsWhenAsked = endsWhenAsked;
    return w;
  }
  FakeWorkerCensus census;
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
  // Unchecked cast: the control must have got its workers from a FakeWorkerFactory.
  return static_cast<FakeWorker *>(control.worker(slot));
}
