/*
 * Passes the provider settings and the account on to the three services, each built on its own
 * client. The quota and refund services get the same refund key, deciphered with the same pass
 * phrase as their addresses.
 */
#include "shell/ProviderServices.h"

#include "foundation/ProviderSettings.h"
#include "shell/StringCipher.h"

ProviderServices::ProviderServices(HttpClient &versionClient, HttpClient &quotaClient,
                                   HttpClient &refundClient, QuotaServiceHost &host)
    : m_quota(quotaClient, host), m_refund(refundClient), m_version(versionClient) {}

void ProviderServices::setProvider(const TProviderSettings &provider) {
  const QString &phrase = provider.ProviderPassPhrase;
  const DeferredDecipher refundKey(provider.ProviderRefundKey, phrase);
  m_quota.setProviderValues(DeferredDecipher(provider.ProviderQuotaURLFormat, phrase), refundKey);
  m_refund.setProviderValues(DeferredDecipher(provider.ProviderRefundURL, phrase), refundKey);
  // Handed over as stored, with no deciphering.
  m_version.setServiceAddress(provider.ProviderWebService);
}

void ProviderServices::setAccount(const QString &user, const QString &password) {
  // Only the quota service takes the password.
  m_quota.setAccount(user, password);
  m_refund.setAccount(user);
}
