/*
 * Remembers which faults are still open, so that repeated failures under one name stay quiet until
 * that name recovers. The first report writes to standard error on the calling thread and queues
 * the notice to the application's thread. A recovery removes the name, and a later fault is then
 * said again.
 */
#include "foundation/WriteFaults.h"

#include <QCoreApplication>
#include <QSet>

#include <cstdio>
#include <mutex>

namespace {

std::mutex faultsLock;
QSet<QString> failing;                       // under faultsLock
std::function<void(const QString &)> notice; // main thread

void sayOnStandardError(const QString &text) {
  const QByteArray line = text.toLocal8Bit() + '\n';
  std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
  std::fflush(stderr);
}

} // namespace

void ReportWriteFault(const QString &what, const QString &text) {
  {
    std::lock_guard guard(faultsLock);
    if (failing.contains(what)) {
      return;
    }
    failing.insert(what);
  }
  sayOnStandardError(text);
  if (QCoreApplication *app = QCoreApplication::instance()) {
    QMetaObject::invokeMethod(
        app,
        [text] {
          // Looked up when the queued call runs, so a handler set after the report still receives
          // it.
          if (notice) {
            notice(text);
          }
        },
        Qt::QueuedConnection);
  }
}

void ReportWriteRecovered(const QString &what, const QString &text) {
  {
    std::lock_guard guard(faultsLock);
    if (!failing.remove(what)) {
      return;
    }
  }
  sayOnStandardError(text);
}

void SetWriteFaultNotice(std::function<void(const QString &text)> handler) {
  notice = std::move(handler);
}
