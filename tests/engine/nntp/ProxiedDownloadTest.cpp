// The news-server proxy of the settings carries a whole download: the
// engine as the program wires it takes its worker settings from the
// settings record, and every article comes through a SOCKS 5 proxy on
// loopback. A refused proxy login fetches nothing.
#include "DownloadRig.h"
#include "foundation/ConnectionSettings.h"
#include "support/GeneratedFiles.h"
#include "support/GeneratedPosting.h"
#include "support/MicrosocksProcess.h"
#include "support/NewsServerProcess.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ProxiedDownload, ArticlesComeThroughTheSocks5ProxyOfTheSettings) {
  if (!MicrosocksProcess::available()) {
    GTEST_SKIP() << "microsocks is not installed";
  }
  const testsupport::GeneratedPosting posting{27, 400'000, 100'000, "through.proxy.bin"};
  NewsServerProcess server;
  server.addPosting(posting);
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  MicrosocksProcess proxy;
  ASSERT_TRUE(proxy.start(QStringLiteral("su"), QStringLiteral("sp")));

  struct Case {
    const char *password;
    bool fetched;
  };
  const Case cases[] = {{"sp", true}, {"wrong", false}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.password);
    QTemporaryDir dir;
    DownloadRig rig(dir.filePath("temp"));
    rig.options.Proxy_enabled = true;
    rig.options.Proxy_level = 2; // SOCKS 5
    rig.options.Proxy_address = QStringLiteral("127.0.0.1");
    rig.options.Proxy_port = QString::number(proxy.port());
    rig.options.Proxy_auth = true;
    rig.options.Proxy_username = QStringLiteral("su");
    rig.options.Proxy_password = QString::fromLatin1(k.password);
    // The workers' settings as the program copies them from the record.
    const int tick = rig.connection.TickIntervalMs;
    rig.connection = TConnectionSettings::fromOptions(rig.options);
    rig.connection.TickIntervalMs = tick;
    rig.connection.ConnectionTimeout = 20;
    rig.connection.ConnectionRetryDelay = 1;
    ASSERT_TRUE(rig.connection.Socks.Enabled);

    ASSERT_TRUE(testsupport::writeGeneratedNzb(dir.filePath("p.nzb"), {posting}));
    ASSERT_TRUE(rig.importNzb(dir.filePath("p.nzb"), QStringLiteral("p"), dir.filePath("done")));
    rig.addServer(server.port(), 2);
    rig.connect();
    EXPECT_EQ(rig.waitForDecoderJobs(1, k.fetched ? 15000 : 2500), k.fetched);
    const QueueTreeNode *file = rig.model.collection(0)->child(0);
    if (k.fetched) {
      EXPECT_EQ(file->PartStates, QByteArray(int(posting.partCount()), '3'));
    } else {
      EXPECT_EQ(file->PartStates.count('3'), 0);
    }
    EXPECT_TRUE(rig.disconnect());
    rig.DecoderJobs.clear();
  }
}

} // namespace
