/*
 * Follows proxy settings from the options to the bytes on the wire, with servers on loopback at
 * the far end. ApplyProxySettings fills the proxy fields of the clients, WebProxy turns such
 * fields into a route for a URL, and HttpClient sends its requests by the proxy that was set.
 * SOCKS 4 and 4a need a local bridge that takes SOCKS 5 in and speaks SOCKS 4 out, so its tests
 * drive both ends by hand. Settings have to be applied before the request they are meant for.
 */
#include "foundation/HttpClient.h"
#include "foundation/Options.h"
#include "foundation/ProxySettings.h"
#include "foundation/Socks4Bridge.h"
#include "foundation/WebProxy.h"
#include "support/LoopbackHttpServer.h"
#include "support/MicrosocksProcess.h"
#include "support/TestWaits.h"

#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Level 0 makes this an HTTP proxy; 1 to 3 are SOCKS 4, 4a and 5, as the checks below show. The
// login is filled in even when auth is false, so a test can see that it is then left out.
TOptions socksOptions(int level, quint16 port, bool auth) {
  TOptions o;
  o.HTTPProxy_enabled = true;
  o.HTTPProxy_level = level;
  o.HTTPProxy_address = QStringLiteral("127.0.0.1");
  o.HTTPProxy_port = QString::number(port);
  o.HTTPProxy_auth = auth;
  o.HTTPProxy_username = QStringLiteral("pu");
  o.HTTPProxy_password = QStringLiteral("pp");
  return o;
}

// The probe gives up its port when it goes out of scope, so the number returned belongs to a port
// that was free a moment ago and where a connection should be refused.
quint16 closedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost);
  return probe.serverPort();
}

// Gives back the type alone, because the WebProxy that made the route is gone once this returns. A
// refusal fails the calling test but does not stop it.
QNetworkProxy::ProxyType routeType(const WebProxyFields &fields) {
  WebProxy proxy;
  QString refusal;
  const QNetworkProxy route = proxy.route(fields, QUrl("http://127.0.0.1/"), &refusal);
  EXPECT_TRUE(refusal.isEmpty()) << qPrintable(refusal);
  return route.type();
}

TEST(ApplyProxySettings, FieldsPerLevel) {
  HttpClient a, b;
  // The null entry has to be skipped, and b after it still filled.
  QList<WebProxyFields *> clients{&a, nullptr, &b};

  TOptions http = socksOptions(0, 3128, true);
  ApplyProxySettings(http, clients);
  EXPECT_EQ(a.Proxy, "127.0.0.1");
  EXPECT_EQ(a.ProxyPort, "3128");
  EXPECT_EQ(b.ProxyUsername, "pu");
  EXPECT_EQ(b.ProxyPassword, "pp");
  EXPECT_TRUE(a.SocksServer.isEmpty());
  EXPECT_EQ(routeType(a), QNetworkProxy::HttpProxy);

  ApplyProxySettings(socksOptions(2, 1080, true), clients);
  // Going over to SOCKS must empty the HTTP proxy and put its port back to 80, or both kinds would
  // be set at once.
  EXPECT_TRUE(a.Proxy.isEmpty());
  EXPECT_EQ(a.ProxyPort, "80");
  EXPECT_EQ(a.SocksServer, "127.0.0.1");
  EXPECT_EQ(a.SocksPort, "1080");
  EXPECT_EQ(a.SocksLevel, "4a");
  EXPECT_EQ(a.SocksUsercode, "pu");
  EXPECT_EQ(a.SocksPassword, "pp");
  // The network layer speaks SOCKS 5 only: 4a goes through a loopback bridge.
  EXPECT_EQ(routeType(a), QNetworkProxy::Socks5Proxy);

  ApplyProxySettings(socksOptions(1, 1080, false), clients);
  EXPECT_EQ(b.SocksLevel, "4");
  EXPECT_TRUE(b.SocksUsercode.isEmpty());
  ApplyProxySettings(socksOptions(7, 1080, false), clients);
  EXPECT_EQ(b.SocksLevel, "4"); // an unknown level keeps the last one

  TOptions off = socksOptions(3, 1080, true);
  ApplyProxySettings(off, clients);
  EXPECT_EQ(a.SocksLevel, "5");
  // Level, address and login are still set here, so the empty fields below come from the enabled
  // flag alone.
  off.HTTPProxy_enabled = false;
  ApplyProxySettings(off, clients);
  for (HttpClient *c : {&a, &b}) {
    EXPECT_TRUE(c->Proxy.isEmpty());
    EXPECT_EQ(c->ProxyPort, "80");
    EXPECT_TRUE(c->SocksServer.isEmpty());
    EXPECT_TRUE(c->SocksUsercode.isEmpty());
    EXPECT_TRUE(c->SocksPassword.isEmpty());
    EXPECT_EQ(routeType(*c), QNetworkProxy::NoProxy);
  }
}

