/*
 * Ties the running program to the desktop around it: texts from later starts, the remote-control
 * socket, the .nzb association and shutdown when done. The constructor gives the runtime and the
 * instance manager callbacks that capture this object, and the destructor takes them back, so both
 * must outlive it. The shutdown check asks its questions through the host overrides further down,
 * which read or change the runtime. The window is held by a QPointer and tested before its methods
 * are called.
 */
#include "app/DesktopWiring.h"

#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/TextFormat.h"
#include "shell/DesktopEndpoints.h"
#include "shell/InstanceManager.h"
#include "shell/LogindPowerControl.h"
#include "shell/NzbAssociation.h"
#include "shell/RemoteControl.h"
#include "shell/RuntimeRemoteHost.h"
#include "shell/StatusBlocks.h"
#include "shell/ZendrikRuntime.h"
#include "shell/ui/TShutdownform.h"
#include "shell/ui/TZendrikMainForm.h"

// The members build on each other in the header's order: the remote host takes the status blocks,
// and the shutdown check takes this object and the default power control. Destruction runs
// backwards, so a user goes before what it uses.
DesktopWiring::DesktopWiring(ZendrikRuntime &runtime, TZendrikMainForm &window,
                             InstanceManager &instance, const QString &folder)
    : m_runtime(runtime), m_window(&window), m_instance(instance),
      m_blocks(std::make_unique<StatusBlocks>(folder)),
      m_remoteHost(std::make_unique<RuntimeRemoteHost>(runtime, *m_blocks)),
      m_ownPower(std::make_unique<LogindPowerControl>()),
      m_shutdown(std::make_unique<ShutdownWhenDone>(*this, *m_ownPower, Options)) {
  connect(&runtime, &ZendrikRuntime::minimizeRequested, this, [this](bool toTray) {
    if (m_window) {
      m_window->MinimizeToTray(toTray);
    }
  });
  if (!folder.isEmpty()) {
    m_remote = std::make_unique<RemoteControl>(*m_remoteHost);
    QString error;
    // A socket that cannot be opened does not stop the start: the reason is logged, the remote
    // control is dropped and the rest is wired as usual.
    if (!m_remote->listen(DesktopEndpoints::remoteSocket(folder), &error)) {
      transmitmsg(false, QStringLiteral("Remote control is not available: ") + error, 2);
      m_remote.reset();
    }
  }
  // Once the close road has run (a termination signal, quit when done, the
  // Exit Zendrik shutdown method), the window's close ends the program.
  connect(&runtime, &ZendrikRuntime::shutdownFinished, this, [this] {
    if (m_window) {
      m_window->MarkExiting();
    }
  });
  runtime.setShutdownWhenDoneCheck(
      [this](bool newFromFolder) { m_shutdown->check(newFromFolder); });
  instance.setReceiver([this](const QString &text) { OneInstance(text); });
}

DesktopWiring::~DesktopWiring() {
  m_instance.setReceiver({});
  m_runtime.setShutdownWhenDoneCheck({});
  delete m_countdown;
}

// The pointer is dereferenced at once, so it must not be null; the object stays the caller's.
void DesktopWiring::setPowerControl(PowerControl *power) {
  m_shutdown->setPowerControl(*power);
}

void DesktopWiring::OneInstance(const QString &text) {
  // Empty parts count: "prog" gives one part and only shows the window, while "prog|" gives two
  // and is queued as a command line.
  const QStringList parts = text.split(QLatin1Char('|'), Qt::KeepEmptyParts);
  if (parts.size() < 2) {
    if (m_window) {
      m_window->trayiconDblClick();
    }
    return;
  }
  m_runtime.queueCommandLine(parts);
  if (Options.RestoreZendrik && m_window) {
    m_window->trayiconDblClick();
  }
}

void DesktopWiring::UpdateNZBAssociation(const QString &programPath) {
  QString error;
  if (UpdateNzbAssociation(NzbAssociation(programPath), Options.RegisterNZBextension,
                           Options.DblClickNZBPaused, &error)) {
    return;
  }
  transmitmsg(false, QStringLiteral("Unable to register NZB extension: ") + error, 2);
  Options.RegisterNZBextension = false;
  if (m_window) {
    m_window->DeferredWarningText = FormatText(LangText(LangConst::main_nzbext_error), {error});
    m_window->StartDeferredWarning();
  }
}

bool DesktopWiring::shutdownDown() const {
  return m_runtime.ShutdownButtonDown;
}

void DesktopWiring::releaseShutdown() {
  m_runtime.ShutdownButtonDown = false;
  emit m_runtime.statusUpdated();
}

bool DesktopWiring::postProcessingIdle() const {
  return m_runtime.postProcessingIdle();
}

qint64 DesktopWiring::queueRemainingBytes() const {
  return m_runtime.queueRemainingBytes();
}

bool DesktopWiring::decoderIdle() const {
  return m_runtime.decoderIdle();
}

bool DesktopWiring::setupOpen() const {
  // Without a callback the options dialog counts as closed.
  return m_setupOpen && m_setupOpen();
}

void DesktopWiring::cleanup() {
  m_runtime.cleanUp();
}

void DesktopWiring::askCountdown(const QString &caption, const QString &message,
                                 const QString &abortText,
                                 std::function<void(bool aborted)> answer) {
  // A countdown still open is replaced. One that closed has deleted itself, which leaves the
  // QPointer null and makes this delete do nothing.
  delete m_countdown;
  m_countdown = new TShutdownform(m_window);
  m_countdown->setAttribute(Qt::WA_DeleteOnClose);
  m_countdown->Caption2 = caption;
  m_countdown->MessageText = message;
  m_countdown->AbortText = abortText;
  m_countdown->setTickInterval(m_countdownTick);
  // Any result but Accepted counts as aborted, so dismissing the dialog does too.
  connect(m_countdown, &QDialog::finished, this,
          [answer = std::move(answer)](int result) { answer(result != QDialog::Accepted); });
  m_countdown->open(); // modal to the window, without a nested event loop
}

void DesktopWiring::closeProgram() {
  // Posted: the shut-down frees the timer whose tick is running now.
  QMetaObject::invokeMethod(
      &m_runtime, [this] { emit m_runtime.closeRequested(); }, Qt::QueuedConnection);
}
