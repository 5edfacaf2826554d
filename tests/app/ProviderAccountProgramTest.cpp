// The provider account's services in the running program against a loopback
// HTTPS service of the test's own CA: the blocking quota request of the first
// show and of the server wizard, its display in the status bar and its error
// box, and the version check of the start-up.
#include "ProgramFixture.h"
#include "engine/DownloadResults.h"
#include "setup/ui/ServerWizardLauncher.h"
#include "setup/ui/Tsetupwizardform.h"
#include "shell/StringCipher.h"
#include "support/LoopbackHttpsServer.h"
#include "support/MicrosocksProcess.h"
#include "support/NewsServerProcess.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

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
  EXPECT_EQ(runtime->engine().results().QuotaRemaining, 12'345'678'901);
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
  EXPECT_FALSE(runtime->engine().results().QuotaKnown);
}

// The blocking quota request comes after the start-up actions and the
// command lines that waited for the first show: when its box shows, the
// start-up's Scheduler is down and the waiting command line's /pause too.
TEST_F(ProviderAccountProgram, QuotaIsAskedAfterTheStartupActionsAndTheWaitingCommandLines) {
  quota.answer("/q/", 200, "not a number");
  writeServers(1, {1, 1}, "someone", "secret");
  writeSettings("[Startup]\r\nScheduler=1\r\n" + providerSettings());
  bool startupDone = false;
  bool paused = false;
  bool scheduler = false;
  beforeShow = [this] { runtime->queueCommandLine({"other-instance", "/pause"}); };
  start([&](ZendrikRuntime &rt) {
    rt.setErrorBox([&](const QString &t) {
      boxes << t;
      startupDone = rt.StartupDone;
      paused = rt.pauseDown();
      scheduler = rt.schedulerDown();
    });
  });
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(startupDone);
  EXPECT_TRUE(paused);
  EXPECT_TRUE(scheduler);
  EXPECT_TRUE(runtime->PendingCommandLines.isEmpty());
}

TEST_F(ProviderAccountProgram, WithoutAnAccountNothingIsAsked) {
  quota.answer("/q/", 200, "5");
  writeServers(1, {1}, "someone", "secret"); // one group: no provider account
  writeSettings(providerSettings());
  start();
  EXPECT_TRUE(quota.targets().isEmpty());
  EXPECT_TRUE(window->statusPanel("msb_springpanel")->text().isEmpty());
}

// [Startup] Version: the start-up asks the version service; the button is
// down meanwhile and then names the newer version, which a notice tells.
TEST_F(ProviderAccountProgram, StartUpVersionCheckTellsANewerVersion) {
  quota.answer("/rest/version/", 200, "0.40.0");
  writeServers(1, {1});
  writeSettings("[Startup]\r\nVersion=1\r\n" + providerSettings());
  start();
  QAction *button = action("mtb_newversion_button");
  EXPECT_TRUE(button->isEnabled());
  EXPECT_TRUE(button->isChecked()) << "down while the request runs";
  ASSERT_TRUE(spinUntil([&] { return button->text() == "v0.40.0"; }, 10000))
      << qPrintable(button->text());
  EXPECT_FALSE(button->isChecked());
  EXPECT_EQ(quota.targetsUnder("/rest/version/").size(), 1);
  auto *notice = window->findChild<QMessageBox *>("newversion_message");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->text().startsWith("Zendrik 0.40.0 released.")) << qPrintable(notice->text());
}

