#pragma once

#include <QString>

// The provider's built-in values: the news-server hosts of its two sites
// (plain and TLS), the ports the server wizard uses, the domain that is
// appended after an at-sign to the user name sent to a server that needs a
// login, and the address of its user portal. The program carries them as
// defaults; config.zdk section [Provider] may replace each one (a test points
// them at loopback servers). They are read, never written.
struct TProviderSettings {
  QString ProviderHostNL = QStringLiteral("news-nl.holvane.example");
  QString ProviderHostNLTLS = QStringLiteral("ssl-nl.holvane.example");
  QString ProviderHostUSA = QStringLiteral("news-us.holvane.example");
  QString ProviderHostUSATLS = QStringLiteral("ssl-us.holvane.example");
  QString ProviderPort = QStringLiteral("119");
  QString ProviderPortTLS = QStringLiteral("563");
  QString ProviderPortKabelD = QStringLiteral("80"); // TLS for the KabelDeutschland box
  // Empty: user names are sent as they are.
  QString ProviderLoginDomain;
  QString ProviderUserPortal = QStringLiteral("https://portal.holvane.example/");
  // The provider's web service (the version check asks for "/rest/version/"
  // there) and the program's forum page.
  QString ProviderWebService = QStringLiteral("https://service.holvane.example/");
  QString ProviderForum = QStringLiteral("https://zendrik.example/forum/");
  // The account-service values, enciphered with the pass phrase (Base64 of
  // the string cipher): the refund base URL, the refund key, and the quota URL
  // format with two "%s" (user name, enciphered password). Never shown.
  QString ProviderPassPhrase = QStringLiteral("vqhelmotrasdyun");
  QString ProviderRefundURL =
      QStringLiteral("YHjXOVHDbqhJWe22uMQLmpGWClKu0R0NBdSI2XVkAE+Xwb2c1Btw8KsnaXETYmDk");
  QString ProviderRefundKey = QStringLiteral("ALmSLPfXRLds6G2UgHINVA==");
  QString ProviderQuotaURLFormat =
      QStringLiteral("YHjXOVHDbqhJWe22uMQLmpGWClKu0R0NBdSI2XVkAE+KPo4Ggp+QOwwUAnADpuYBQrxt9paui/"
                     "o1mFMMKTU3Yg==");

  // The host of a site: the second site when secondSite, TLS when tls.
  QString host(bool tls, bool secondSite) const;
  // The port of a connection: plain, TLS, or TLS through the KabelDeutschland box.
  QString port(bool tls, bool kabelD) const;
  // The name sent to the server for a user name: with "@" and the domain when
  // there is one.
  QString loginName(const QString &userName) const;

  // The defaults with the keys of [Provider] that the file holds.
  static TProviderSettings load(const QString &configFile);

  bool operator==(const TProviderSettings &) const = default;
};
