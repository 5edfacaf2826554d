#pragma once

#include "shell/ShutdownWhenDone.h"
#include "shell/ui/TShutdownform.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class InstanceManager;
class PowerControl;
class RemoteControl;
class RuntimeRemoteHost;
class StatusBlocks;
class TZendrikMainForm;
class ZendrikRuntime;

// The running program and the rest of the desktop: command lines handed
// over by later starts, the remote-control socket and its status blocks,
// the window's part of the command line (minimising), the .nzb association
// and shutdown when done with its countdown.
class DesktopWiring : public QObject, public ShutdownWhenDoneHost {
  Q_OBJECT
public:
  // folder: DesktopEndpoints::folder (empty: no remote control).
  DesktopWiring(ZendrikRuntime &runtime, TZendrikMainForm &window, InstanceManager &instance,
                const QString &folder);
  ~DesktopWiring() override;

  // A later start's "<program path>|<argument>|...": without arguments it
  // brings the window to the front; with them they are processed as a
  // command line (kept until the first showing), and the window comes to
  // the front when RestoreZendrik is on.
  void OneInstance(const QString &text);

  // UpdateNZBAssociation for this program file: a failure switches
  // RegisterNZBextension off and tells the user once (deferred warning).
  void UpdateNZBAssociation(const QString &programPath);

  // Seams: whether the options dialog is open, the power control (default
  // logind on the system bus) and the countdown's tick.
  void setSetupOpen(std::function<bool()> open) { m_setupOpen = std::move(open); }
  void setPowerControl(PowerControl *power);
  void setCountdownTick(int ms) { m_countdownTick = ms; }
  TShutdownform *countdown() const { return m_countdown; }

  // ShutdownWhenDoneHost
  bool shutdownDown() const override;
  void releaseShutdown() override;
  bool postProcessingIdle() const override;
  qint64 queueRemainingBytes() const override;
  bool decoderIdle() const override;
  bool setupOpen() const override;
  void cleanup() override;
  void askCountdown(const QString &caption, const QString &message, const QString &abortText,
                    std::function<void(bool aborted)> answer) override;
  void closeProgram() override;

private:
  ZendrikRuntime &m_runtime;
  QPointer<TZendrikMainForm> m_window;
  InstanceManager &m_instance;
  std::unique_ptr<StatusBlocks> m_blocks;
  std::unique_ptr<RuntimeRemoteHost> m_remoteHost;
  std::unique_ptr<RemoteControl> m_remote;
  std::unique_ptr<PowerControl> m_ownPower;
  std::unique_ptr<ShutdownWhenDone> m_shutdown;
  std::function<bool()> m_setupOpen;
  QPointer<TShutdownform> m_countdown;
  int m_countdownTick = 1000;
};