// The server wizard's successful login test asks for the new account's
// remaining volume before it closes: the status bar shows it.
TEST_F(ProviderAccountProgram, WizardLoginAsksForTheNewAccountsVolume) {
  NewsServerProcess site;
  site.addAccount("bob", "secret");
  ASSERT_TRUE(site.start()) << qPrintable(site.errorString());
  quota.answer("/q/", 200, "25000000000");
  QDir(misc()).remove("servers.zdk");
  writeSettings("[Startup]\r\nConnect=0\r\n" + providerSettings() +
                "ProviderHostNL=127.0.0.1\r\nProviderPort=" + QByteArray::number(site.port()) +
                "\r\n");
  start([this](ZendrikRuntime &rt) { rt.setErrorBox([this](const QString &t) { boxes << t; }); });
  ServerWizardLauncher *launcher = wiring->serverWizard();
  ASSERT_NE(launcher, nullptr);
  ASSERT_TRUE(spinUntil([&] { return launcher->WizardOpen(); }, 5000));
  QPointer<Tsetupwizardform> wizard = launcher->window();
  EXPECT_TRUE(quota.targets().isEmpty()) << "no account, no question";
  wizard->findChild<QLineEdit *>("username_edit")->setText("bob");
  wizard->findChild<QLineEdit *>("password_edit")->setText("secret");
  QTest::mouseClick(wizard->findChild<QPushButton *>("ok_button"), Qt::LeftButton);
  ASSERT_TRUE(spinUntil([&] { return !launcher->WizardOpen(); }, 20000))
      << qPrintable(wizard ? wizard->statusText() : QString());
  ASSERT_EQ(quota.targetsUnder("/q/").size(), 1);
  EXPECT_TRUE(quota.targets().first().startsWith("/q/?nick=bob&pass="));
  EXPECT_FALSE(quota.targets().first().contains("secret"));
  EXPECT_EQ(window->statusPanel("msb_springpanel")->text(),
            " Download quota: " + QLocale().toString(25.0, 'f', 3) + " GB");
  EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join(" | "));
}

namespace {

// The provider's web clients take the web proxy of the settings at every
// SOCKS level the settings offer: 4 and 4a through the project's own SOCKS 4
// responder (which checks the user id), 5 through Debian's microsocks. A
// proxy that is not there leaves the question unasked: nothing goes around
// it.
struct SocksCase {
  const char *name;
  int level;
  bool socks5;
  bool reachable;
};

void PrintTo(const SocksCase &c, std::ostream *out) {
  *out << c.name;
}

class ProviderThroughSocks : public ProviderAccountProgram,
                             public ::testing::WithParamInterface<SocksCase> {};

TEST_P(ProviderThroughSocks, QuotaIsAskedThroughTheProxyOfTheSettingsOrNotAtAll) {
  const SocksCase &c = GetParam();
  NewsServerProcess socks4;
  MicrosocksProcess socks5;
  quint16 port = 1; // nothing listens there
  if (c.reachable && c.socks5) {
    if (!MicrosocksProcess::available()) {
      GTEST_SKIP() << "microsocks is not installed";
    }
    ASSERT_TRUE(socks5.start());
    port = socks5.port();
  } else if (c.reachable) {
    socks4.enableSocks(QStringLiteral("zendrik"));
    ASSERT_TRUE(socks4.start()) << qPrintable(socks4.errorString());
    port = socks4.socksPort();
  }
  quota.answer("/q/", 200, "12345678901");
  writeServers(1, {1, 1}, "someone", "secret");
  writeSettings(
      "[Connection]\r\nHTTPProxy_enabled=1\r\nHTTPProxy_level=" + QByteArray::number(c.level) +
      "\r\nHTTPProxy_address=127.0.0.1\r\nHTTPProxy_port=" + QByteArray::number(port) +
      "\r\nHTTPProxy_auth=" + (c.socks5 ? "0" : "1") + "\r\nHTTPProxy_username=zendrik\r\n" +
      providerSettings());
  start([this](ZendrikRuntime &rt) { rt.setErrorBox([this](const QString &t) { boxes << t; }); });
  EXPECT_EQ(quota.targets().size(), c.reachable ? 1 : 0);
  EXPECT_EQ(runtime->engine().results().QuotaKnown, c.reachable);
  if (c.reachable) {
    EXPECT_EQ(runtime->engine().results().QuotaRemaining, 12'345'678'901);
    EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join(" | "));
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, ProviderThroughSocks,
                         ::testing::Values(SocksCase{"socks4", 1, false, true},
                                           SocksCase{"socks4a", 2, false, true},
                                           SocksCase{"socks5", 3, true, true},
                                           SocksCase{"socks4Gone", 1, false, false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
