// The provider account's services in the running program: the blocking
// quota request of the first show against a loopback HTTPS service of the
// test's own CA, its display in the status bar, and its error box.
#include "ProgramFixture.h"
#include "engine/DownloadResults.h"
#include "shell/StringCipher.h"
#include "support/LoopbackHttpsServer.h"

#include <QLabel>

namespace {

class ProviderAccountProgram : public ProgramFixture {
protected:
  void SetUp() override {
    ASSERT_TRUE(quota.start());
    qputenv("SSL_CERT_FILE", quota.caCertificatePath().toLocal8Bit());
  }
  void TearDown() override { qunsetenv("SSL_CERT_FILE"); }

  // Settings whose provider values lead to the loopback service, enciphered
  // with a pass phrase of the test's own.
  QByteArray providerSettings() const {
    const QString phrase = QStringLiteral("testpassphrase");
    return "[Provider]\r\nProviderPassPhrase=" + phrase.toUtf8() +
           "\r\nProviderWebService=" + quota.baseUrl().toUtf8() +
           "\r\nProviderRefundURL=\r\nProviderRefundKey=" +
           EncryptString(QStringLiteral("refund key"), phrase).toUtf8() +
           "\r\nProviderQuotaURLFormat=" +
           EncryptString(quota.baseUrl() + "q/?nick=%s&pass=%s", phrase).toUtf8() + "\r\n";
  }

  LoopbackHttpsServer quota;
  QStringList boxes;
};

} // namespace

TEST_F(ProviderAccountProgram, FirstShowAsksForTheRemainingVolumeOfTheAccount) {
  quota.answer("/q/", 200, "12345678901");
  writeServers(1, {1, 1}, "someone", "secret");
  writeSettings(providerSettings());
  start([this](ZendrikRuntime &rt) { rt.setErrorBox([this](const QString &t) { boxes << t; }); });
  ASSERT_EQ(quota.targets().size(), 1);
  EXPECT_TRUE(quota.targets().first().startsWith("/q/?nick=someone&pass="));
  EXPECT_EQ(window->statusPanel("msb_springpanel")->text(),
            " Download quota: " + QLocale().toString(12.345678901, 'f', 3) + " GB");
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_EQ(runtime->results().QuotaRemaining, 12'345'678'901);
}

TEST_F(ProviderAccountProgram, BrokenAnswerIsLoggedAndShown) {
  quota.answer("/q/", 200, "not a number");
  writeServers(1, {1, 1}, "someone", "secret");
  writeSettings(providerSettings());
  start([this](ZendrikRuntime &rt) { rt.setErrorBox([this](const QString &t) { boxes << t; }); });
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes.first().contains("QuotaServer_ErrorLog.txt"));
  QFile log(home.dataFolder() + "/log/QuotaServer_ErrorLog.txt");
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray text = log.readAll();
  EXPECT_TRUE(text.contains("Response:\r\nnot a number\r\n"));
  EXPECT_FALSE(text.contains("someone"));
  EXPECT_FALSE(runtime->results().QuotaKnown);
}

TEST_F(ProviderAccountProgram, WithoutAnAccountNothingIsAsked) {
  quota.answer("/q/", 200, "5");
  writeServers(1, {1}, "someone", "secret"); // one group: no provider account
  writeSettings(providerSettings());
  start();
  EXPECT_TRUE(quota.targets().isEmpty());
  EXPECT_TRUE(window->statusPanel("msb_springpanel")->text().isEmpty());
}
