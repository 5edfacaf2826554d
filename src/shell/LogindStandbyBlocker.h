#pragma once

#include "shell/StandbyBlocker.h"

#include <QString>

// The standby block through logind: Inhibit("sleep:idle", ..., "block") on
// the system bus hands back a file descriptor that holds the block until it is
// closed. Without a system bus or logind the block cannot be taken.
class LogindStandbyBlocker : public StandbyBlocker {
public:
  LogindStandbyBlocker();
  ~LogindStandbyBlocker() override;

  bool SetStandbyBlock(bool block) override;
  QString lastError() const { return m_error; }

private:
  int m_fd = -1;
  QString m_error;
};
