/*
 * Links the server wizard to the runtime and to the program's global choices, options and server
 * list. The getters read the current values, takeProviderServers replaces them and writes the
 * server file, and connectToServers starts the connection afresh.
 */
#include "setup/RuntimeWizardHost.h"

#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/ServersFile.h"
#include "shell/ZendrikRuntime.h"

TProviderSettings RuntimeWizardHost::provider() const {
  return m_runtime.Provider;
}

QString RuntimeWizardHost::accountUser() const {
  return m_runtime.AccountUser;
}

QString RuntimeWizardHost::accountPassword() const {
  return m_runtime.AccountPassword;
}

TWizardChoices RuntimeWizardHost::wizardChoices() const {
  return WizardChoices;
}

bool RuntimeWizardHost::takeProviderServers(const QString &user, const QString &password,
                                            const TWizardChoices &choices,
                                            const TMultiservers &servers, QString *error) {
  // Memory is updated before the file is written, so after a failed save the new account and
  // servers are still in force although the result is false.
  m_runtime.AccountUser = user;
  m_runtime.AccountPassword = password;
  WizardChoices = choices; // saved with the settings
  Servers = servers;
  const bool saved =
      SaveServers(DataDir + QStringLiteral("misc"), QStringLiteral("servers.zdk"), error);
  // Logged either way; the reason for a failure appears only if the caller passed an error
  // pointer.
  transmitmsg(false,
              saved ? QStringLiteral("Server list set up by the server wizard (%1 groups).")
                          .arg(servers.size())
                    : QStringLiteral("The server list could not be written: ") +
                          (error ? *error : QString()),
              saved ? 1 : 2);
  return saved;
}

void RuntimeWizardHost::requestQuota() {
  m_runtime.RequestQuotaSync();
}

bool RuntimeWizardHost::connectAfterSetup() const {
  return Options.Connect;
}

void RuntimeWizardHost::connectToServers() {
  // The workers of a running connection hold copies of the old servers.
  if (m_runtime.connected()) {
    m_runtime.setConnected(false);
  }
  // Reached in both cases, so the call also connects when no connection was running.
  m_runtime.setConnected(true);
}
