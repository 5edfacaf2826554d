/*
 * Decides on each check whether all work is finished and, if so, starts the configured action. The
 * host supplies the state and shows the countdown, whose later answer leads to power(), which
 * passes the request to the current PowerControl and logs an error it reports. The host, the
 * options and this object must therefore outlive an open countdown.
 */
#include "shell/ShutdownWhenDone.h"

#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/Options.h"

ShutdownWhenDone::ShutdownWhenDone(ShutdownWhenDoneHost &host, PowerControl &power,
                                   const TOptions &options)
    : m_host(host), m_power(&power), m_options(options) {}

void ShutdownWhenDone::check(bool newFromFolder) {
  // Each condition alone postpones the action to a later check, with the button still down. The
  // queue may hold up to 99 remaining bytes; 100 already blocks.
  if (!m_host.shutdownDown() || !m_host.postProcessingIdle() ||
      m_host.queueRemainingBytes() >= DoneBelowBytes || !m_host.decoderIdle() || newFromFolder ||
      m_host.setupOpen()) {
    return;
  }
  if (m_options.AutoCleanupTime > 0) {
    m_host.cleanup();
  }
  m_host.releaseShutdown(); // acts once; an aborted countdown leaves it up
  const int method = m_options.ShutdownMethod;
  switch (method) {
  case 0:
  case 1:
  case 2: {
    const bool off = method == 0;
    const PowerControl::Action action = off           ? PowerControl::Action::PowerOff
                                        : method == 1 ? PowerControl::Action::Hibernate
                                                      : PowerControl::Action::Suspend;
    m_host.askCountdown(
        LangText(off ? LangConst::shutdown_shutdown_caption : LangConst::shutdown_sleep_caption),
        LangText(off ? LangConst::shutdown_shutdown_message : LangConst::shutdown_sleep_message),
        LangText(LangConst::shutdown_abort), [this, action](bool aborted) {
          if (aborted) {
            transmitmsg(false, QStringLiteral("Shutdown when done aborted"), 0);
          } else {
            power(action);
          }
        });
    break;
  }
  case 3:
    transmitmsg(false, QStringLiteral("All tasks are done: closing Zendrik"), 0);
    m_host.closeProgram();
    break;
  default:
    break;
  }
}

void ShutdownWhenDone::power(PowerControl::Action action) {
  // The reply may come after this method has returned; the captured pointer stays valid because it
  // refers to a string literal.
  const char *what = action == PowerControl::Action::PowerOff    ? "power off"
                     : action == PowerControl::Action::Hibernate ? "hibernate"
                                                                 : "suspend";
  transmitmsg(false, QStringLiteral("All tasks are done: asking the system to %1").arg(what), 0);
  m_power->request(action, [what](const QString &error) {
    if (!error.isEmpty()) {
      transmitmsg(false, QStringLiteral("The system refused to %1: %2").arg(what, error), 2);
    }
  });
}
