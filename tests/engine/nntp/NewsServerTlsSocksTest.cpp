// The news server's TLS port (verified against the test CA) and its SOCKS4/4a
// responder.

#include "NewsServerTestClient.h"
#include "support/NewsServerProcess.h"
#include "support/TestWaits.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// setCaCertificates() replaces the list of the default configuration, so the test CA is the only
// root that counts. VerifyPeer makes a certificate that does not verify end the handshake.
QSslConfiguration trustingTestCa(const QString &caFile) {
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  configuration.setCaCertificates(QSslCertificate::fromPath(caFile));
  configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
  return configuration;
}

TEST(NewsServerTls, VerifiesAgainstTheTestCaByNameAndAddress) {
  if (!QSslSocket::supportsSsl()) {
    GTEST_SKIP() << "Qt has no TLS backend";
  }
  NewsServerProcess server;
  server.enableTls();
  server.addAccount(QStringLiteral("user"), QStringLiteral("secret"));
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  ASSERT_NE(server.tlsPort(), 0);
  // The host given to connectToHostEncrypted() is also the name checked against the certificate,
  // so it must carry both the name and the address.
  for (const QString &host : {QStringLiteral("localhost"), QStringLiteral("127.0.0.1")}) {
    SCOPED_TRACE(qPrintable(host));
    QSslSocket socket;
    socket.setSslConfiguration(trustingTestCa(server.caCertificatePath()));
    socket.connectToHostEncrypted(host, server.tlsPort());
    ASSERT_TRUE(socket.waitForEncrypted(testWaitMs(10000))) << qPrintable(socket.errorString());
    NewsServerTestClient line(socket);
    EXPECT_TRUE(line.readLine().startsWith("200 "));
    EXPECT_TRUE(line.command("AUTHINFO USER user").startsWith("381 "));
    EXPECT_TRUE(line.command("AUTHINFO PASS secret").startsWith("281 "));
    EXPECT_TRUE(line.command("BODY <gen.1.300000.1.300000@zendrik.test>").startsWith("222 "));
    // 300,000 bytes at 128 to a line make at least 2,344 lines, so more than 2,000 shows that a
    // large reply came through the encrypted connection.
    EXPECT_GT(line.readBlock().size(), 2000);
  }
  // Without the test CA the certificate does not verify.
  QSslSocket untrusting;
  untrusting.connectToHostEncrypted(QStringLiteral("localhost"), server.tlsPort());
  EXPECT_FALSE(untrusting.waitForEncrypted(testWaitMs(10000)));
  EXPECT_FALSE(untrusting.sslHandshakeErrors().isEmpty());
}

// Builds version 4, command 1 (connect), the port and the address in network byte order, and the
// user id with its closing NUL. Port 119 becomes the bytes 00 77. A host name, also closed by a
// NUL, is added for SOCKS4a only.
QByteArray socks4Request(quint16 port, quint32 address, const QByteArray &user,
                         const QByteArray &host = QByteArray()) {
  QByteArray request;
  request += char(4);
  request += char(1);
  quint16 bigPort = qToBigEndian(port);
  request += QByteArray(reinterpret_cast<const char *>(&bigPort), 2);
  quint32 bigAddress = qToBigEndian(address);
  request += QByteArray(reinterpret_cast<const char *>(&bigAddress), 4);
  request += user + '\0';
  if (!host.isEmpty()) {
    request += host + '\0';
  }
  return request;
}

TEST(NewsServerSocks, ForwardsToLoopbackOnly) {
  NewsServerProcess server;
  server.enableSocks(QStringLiteral("tester"));
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  ASSERT_NE(server.socksPort(), 0);
  struct Case {
    const char *name;
    QByteArray request;
    bool granted;
  };
  const quint32 loopback = 0x7F000001;
  const QList<Case> cases = {
      {"SOCKS4 to 127.0.0.1", socks4Request(server.port(), loopback, "tester"), true},
      {"SOCKS4a to localhost", socks4Request(server.port(), 0x00000001, "tester", "localhost"),
       true},
      {"wrong user id", socks4Request(server.port(), loopback, "other"), false},
      {"non-loopback address", socks4Request(server.port(), 0x0A000001, "tester"), false},
      {"non-loopback name", socks4Request(server.port(), 0x00000001, "tester", "example.com"),
       false},
      {"closed port", socks4Request(1, loopback, "tester"), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.socksPort());
    ASSERT_TRUE(socket.waitForConnected(testWaitMs(5000)));
    socket.write(c.request);
    QByteArray answer;
    while (answer.size() < 8 && socket.waitForReadyRead(testWaitMs(5000))) {
      // Reads no more than the eight bytes of the answer. The news server's greeting may arrive
      // right behind them and has to stay in the socket for the line client.
      answer += socket.read(8 - answer.size());
    }
    ASSERT_EQ(answer.size(), 8);
    EXPECT_EQ(answer[0], 0);
    // 90 means granted and 91 refused. After a grant the same socket speaks to the news server, as
    // the greeting and DATE show.
    EXPECT_EQ(static_cast<unsigned char>(answer[1]), c.granted ? 90 : 91);
    if (c.granted) {
      NewsServerTestClient line(socket);
      EXPECT_TRUE(line.readLine().startsWith("200 "));
      EXPECT_TRUE(line.command("DATE").startsWith("111 "));
    }
  }
}

} // namespace
