#pragma once

#include <QNetworkProxy>
#include <QString>
#include <QUrl>

#include <memory>

class Socks4Bridge;

// The proxy fields of one web client as the settings set them
// (ApplyProxySettings): an HTTP proxy when Proxy is not empty, else a SOCKS
// proxy when SocksServer is not empty, else none.
struct WebProxyFields {
  QString Proxy;
  QString ProxyPort = QStringLiteral("80");
  QString ProxyUsername;
  QString ProxyPassword;
  QString SocksServer;
  QString SocksPort = QStringLiteral("1080");
  QString SocksLevel = QStringLiteral("5"); // "4", "4a" or "5"
  QString SocksUsercode;
  QString SocksPassword;
};

// How the requests of one web client reach the proxy its fields name; every
// web client of the program (provider services, search tabs, feeds) takes
// this one road. An HTTP or SOCKS 5 proxy is the network layer's own; a
// SOCKS 4 or 4a proxy, which the network layer cannot speak, is reached
// through a bridge of this client's own on loopback (Socks4Bridge), made
// when first needed and kept while the fields stay the same. Without a proxy
// in the fields, the one the environment names (EnvironmentProxy), so a
// request never goes around the proxy the desktop set. Main thread only.
class WebProxy {
public:
  WebProxy();
  ~WebProxy();
  WebProxy(const WebProxy &) = delete;
  WebProxy &operator=(const WebProxy &) = delete;

  // The proxy for a request to url. refusal, when not empty, says why
  // nothing may be sent: the proxy the fields ask for cannot be used, and a
  // request must not go around it.
  QNetworkProxy route(const WebProxyFields &fields, const QUrl &url, QString *refusal);

private:
  struct BridgeKey {
    QString Host;
    quint16 Port = 0;
    bool ResolveAtProxy = false;
    QString UserId;
    bool operator==(const BridgeKey &) const = default;
  };
  QNetworkProxy bridged(const BridgeKey &key, QString *refusal);

  std::unique_ptr<Socks4Bridge> m_bridge;
  BridgeKey m_bridgeKey;
};
