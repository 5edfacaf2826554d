#pragma once

#include "shell/QuotaService.h"
#include "shell/RefundExchange.h"
#include "shell/VersionCheck.h"

struct TProviderSettings;

// The provider account's web services on the window's three web clients:
// the remaining-volume request, the refund exchange and the version check.
// Their addresses and keys come from the provider settings (stored
// enciphered; the pass phrase is a setting too), so tests point them at
// loopback. Nothing here shows or logs a key, a password or a request query.
class ProviderServices {
public:
  ProviderServices(HttpClient &versionClient, HttpClient &quotaClient, HttpClient &refundClient,
                   QuotaServiceHost &host);

  void setProvider(const TProviderSettings &provider);
  void setAccount(const QString &user, const QString &password);
  // The data folder's "log" folder, for the quota error log.
  void setLogFolder(const QString &folder) { m_quota.setLogFolder(folder); }

  QuotaService &quota() { return m_quota; }
  RefundExchange &refund() { return m_refund; }
  VersionCheck &version() { return m_version; }

private:
  QuotaService m_quota;
  RefundExchange m_refund;
  VersionCheck m_version;
};
