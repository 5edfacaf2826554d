#pragma once

#include "setup/ServerWizardHost.h"

class ZendrikRuntime;

// The server wizard's host in the running program: the runtime's provider
// values and account, the global server list saved to misc/servers.zdk, the
// settings' [Startup] Connect and the runtime's Connect button.
class RuntimeWizardHost : public ServerWizardHost {
public:
  explicit RuntimeWizardHost(ZendrikRuntime &runtime) : m_runtime(runtime) {}

  TProviderSettings provider() const override;
  QString accountUser() const override;
  QString accountPassword() const override;
  TWizardChoices wizardChoices() const override;
  bool takeProviderServers(const QString &user, const QString &password,
                           const TWizardChoices &choices, const TMultiservers &servers,
                           QString *error) override;
  void requestQuota() override;
  bool connectAfterSetup() const override;
  void connectToServers() override;

private:
  ZendrikRuntime &m_runtime;
};