TEST(HttpClient, DirectRequestAndTimeout) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.start());
  server.setAnswer(200, "12345");
  HttpClient client;
  const QUrl url(QStringLiteral("http://127.0.0.1:%1/quota?user=x").arg(server.port()));
  HttpClient::Result r = client.GetBlocking(url, 5000);
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(r.Body, "12345");
  EXPECT_TRUE(r.Error.isEmpty()) << qPrintable(r.Error);
  ASSERT_EQ(server.requests().size(), 1);
  EXPECT_TRUE(server.requests().first().startsWith("GET /quota?user=x HTTP/1.1"));
  EXPECT_TRUE(server.requests().first().contains("User-Agent: Zendrik"));

  // A server that never answers: the wait ends at the time-out.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
  r = client.GetBlocking(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort())),
                         200);
  EXPECT_EQ(r.Status, 0);
  EXPECT_FALSE(r.Error.isEmpty());
  EXPECT_FALSE(client.Busy());
}

// The web proxy of the settings reaches the client: the request goes through
// a SOCKS 5 proxy on loopback, with its login, and fails when the proxy is
// gone or refuses the login.
TEST(HttpClient, ThroughSocks5ProxyOfTheSettings) {
  if (!MicrosocksProcess::available()) {
    GTEST_SKIP() << "microsocks is not installed";
  }
  LoopbackHttpServer server;
  ASSERT_TRUE(server.start());
  server.setAnswer(200, "through the proxy");
  MicrosocksProcess proxy;
  ASSERT_TRUE(proxy.start(QStringLiteral("pu"), QStringLiteral("pp")));
  const QUrl url(QStringLiteral("http://127.0.0.1:%1/page").arg(server.port()));

  HttpClient client;
  ApplyProxySettings(socksOptions(3, proxy.port(), true), {&client});
  HttpClient::Result r = client.GetBlocking(url, 5000);
  EXPECT_EQ(r.Status, 200) << qPrintable(r.Error);
  EXPECT_EQ(r.Body, "through the proxy");

  // The asynchronous form takes the same road.
  HttpClient::Result async;
  QEventLoop loop;
  QObject::connect(&client, &HttpClient::requestDone, &loop, [&](const HttpClient::Result &done) {
    async = done;
    loop.quit();
  });
  // Ends the loop if no answer comes; async.Body then stays empty and the check fails instead of
  // hanging.
  QTimer::singleShot(testWaitMs(5000), &loop, &QEventLoop::quit);
  client.Get(url);
  loop.exec();
  EXPECT_EQ(async.Body, "through the proxy");

  TOptions wrong = socksOptions(3, proxy.port(), true);
  wrong.HTTPProxy_password = QStringLiteral("nope");
  ApplyProxySettings(wrong, {&client});
  r = client.GetBlocking(url, 5000);
  EXPECT_EQ(r.Status, 0);
  EXPECT_FALSE(r.Error.isEmpty());

  ApplyProxySettings(socksOptions(3, closedPort(), true), {&client});
  r = client.GetBlocking(url, 5000);
  EXPECT_EQ(r.Status, 0);
  EXPECT_FALSE(r.Error.isEmpty());
  // Just the blocking and the asynchronous request reached the server. The two failed ones must
  // not fall back to a direct connection, which would make this 3 or 4.
  EXPECT_EQ(server.requests().size(), 2);
}

// The loopback bridge to a SOCKS 4 proxy serves its own client alone: a
// SOCKS 5 client without the bridge's login, or with another password, is
// turned away before anything reaches the proxy.
TEST(Socks4Bridge, TakesOnlyTheClientThatKnowsItsLogin) {
  QTcpServer proxy;
  ASSERT_TRUE(proxy.listen(QHostAddress::LocalHost));
  Socks4Bridge bridge(QStringLiteral("127.0.0.1"), proxy.serverPort(), false, "zendrik");
  ASSERT_TRUE(bridge.start());
  // The bridge's answer: once it closes, or once `want` bytes came.
  const auto exchange = [&](const QByteArray &greeting, const QByteArray &login, int want = 64) {
    QTcpSocket client;
    QByteArray answer;
    QObject::connect(&client, &QTcpSocket::readyRead, [&] { answer += client.readAll(); });
    // Greeting and login leave in one write, without waiting for the bridge to choose a method, so
    // it must cope with both arriving together.
    QObject::connect(&client, &QTcpSocket::connected, [&] { client.write(greeting + login); });
    client.connectToHost(QHostAddress::LocalHost, bridge.port());
    spinUntil(
        [&] {
          return client.state() == QAbstractSocket::UnconnectedState || answer.size() >= want;
        },
        3000);
    return answer;
  };
  const QByteArray user = bridge.userName().toLatin1();
  const auto login = [&user](const QByteArray &password) {
    // The login message of RFC 1929: version 1, then user and password, each after a length in one
    // byte, so neither may exceed 255 bytes.
    return QByteArray("\x01") + char(user.size()) + user + char(password.size()) + password;
  };
  // Offers one method, 0 for no login, and gets ff, none acceptable. The length 3 is given because
  // the text ends in a NUL that a plain literal would lose.
  EXPECT_EQ(exchange(QByteArray("\x05\x01\x00", 3), {}), QByteArray("\x05\xff"));
  EXPECT_EQ(exchange("\x05\x01\x02", login("guessed")), QByteArray("\x05\x02\x01\x01"));
  // Has to be asked before the right login below, after which the bridge may connect to the proxy.
  EXPECT_FALSE(proxy.hasPendingConnections());
  // An accepted client may stay connected, so four bytes end the wait instead of the 3 second
  // limit.
  const QByteArray granted = exchange("\x05\x01\x02", login(bridge.secret().toLatin1()), 4);
  EXPECT_TRUE(granted.startsWith(QByteArray("\x05\x02\x01\x00", 4))) << granted.toHex().constData();
}

