// The two server groups the server wizard writes, and the account names and
// passwords it takes from what was typed; the provider's values from the
// settings file.
#include "setup/ProviderServers.h"

#include "foundation/ServersFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ProviderServers, TwoGroupsOfOneServerForEveryChoice) {
  TProviderSettings provider;
  provider.ProviderHostNL = "nl";
  provider.ProviderHostNLTLS = "nl-tls";
  provider.ProviderHostUSA = "us";
  provider.ProviderHostUSATLS = "us-tls";
  struct Case {
    bool ssl, kabel;
    quint8 rate;
    const char *hostNL, *hostUSA, *port, *connections;
  };
  // SSL selects the TLS hosts and port 563, and SSL with Wiz_KabelD selects port 80. Data rates 0,
  // 1 and 2 give 4, 8 and 12 connections; the out-of-range 7 gets 12 as well.
  const Case cases[] = {
      {false, false, 0, "nl", "us", "119", "4"},
      {true, false, 1, "nl-tls", "us-tls", "563", "8"},
      {true, true, 2, "nl-tls", "us-tls", "80", "12"},
      {true, false, 7, "nl-tls", "us-tls", "563", "12"},
  };
  for (const Case &c : cases) {
    TWizardChoices choices;
    choices.Wiz_SSL = c.ssl;
    choices.Wiz_KabelD = c.kabel;
    choices.Wiz_DataRate = c.rate;
    const TMultiservers groups = ProviderServerGroups(provider, choices, "bob", "pw");
    // Both groups hold one server each and differ only in name and host. The order is fixed: NL
    // first, then USA.
    ASSERT_EQ(groups.size(), 2);
    const char *names[] = {"Holvane usenet server NL", "Holvane usenet server USA"};
    const char *hosts[] = {c.hostNL, c.hostUSA};
    for (int g = 0; g < 2; ++g) {
      ASSERT_EQ(groups[g].size(), 1);
      const Tserver &s = groups[g].first();
      EXPECT_TRUE(s.Enabled);
      EXPECT_EQ(s.Name, names[g]);
      EXPECT_EQ(s.Host, hosts[g]);
      EXPECT_EQ(s.Port, c.port);
      EXPECT_EQ(s.Connections, c.connections);
      EXPECT_TRUE(s.LoginRequired);
      EXPECT_EQ(s.UserName, "bob");
      EXPECT_EQ(s.Password, "pw");
      EXPECT_EQ(s.UseSSL, c.ssl);
      EXPECT_FALSE(s.SelectGroup);
      EXPECT_FALSE(s.UseArticle);
    }
  }
}

TEST(ProviderServers, WrittenListIsReadableByTheUserAlone) {
  QTemporaryDir dir;
  TProviderSettings provider;
  QString error;
  ASSERT_TRUE(saveServersTo(ProviderServerGroups(provider, {}, "bob", "pw"), dir.path(),
                            "servers.zdk", &error))
      << qPrintable(error);
  const QFileDevice::Permissions mode = QFile::permissions(dir.filePath("servers.zdk"));
  // Only the group and other bits are masked out and compared with an empty set; the owner's bits
  // are not checked.
  EXPECT_EQ(mode & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                    QFileDevice::WriteOther),
            QFileDevice::Permissions());
  TMultiservers back;
  // The password must survive the round trip when the file is read with the default key.
  ASSERT_TRUE(loadServersFrom(dir.filePath("servers.zdk"), back, DefaultServerPasswordKey));
  EXPECT_EQ(back.first().first().Password, "pw");
}

TEST(ProviderServers, TypedNamesLoseTheDomainAndLineBreaks) {
  TProviderSettings provider;
  provider.ProviderLoginDomain = "holvane.test";
  // The domain is matched without regard to case, but the name in front of it keeps its own:
  // "Bob", not "bob".
  EXPECT_EQ(ProviderUserName("Bob@HOLVANE.test", provider), "Bob");
  EXPECT_EQ(ProviderUserName("  bob@holvane.test\r\n", provider), "bob");
  // Only the provider's own domain is cut off; a foreign one stays part of the name.
  EXPECT_EQ(ProviderUserName("bob@other.test", provider), "bob@other.test");
  // loginName goes the other way and appends the domain. Without a configured domain, as below,
  // both directions leave the name unchanged.
  EXPECT_EQ(provider.loginName("Bob"), "Bob@holvane.test");
  provider.ProviderLoginDomain.clear();
  EXPECT_EQ(ProviderUserName("bob@holvane.test", provider), "bob@holvane.test");
  EXPECT_EQ(provider.loginName("bob"), "bob");
  // Line breaks are dropped wherever they stand, even in the middle. Blanks are kept, unlike in
  // user names, because they can belong to the password.
  EXPECT_EQ(ProviderPassword("se\ncr\r\net"), "secret");
  EXPECT_EQ(ProviderPassword(" with blanks "), " with blanks ");
}

TEST(ProviderServers, ProviderValuesComeFromTheSettingsFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("config.zdk");
  // The directory is new and empty, so this load has to come before the file is written.
  EXPECT_EQ(TProviderSettings::load(path), TProviderSettings{}) << "no file: the defaults";
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[Provider]\r\nProviderHostNL=127.0.0.1\r\nProviderPort=1119\r\n"
             "ProviderLoginDomain=holvane.test\r\n");
  // Closing flushes the buffered text, so the load below reads the whole file.
  file.close();
  const TProviderSettings loaded = TProviderSettings::load(path);
  EXPECT_EQ(loaded.ProviderHostNL, "127.0.0.1");
  // ProviderPort replaces the plain port alone; the two SSL ports keep 563 and 80.
  EXPECT_EQ(loaded.port(false, false), "1119");
  EXPECT_EQ(loaded.port(true, false), "563");
  EXPECT_EQ(loaded.port(true, true), "80");
  EXPECT_EQ(loaded.ProviderLoginDomain, "holvane.test");
  // A key missing from the file keeps its default. Comparing with a fresh object keeps the test
  // valid if that default changes.
  EXPECT_EQ(loaded.ProviderHostUSA, TProviderSettings{}.ProviderHostUSA);
}

} // namespace
