/*
 * Copies one set of proxy options onto several web clients. Each client is first cleared, since it
 * may still hold a proxy from earlier settings, and then gets either the HTTP or the SOCKS fields.
 */
#include "foundation/ProxySettings.h"

#include "foundation/Options.h"
#include "foundation/WebProxy.h"

void ApplyProxySettings(const TOptions &o, const QList<WebProxyFields *> &clients) {
  for (WebProxyFields *c : clients) {
    if (!c) {
      continue;
    }
    // This must come before the early exits below: with the proxy switched off, the clearing is
    // the whole effect.
    c->Proxy.clear();
    c->ProxyPort = QStringLiteral("80");
    c->ProxyUsername.clear();
    c->ProxyPassword.clear();
    c->SocksServer.clear();
    c->SocksUsercode.clear();
    c->SocksPassword.clear();
    if (!o.HTTPProxy_enabled) {
      continue;
    }
    if (o.HTTPProxy_level == 0) {
      c->Proxy = o.HTTPProxy_address;
      c->ProxyPort = o.HTTPProxy_port;
      if (o.HTTPProxy_auth) {
        c->ProxyUsername = o.HTTPProxy_username;
        c->ProxyPassword = o.HTTPProxy_password;
      }
      continue;
    }
    // Level 2, for example, fills SocksServer and sets "4a", while Proxy stays empty from the
    // reset.
    c->SocksServer = o.HTTPProxy_address;
    c->SocksPort = o.HTTPProxy_port;
    switch (o.HTTPProxy_level) {
    case 1:
      c->SocksLevel = QStringLiteral("4");
      break;
    case 2:
      c->SocksLevel = QStringLiteral("4a");
      break;
    case 3:
      c->SocksLevel = QStringLiteral("5");
      break;
    default:
      break; // an unknown level leaves the client's level as it was
    }
    if (o.HTTPProxy_auth) {
      c->SocksUsercode = o.HTTPProxy_username;
      c->SocksPassword = o.HTTPProxy_password;
    }
  }
}
