// The server wizard's login test through the program's own NNTP client
// against the project's loopback news server: a good login (plain and TLS),
// a wrong password, a spent download volume, a silent server, a refused
// connection and a certificate that is not trusted.
#include "setup/ProviderLoginTest.h"

#include "support/NewsServerProcess.h"
#include "support/TestWaits.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>
#include <optional>

namespace {

using Outcome = ProviderLoginTest::Outcome;

// One login test object serves every run within a test case, so settings such as the CA file last
// from one run to the next.
class ProviderLoginTestTest : public ::testing::Test {
protected:
  // Runs one test to its end; the outcome, or nothing on a hang.
  std::optional<Outcome> run(const ProviderLoginTest::Request &request, int timeoutMs = 15000) {
    test.setTimeout(timeoutMs);
    QSignalSpy done(&test, &ProviderLoginTest::finished);
    test.start(request);
    // The spy waits 5000 ms longer than the object's own limit, so a silent server is reported as
    // Timeout by the object and not as a hang here. With 400 the wait is based on 5400. A second
    // finished signal counts as a failure too.
    if (!done.wait(testWaitMs(timeoutMs + 5000)) || done.count() != 1) {
      return std::nullopt;
    }
    // By the time finished has been delivered the object must be idle, because callers start the
    // next run straight away.
    EXPECT_FALSE(test.running());
    return done.first().first().value<Outcome>();
  }
  ProviderLoginTest::Request request(quint16 port, const QString &password,
                                     bool tls = false) const {
    return {QStringLiteral("127.0.0.1"), QString::number(port), tls, QStringLiteral("bob"),
            password};
  }

  ProviderLoginTest test;
};

TEST_F(ProviderLoginTestTest, RightAndWrongPasswordsOnPlainAndTls) {
  NewsServerProcess server;
  server.addAccount("bob", "secret");
  server.enableTls();
  server.setLogCommands(true);
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  // The TLS run below needs this CA to accept the server's certificate; the plain runs do not
  // depend on it.
  test.setCaFile(server.caCertificatePath());

  EXPECT_EQ(run(request(server.port(), "secret")), Outcome::Success);
  EXPECT_EQ(run(request(server.port(), "wrong")), Outcome::AuthRefused);
  // 481 is the NNTP reply for a rejected login. It has to be read here, before the next run brings
  // new responses.
  EXPECT_TRUE(test.lastResponse().startsWith("481")) << qPrintable(test.lastResponse());
  EXPECT_EQ(run(request(server.tlsPort(), "secret", true)), Outcome::Success);
  EXPECT_TRUE(server.waitForLog("plain"));
  EXPECT_TRUE(server.waitForLog("tls"));
  EXPECT_TRUE(server.waitForLog("QUIT")) << "a good login ends its session";
}

TEST_F(ProviderLoginTestTest, SpentVolumeIsToldApartFromAWrongPassword) {
  NewsServerProcess server;
  server.addAccount("bob", "secret");
  server.addFault("volume at=pass");
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  // The password is the right one, so the refusal must be told apart by the server's reply.
  EXPECT_EQ(run(request(server.port(), "secret")), Outcome::NoVolume);
  EXPECT_TRUE(test.lastResponse().toLower().contains("downloadvolumen"));
}

TEST_F(ProviderLoginTestTest, ServerThatNeverAnswersTimesOut) {
  NewsServerProcess server;
  server.addFault("silent after=0");
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  // The short limit replaces the default of 15000 ms, which this case would otherwise sit out in
  // full.
  EXPECT_EQ(run(request(server.port(), "secret"), 400), Outcome::Timeout);
}

TEST_F(ProviderLoginTestTest, RefusedConnectionAndUntrustedCertificate) {
  quint16 closedPort = 0;
  {
    // Listening without a port lets the system pick a free one. The probe closes at the end of
    // this block, which leaves a port number with no listener for the refused connection.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    closedPort = probe.serverPort();
  }
  EXPECT_EQ(run(request(closedPort, "secret")), Outcome::ConnectFailed);

  NewsServerProcess server;
  server.addAccount("bob", "secret");
  server.enableTls();
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  // No CA for the server's certificate: the password is never sent.
  EXPECT_EQ(run(request(server.tlsPort(), "secret", true)), Outcome::ConnectFailed);
  EXPECT_FALSE(test.connectErrorText().isEmpty());
}

TEST_F(ProviderLoginTestTest, AbortedTestTellsNothingAndANewOneRuns) {
  NewsServerProcess server;
  server.addAccount("bob", "secret");
  server.addFault("silent after=0 times=1");
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  // This start bypasses run(), which would block until finished arrives; here the signal must stay
  // away.
  QSignalSpy done(&test, &ProviderLoginTest::finished);
  test.start(request(server.port(), "secret"));
  // The wait runs the event loop so the login is under way when it is aborted. The second wait
  // gives a late signal time to show up.
  QTest::qWait(200);
  test.abort();
  QTest::qWait(200);
  EXPECT_EQ(done.count(), 0);
  // The same object must be usable after an abort. The fault is limited to one time, so this login
  // is answered.
  EXPECT_EQ(run(request(server.port(), "secret")), Outcome::Success);
}

} // namespace
