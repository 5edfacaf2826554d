#pragma once

#include "shell/StandbyBlocker.h"

#include <QDBusConnection>
#include <QString>

#include <memory>

class QDBusPendingCallWatcher;

// The standby block through logind: Inhibit("sleep:idle", ..., "block") on
// the bus given (the system bus by default) hands back a file descriptor that
// holds the block until it is closed. The call is made without waiting for
// its answer, so a slow or silent logind never holds the main thread: a take
// reports the block from the call after the answer came. The first failure
// is logged once; the program then goes on asking, silently.
class LogindStandbyBlocker : public StandbyBlocker {
public:
  explicit LogindStandbyBlocker(QDBusConnection bus = QDBusConnection::systemBus(),
                                int timeoutMs = 5000);
  ~LogindStandbyBlocker() override;

  bool SetStandbyBlock(bool block) override;

private:
  void answered(QDBusPendingCallWatcher *call);
  void failed(const QString &error);

  QDBusConnection m_bus;
  int m_timeoutMs;
  int m_fd = -1;
  bool m_wanted = false;
  std::unique_ptr<QDBusPendingCallWatcher> m_pending; // a call whose answer is not yet in
  bool m_failureLogged = false;
};
