#include "support/TestWaits.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

int testWaitScale() {
  static const int scale = [] {
    bool ok = false;
    const int chosen = qEnvironmentVariableIntValue("ZENDRIK_TEST_WAIT_SCALE", &ok);
    return ok && chosen > 0 ? chosen : ZENDRIK_TEST_TIMEOUT_SCALE;
  }();
  return scale;
}

int testWaitMs(int ms) {
  return ms < 0 ? ms : ms * testWaitScale();
}

std::chrono::milliseconds testWait(std::chrono::milliseconds wait) {
  return wait.count() < 0 ? wait : wait * testWaitScale();
}

namespace {

// Runs the calling thread's events until done() holds (true) or limitMs
// have passed (false). Between events it sleeps in the event loop, woken at
// least every 5 ms to ask done() again: a wait that spun would take a core
// from the threads and programs it waits for. A thread without an event
// loop just sleeps between the questions.
bool runEvents(int limitMs, const std::function<bool()> &done) {
  QElapsedTimer waited;
  waited.start();
  const bool hasEvents = QAbstractEventDispatcher::instance() != nullptr;
  QTimer beat;
  if (hasEvents) {
    beat.start(5);
  }
  while (!done || !done()) {
    if (waited.elapsed() >= limitMs) {
      return false;
    }
    if (hasEvents) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    } else {
      QThread::msleep(1);
    }
  }
  return true;
}

} // namespace

bool spinUntil(const std::function<bool()> &done, int timeoutMs) {
  return runEvents(testWaitMs(timeoutMs), done);
}

bool spinFor(int ms, const std::function<bool()> &done) {
  return runEvents(ms, done);
}
