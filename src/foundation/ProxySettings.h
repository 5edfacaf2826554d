#pragma once

#include <QList>

struct WebProxyFields;
struct TOptions;

// Carries the web proxy of the settings (HTTPProxy_*) onto the proxy fields
// of the given web clients: each is reset to no proxy, then gets the HTTP
// proxy (level 0) or the SOCKS proxy (levels 1 to 3: "4", "4a", "5"), with the
// login when HTTPProxy_auth is on. Null entries (windows not created yet) are skipped. The
// news-server proxy (Proxy_*) is not applied here: each download worker applies it to its own
// connection. Main thread only.
void ApplyProxySettings(const TOptions &options, const QList<WebProxyFields *> &clients);
