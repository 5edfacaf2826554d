// The environment's proxy for web addresses, and the web client that takes
// it when the settings name none.
#include "foundation/EnvironmentProxy.h"

#include "foundation/HttpClient.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

namespace {

// Sets the proxy variables for one test and puts the old ones back.
class ProxyEnvironment {
public:
  ProxyEnvironment(const QByteArray &https, const QByteArray &http, const QByteArray &noProxy) {
    for (const char *name : Names) {
      m_saved << qgetenv(name);
      qunsetenv(name);
    }
    set("https_proxy", https);
    set("http_proxy", http);
    set("no_proxy", noProxy);
  }
  ~ProxyEnvironment() {
    for (int i = 0; i < int(std::size(Names)); ++i) {
      set(Names[i], m_saved[i]);
    }
  }

private:
  static void set(const char *name, const QByteArray &value) {
    if (value.isEmpty()) {
      qunsetenv(name);
    } else {
      qputenv(name, value);
    }
  }
  static constexpr const char *Names[] = {"https_proxy", "http_proxy", "no_proxy",
                                          "HTTPS_PROXY", "HTTP_PROXY", "NO_PROXY"};
  QList<QByteArray> m_saved;
};

TEST(EnvironmentProxy, PerSchemeWithExceptionsAndLoopbackDirect) {
  struct Case {
    const char *https, *http, *noProxy, *url;
    QNetworkProxy::ProxyType type;
    const char *host;
    int port;
  } cases[] = {
      {"", "", "", "https://portal.example.org/", QNetworkProxy::NoProxy, "", 0},
      {"http://10.1.2.3:3128", "", "", "https://portal.example.org/", QNetworkProxy::HttpProxy,
       "10.1.2.3", 3128},
      {"http://10.1.2.3:3128", "", "", "http://portal.example.org/", QNetworkProxy::NoProxy, "", 0},
      {"", "proxy.lan", "", "http://portal.example.org/", QNetworkProxy::HttpProxy, "proxy.lan",
       80},
      {"socks5://10.1.2.3", "", "", "https://a.example.org/", QNetworkProxy::Socks5Proxy,
       "10.1.2.3", 1080},
      {"http://10.1.2.3:3128", "", "example.org", "https://portal.example.org/",
       QNetworkProxy::NoProxy, "", 0},
      {"http://10.1.2.3:3128", "", ".example.org", "https://example.org/", QNetworkProxy::NoProxy,
       "", 0},
      {"http://10.1.2.3:3128", "", "ample.org", "https://example.org/", QNetworkProxy::HttpProxy,
       "10.1.2.3", 3128},
      {"http://10.1.2.3:3128", "", "*", "https://example.org/", QNetworkProxy::NoProxy, "", 0},
      {"http://10.1.2.3:3128", "", "", "https://127.0.0.2:8443/", QNetworkProxy::NoProxy, "", 0},
      {"http://10.1.2.3:3128", "", "", "https://localhost/", QNetworkProxy::NoProxy, "", 0},
      {"http://10.1.2.3:3128", "", "", "https://[::1]/", QNetworkProxy::NoProxy, "", 0},
  };
  for (const Case &c : cases) {
    ProxyEnvironment env(c.https, c.http, c.noProxy);
    const QNetworkProxy proxy = EnvironmentProxy(QUrl(QString::fromLatin1(c.url)));
    EXPECT_EQ(proxy.type(), c.type) << c.url << " with no_proxy " << c.noProxy;
    if (c.type != QNetworkProxy::NoProxy) {
      EXPECT_EQ(proxy.hostName(), c.host) << c.url;
      EXPECT_EQ(proxy.port(), c.port) << c.url;
    }
  }
}

// A web client without a proxy of its own asks the environment's for a
// host outside: the request reaches the proxy on loopback (a CONNECT for the
// host, no name looked up here), and the proxy's refusal ends it.
TEST(EnvironmentProxy, WebClientWithoutProxySettingsGoesThroughIt) {
  LoopbackHttpServer proxy;
  ASSERT_TRUE(proxy.start());
  proxy.setAnswer(403, "no");
  ProxyEnvironment env("http://127.0.0.1:" + QByteArray::number(proxy.port()), {}, {});
  HttpClient client;
  const HttpClient::Result r =
      client.GetBlocking(QUrl(QStringLiteral("https://service.example.org/rest/version/")), 5000);
  EXPECT_EQ(r.Status, 0);
  ASSERT_EQ(proxy.requests().size(), 1);
  EXPECT_TRUE(proxy.requests().first().startsWith("CONNECT service.example.org:443"))
      << proxy.requests().first().constData();
}

} // namespace
