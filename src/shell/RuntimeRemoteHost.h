#pragma once

#include "shell/RemoteControl.h"
#include "shell/StatusBlockLayout.h"
#include "shell/StatusBlocks.h"

#include <QDateTime>
#include <QString>

#include <functional>

class ZendrikRuntime;

// The remote commands on the running program: its buttons as the toolbar
// sets them, and the status blocks filled from this second's status texts.
class RuntimeRemoteHost : public RemoteControlHost {
public:
  RuntimeRemoteHost(ZendrikRuntime &runtime, StatusBlocks &blocks);

  bool connected() const override;
  void clickConnect(bool down) override;
  void setPause(bool down) override;
  void setScheduler(bool down) override;
  void setShutdown(bool down) override;
  bool fillStatusBlock(int block) override;

  TStatusBlockFields fields(int block) const;

private:
  ZendrikRuntime &m_runtime;
  StatusBlocks &m_blocks;
};
