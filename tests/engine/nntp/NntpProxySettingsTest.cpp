#include "engine/nntp/TNntpCli.h"
#include "foundation/ConnectionSettings.h"
#include "foundation/Options.h"
#include "support/GeneratedPosting.h"
#include "support/MicrosocksProcess.h"
#include "support/NewsServerProcess.h"
#include "support/TestWaits.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// The news-server proxy of the settings (Proxy_*) reaches the connection a
// download worker makes: the worker's copy of the settings carries it onto
// its client, which then reads an article through a SOCKS 5 proxy on
// loopback - and cannot, when the proxy refuses the login.
TEST(NntpProxySettings, Socks5ProxyOfTheSettingsCarriesTheConnection) {
  if (!MicrosocksProcess::available()) {
    GTEST_SKIP() << "microsocks is not installed";
  }
  const testsupport::GeneratedPosting posting{17, 120000, 60000, "proxied.bin"};
  NewsServerProcess server;
  server.addPosting(posting);
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  MicrosocksProcess proxy;
  ASSERT_TRUE(proxy.start(QStringLiteral("nu"), QStringLiteral("np")));

  TOptions options;
  options.Proxy_enabled = true;
  options.Proxy_level = 2; // SOCKS 5
  options.Proxy_address = QStringLiteral("127.0.0.1");
  options.Proxy_port = QString::number(proxy.port());
  options.Proxy_auth = true;
  options.Proxy_username = QStringLiteral("nu");
  options.Proxy_password = QStringLiteral("np");

  const auto fetch = [&](const TOptions &o, QByteArray *body) {
    TSslNntpCli cli;
    cli.Host = QStringLiteral("127.0.0.1");
    cli.Port = QString::number(server.port());
    cli.setSocks(TConnectionSettings::fromOptions(o).Socks);
    std::optional<int> done;
    cli.OnRequestDone = [&](TNntpRequest, int err) { done = err; };
    cli.Connect();
    EXPECT_TRUE(spinUntil([&] { return done.has_value(); }));
    if (done != 0) {
      return done.value_or(-1);
    }
    done.reset();
    cli.BodyByID(QString::fromStdString(posting.messageId(1)), body);
    EXPECT_TRUE(spinUntil([&] { return done.has_value(); }));
    return done.value_or(-1);
  };

  QByteArray body;
  EXPECT_EQ(fetch(options, &body), 0);
  EXPECT_GT(body.size(), 1000);

  TOptions wrong = options;
  wrong.Proxy_password = QStringLiteral("bad");
  QByteArray none;
  EXPECT_NE(fetch(wrong, &none), 0);
  EXPECT_TRUE(none.isEmpty());
}

} // namespace
