// The portal's page addresses, and which pages count as the portal's own
// (where the account may be filled in).
#include "shell/PortalPages.h"

#include <gtest/gtest.h>

TEST(PortalPages, PagesLieUnderThePortalAddress) {
  const QString portal = QStringLiteral("https://portal.example.org/");
  EXPECT_EQ(PortalPages::page(portal, PortalPages::UserZone).toString(),
            "https://portal.example.org/user/");
  // The address may lack its closing slash: page() puts one in before the page's own part.
  EXPECT_EQ(PortalPages::page("https://127.0.0.1:8443", PortalPages::News).toString(),
            "https://127.0.0.1:8443/usenet-news");
  // The query is dropped while the base path stays, and Start adds nothing to it.
  EXPECT_EQ(
      PortalPages::page("https://portal.example.org/base/?x=1", PortalPages::Start).toString(),
      "https://portal.example.org/base/");
  // In turn: no text, no scheme, the wrong scheme and no host. Each gives an empty QUrl, which a
  // caller can test for.
  for (const char *unusable : {"", "portal.example.org", "ftp://portal.example.org/", "https://"}) {
    EXPECT_TRUE(PortalPages::page(QString::fromLatin1(unusable), PortalPages::Start).isEmpty())
        << unusable;
  }
}

TEST(PortalPages, OnlyThePortalsOwnHttpsPagesAreItsOwn) {
  const QString portal = QStringLiteral("https://portal.example.org/");
  // Scheme, host and port have to match together: letter case in the host is ignored and port 443
  // equals no port, but a host that merely begins with the portal's name is another host.
  struct Case {
    const char *page;
    bool own;
  } cases[] = {
      {"https://portal.example.org/user/", true},
      {"https://PORTAL.example.org/user/login?x=1", true},
      {"https://portal.example.org:443/", true},
      {"http://portal.example.org/user/", false},
      {"https://portal.example.org:8443/user/", false},
      {"https://evil.example.net/user/", false},
      {"https://portal.example.org.evil.example.net/user/", false},
      {"about:blank", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(PortalPages::isOwnPage(QUrl(QString::fromLatin1(c.page)), portal), c.own) << c.page;
  }
  EXPECT_FALSE(
      PortalPages::isOwnPage(QUrl("http://portal.example.org/user/"), "http://portal.example.org/"))
      << "a portal set to plain http has no page of its own";
}
