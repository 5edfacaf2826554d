/*
 * Chooses hosts, ports and login names from the provider's values, and fills those values by
 * laying an ini file over the built-in defaults. load returns a complete record, on which the
 * other methods then work without touching the file again.
 */
#include "foundation/ProviderSettings.h"

#include "foundation/IniFile.h"

QString TProviderSettings::host(bool tls, bool secondSite) const {
  if (tls) {
    return secondSite ? ProviderHostUSATLS : ProviderHostNLTLS;
  }
  return secondSite ? ProviderHostUSA : ProviderHostNL;
}

QString TProviderSettings::port(bool tls, bool kabelD) const {
  // Without TLS kabelD has no effect; it only chooses between the two TLS ports.
  if (!tls) {
    return ProviderPort;
  }
  return kabelD ? ProviderPortKabelD : ProviderPortTLS;
}

QString TProviderSettings::loginName(const QString &userName) const {
  return ProviderLoginDomain.isEmpty() ? userName
                                       : userName + QLatin1Char('@') + ProviderLoginDomain;
}

TProviderSettings TProviderSettings::load(const QString &configFile) {
  TProviderSettings s;
  IniFile ini;
  if (!ini.load(configFile)) {
    // A file that cannot be loaded is no error here: the caller gets the plain defaults.
    return s;
  }
  const QString section = QStringLiteral("Provider");
  // Member pointers let one loop fill all the fields. This table and names are matched by index,
  // so a new setting needs an entry at the same place in both.
  QString TProviderSettings::*const keys[] = {
      &TProviderSettings::ProviderHostNL,        &TProviderSettings::ProviderHostNLTLS,
      &TProviderSettings::ProviderHostUSA,       &TProviderSettings::ProviderHostUSATLS,
      &TProviderSettings::ProviderPort,          &TProviderSettings::ProviderPortTLS,
      &TProviderSettings::ProviderPortKabelD,    &TProviderSettings::ProviderLoginDomain,
      &TProviderSettings::ProviderUserPortal,    &TProviderSettings::ProviderWebService,
      &TProviderSettings::ProviderForum,         &TProviderSettings::ProviderPassPhrase,
      &TProviderSettings::ProviderRefundURL,     &TProviderSettings::ProviderRefundKey,
      &TProviderSettings::ProviderQuotaURLFormat};
  static const char *const names[] = {
      "ProviderHostNL",     "ProviderHostNLTLS",  "ProviderHostUSA",       "ProviderHostUSATLS",
      "ProviderPort",       "ProviderPortTLS",    "ProviderPortKabelD",    "ProviderLoginDomain",
      "ProviderUserPortal", "ProviderWebService", "ProviderForum",         "ProviderPassPhrase",
      "ProviderRefundURL",  "ProviderRefundKey",  "ProviderQuotaURLFormat"};
  for (size_t i = 0; i < std::size(keys); ++i) {
    // The field's present value is passed as the fallback, so a missing key keeps its default.
    s.*keys[i] = ini.readString(section, QString::fromLatin1(names[i]), s.*keys[i]).trimmed();
  }
  return s;
}
