/*
 * Turns one client's proxy fields into the proxy for a request, trying HTTP first, then the
 * environment when no SOCKS server is named, then SOCKS by its level. route() clears refusal at
 * the start and sets it where the proxy asked for cannot be used, returning NoProxy there. A
 * caller has to read refusal before using the result, because NoProxy by itself would send the
 * request direct.
 */
#include "foundation/WebProxy.h"

#include "foundation/EnvironmentProxy.h"
#include "foundation/Socks4Bridge.h"

namespace {

// Text that is no number, 0 and numbers above 65535 give def: " 8080 " gives 8080, "70000" gives
// def.
quint16 portOf(const QString &text, quint16 def) {
  bool ok = false;
  const uint port = text.trimmed().toUInt(&ok);
  return ok && port > 0 && port <= 65535 ? quint16(port) : def;
}

} // namespace

WebProxy::WebProxy() = default;
WebProxy::~WebProxy() = default;

QNetworkProxy WebProxy::route(const WebProxyFields &fields, const QUrl &url, QString *refusal) {
  refusal->clear();
  if (!fields.Proxy.isEmpty()) {
    return QNetworkProxy(QNetworkProxy::HttpProxy, fields.Proxy, portOf(fields.ProxyPort, 80),
                         fields.ProxyUsername, fields.ProxyPassword);
  }
  if (fields.SocksServer.isEmpty()) {
    return EnvironmentProxy(url);
  }
  const quint16 port = portOf(fields.SocksPort, 1080);
  if (fields.SocksLevel == QLatin1String("5")) {
    return QNetworkProxy(QNetworkProxy::Socks5Proxy, fields.SocksServer, port, fields.SocksUsercode,
                         fields.SocksPassword);
  }
  if (fields.SocksLevel == QLatin1String("4") || fields.SocksLevel == QLatin1String("4a")) {
    return bridged(BridgeKey{fields.SocksServer, port, fields.SocksLevel == QLatin1String("4a"),
                             fields.SocksUsercode},
                   refusal);
  }
  *refusal = QStringLiteral("Web requests cannot go through a proxy of SOCKS level \"%1\"")
                 .arg(fields.SocksLevel);
  return QNetworkProxy(QNetworkProxy::NoProxy);
}

QNetworkProxy WebProxy::bridged(const BridgeKey &key, QString *refusal) {
  // A change in any part of the key replaces the bridge. The SOCKS password is left out of the key
  // because SOCKS 4 carries only a user id.
  if (!m_bridge || !(m_bridgeKey == key)) {
    m_bridge =
        std::make_unique<Socks4Bridge>(key.Host, key.Port, key.ResolveAtProxy, key.UserId.toUtf8());
    m_bridgeKey = key;
  }
  if (!m_bridge->start()) {
    *refusal = QStringLiteral("The SOCKS 4 proxy %1 cannot be used: no loopback port for its "
                              "bridge")
                   .arg(key.Host);
    // Without a bridge the next request builds a new one and tries again, even though m_bridgeKey
    // still matches.
    m_bridge.reset();
    return QNetworkProxy(QNetworkProxy::NoProxy);
  }
  return QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), m_bridge->port(),
                       m_bridge->userName(), m_bridge->secret());
}