// Level 4a leaves the host name to the proxy, level 4 sends the address
// resolved here: what the SOCKS 4 proxy of the settings receives through the
// web clients' road.
TEST(WebProxy, Socks4aSendsTheNameAndSocks4TheAddress) {
  for (const char *level : {"4", "4a"}) {
    SCOPED_TRACE(level);
    QTcpServer proxy;
    ASSERT_TRUE(proxy.listen(QHostAddress::LocalHost));
    WebProxyFields fields;
    fields.SocksServer = QStringLiteral("127.0.0.1");
    fields.SocksPort = QString::number(proxy.serverPort());
    fields.SocksLevel = QString::fromLatin1(level);
    fields.SocksUsercode = QStringLiteral("zendrik");
    WebProxy road;
    QString refusal;
    const QNetworkProxy bridge =
        road.route(fields, QUrl(QStringLiteral("http://localhost:8080/")), &refusal);
    ASSERT_TRUE(refusal.isEmpty()) << qPrintable(refusal);
    ASSERT_EQ(bridge.type(), QNetworkProxy::Socks5Proxy);
    // A SOCKS 5 client of the bridge, as the network layer is, asks for
    // localhost:8080; the proxy records the request it gets.
    QTcpSocket client;
    QByteArray received;
    QTcpSocket *upstream = nullptr;
    QObject::connect(&proxy, &QTcpServer::newConnection, [&] {
      upstream = proxy.nextPendingConnection();
      QObject::connect(upstream, &QTcpSocket::readyRead, [&] { received += upstream->readAll(); });
    });
    const QByteArray user = bridge.user().toLatin1();
    const QByteArray password = bridge.password().toLatin1();
    QByteArray answer;
    QObject::connect(&client, &QTcpSocket::readyRead, [&] {
      answer += client.readAll();
      // Equality holds once, when the method choice and the acceptance of the login are both in;
      // later bytes make answer longer, so the request is not sent twice.
      if (answer == QByteArray("\x05\x02\x01\x00", 4)) {
        // Connect to a name: 03 marks a host name, 09 is its length, and 1f 90 is port 8080 (31 *
        // 256 + 144), which makes 4 + 1 + 9 + 2 = 16 bytes.
        client.write(QByteArray("\x05\x01\x00\x03\x09localhost\x1f\x90", 16));
      }
    });
    QObject::connect(&client, &QTcpSocket::connected, [&] {
      client.write(QByteArray("\x05\x01\x02\x01") + char(user.size()) + user +
                   char(password.size()) + password);
    });
    client.connectToHost(QHostAddress::LocalHost, bridge.port());
    spinUntil([&] { return received.count('\0') >= (QByteArray(level) == "4a" ? 2 : 1); }, 5000);
    const QByteArray head = received.left(8);
    ASSERT_GE(received.size(), 9) << received.toHex().constData();
    // SOCKS 4 puts the port before the address: version 4, command 1 for connect, port 8080.
    EXPECT_EQ(head.left(4), QByteArray("\x04\x01\x1f\x90", 4));
    if (QByteArray(level) == "4a") {
      EXPECT_EQ(head.mid(4, 3), QByteArray(3, '\0')); // 0.0.0.x: the name follows
      // The user name and the host name each end in a NUL: 8 + 10 = 18 bytes.
      EXPECT_EQ(received.mid(8), QByteArray("zendrik\0localhost\0", 18));
    } else {
      EXPECT_EQ(head.mid(4), QByteArray("\x7f\x00\x00\x01", 4));
      EXPECT_EQ(received.mid(8), QByteArray("zendrik\0", 8));
    }
  }
}

} // namespace
