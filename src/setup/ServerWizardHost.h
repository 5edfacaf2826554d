#pragma once

#include "foundation/ProviderSettings.h"
#include "foundation/Tserver.h"
#include "foundation/WizardChoices.h"

#include <QString>

// What the server wizard needs of the running program: the provider's
// values, the account and the remembered choices it starts from, where the
// servers it set up go, and the Connect that follows.
class ServerWizardHost {
public:
  virtual ~ServerWizardHost() = default;

  virtual TProviderSettings provider() const = 0;
  virtual QString accountUser() const = 0;
  virtual QString accountPassword() const = 0;
  virtual TWizardChoices wizardChoices() const = 0;
  // Further trusted CAs (PEM) for the login test; empty: the system's.
  virtual QString caFile() const { return {}; }

  // After a successful login test: takes the account and the choices and
  // replaces the server list by `servers`, written to servers.zdk. False,
  // with the reason, when the file could not be written.
  virtual bool takeProviderServers(const QString &user, const QString &password,
                                   const TWizardChoices &choices, const TMultiservers &servers,
                                   QString *error) = 0;
  // Asks the provider for the remaining volume of the account just taken and
  // waits for the answer; the host tells a failure itself.
  virtual void requestQuota() {}
  // [Startup] Connect: whether the wizard connects to the new servers.
  virtual bool connectAfterSetup() const = 0;
  // Connects to the servers now (a running connection is ended first).
  virtual void connectToServers() = 0;
};
