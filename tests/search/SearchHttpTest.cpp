/*
 * Drives a SearchHttp client against servers on loopback and checks both the raw requests that
 * arrive and the Result that comes back. The fixture's run() turns the asynchronous client into a
 * blocking call: it watches the finished signal, starts the request and hands back the Result the
 * signal carried. Routes are set before the request that needs them. Server and client live for
 * the whole test, so routes, cookies, limits and proxy settings carry over from one request to the
 * next. The TLS test stands apart, with an HTTPS server and a new client for each request.
 */
#include "search/SearchHttp.h"

#include "foundation/LangConsts.h"
#include "foundation/Options.h"
#include "support/ArchiveFixtures.h"
#include "support/LoopbackHttpServer.h"
#include "support/LoopbackHttpsServer.h"
#include "support/MicrosocksProcess.h"
#include "support/NewsServerProcess.h"
#include "support/TestWaits.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so the list of recorded requests starts empty and
// the exact counts below hold. The client is declared after the server and is therefore destroyed
// first, while the server still exists.
class SearchHttpTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(server.start()); }

  // The base address ends without a slash, so path has to begin with one.
  QUrl url(const QByteArray &path) const {
    return QUrl(QString::fromLatin1(server.baseUrl() + path));
  }

  // The spy is connected before start() runs, but wait() counts only signals that arrive after it
  // is called: a finished emitted inside start() would run into the timeout. A timeout is recorded
  // as a failure and gives a default Result, since the ASSERT macros cannot be used in a function
  // that returns a value.
  SearchHttp::Result run(const std::function<void()> &start, int timeoutMs = 10000) {
    QSignalSpy done(&http, &SearchHttp::finished);
    start();
    EXPECT_TRUE(done.wait(testWaitMs(timeoutMs)));
    return done.isEmpty() ? SearchHttp::Result() : done.first().first().value<SearchHttp::Result>();
  }

  LoopbackHttpServer server;
  SearchHttp http;
};

TEST_F(SearchHttpTest, GetSendsTheBrowserHeadersAndTheReferer) {
  server.setRoute("/index.php/?q=a", 200, "page");
  // The second address is the page the request claims to come from; it must show up as the Referer
  // header.
  const SearchHttp::Result r = run([&] { http.get(url("/index.php/?q=a"), url("/")); });
  EXPECT_TRUE(r.Ok);
  EXPECT_EQ(r.Body, "page");
  ASSERT_EQ(server.requests().size(), 1);
  const QByteArray head = server.requests().first();
  EXPECT_TRUE(head.startsWith("GET /index.php/?q=a HTTP/1.1\r\n")) << head.constData();
  EXPECT_TRUE(head.contains("User-Agent: Mozilla/5.0 (Windows; U; Windows NT 6.1; en-GB; "
                            "rv:1.9.2.8) Gecko/20100722 Firefox/3.6.8\r\n"));
  EXPECT_TRUE(
      head.contains("Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"));
  EXPECT_TRUE(head.contains("Accept-Language: en-us,en;q=0.5\r\n"));
  EXPECT_TRUE(head.contains("Referer: " + server.baseUrl() + "/\r\n"));
  // Lower-casing the whole request makes the check independent of how the header is capitalised.
  EXPECT_TRUE(head.toLower().contains("gzip, deflate\r\n")) << head.constData();
}

TEST_F(SearchHttpTest, PostSendsAFormBody) {
  server.setRoute("/fcgi/nzb.fcgi?server=", 200, "<nzb/>");
  const SearchHttp::Result r =
      run([&] { http.post(url("/fcgi/nzb.fcgi?server="), "action=nzb&1=on&2=on"); });
  EXPECT_TRUE(r.Ok);
  ASSERT_EQ(server.requests().size(), 1);
  const QByteArray request = server.requests().first();
  EXPECT_TRUE(request.startsWith("POST /fcgi/nzb.fcgi?server= HTTP/1.1"));
  EXPECT_TRUE(request.contains("Content-Type: application/x-www-form-urlencoded\r\n"));
  // The blank line ends the headers, so this pins the body to exactly the given string, with its &
  // and = signs left unescaped.
  EXPECT_TRUE(request.endsWith("\r\n\r\naction=nzb&1=on&2=on"));
}

TEST_F(SearchHttpTest, GzipAnswersAreInflatedAndCookiesKept) {
  server.setRoute("/z", 200, gzipFixture("inflated page"),
                  "Content-Encoding: gzip\r\nSet-Cookie: sid=abc; Path=/\r\n");
  EXPECT_EQ(run([&] { http.get(url("/z")); }).Body, "inflated page");
  server.setRoute("/next", 200, "x");
  // The Result is dropped because only the request matters here: the cookie came with the answer
  // to /z, and its Path=/ makes it valid for /next too.
  run([&] { http.get(url("/next")); });
  ASSERT_EQ(server.requestsFor("/next").size(), 1);
  EXPECT_TRUE(server.requestsFor("/next").first().contains("Cookie: sid=abc\r\n"));
}

TEST_F(SearchHttpTest, FiveRelocationsAreFollowedASixthIsNot) {
  // Each /rN points to /rN+1. Replacing /r5 with a page makes the chain from /r0 exactly five hops
  // long.
  for (int i = 0; i < 6; ++i) {
    server.setRoute("/r" + QByteArray::number(i), 302, {},
                    "Location: /r" + QByteArray::number(i + 1) + "\r\n");
  }
  server.setRoute("/r5", 200, "after five");
  server.setRoute("/r6", 200, "after six");
  const SearchHttp::Result five = run([&] { http.get(url("/r0")); });
  EXPECT_TRUE(five.Ok);
  EXPECT_EQ(five.Body, "after five");
  // With /r5 relocating again, the page at /r6 would need a sixth hop, so the same start address
  // now has to fail.
  server.setRoute("/r5", 302, {}, "Location: /r6\r\n");
  const SearchHttp::Result six = run([&] { http.get(url("/r0")); });
  EXPECT_FALSE(six.Ok);
  EXPECT_EQ(searchFailureText(six), LangText(LangConst::str_errorduringtransfer));
}

TEST_F(SearchHttpTest, FailureTexts) {
  server.setRoute("/missing", 404, "gone");
  server.setRoute("/broken", 500, "oops");
  const SearchHttp::Result notFound = run([&] { http.get(url("/missing")); });
  EXPECT_FALSE(notFound.Ok);
  // A 404 gives the same text as a request the user aborts, while a 500 and a refused connection
  // give the transfer error.
  EXPECT_EQ(searchFailureText(notFound), LangText(LangConst::str_aborted));
  const SearchHttp::Result broken = run([&] { http.get(url("/broken")); });
  EXPECT_FALSE(broken.Ok);
  EXPECT_TRUE(broken.Body.isEmpty());
  EXPECT_EQ(searchFailureText(broken), LangText(LangConst::str_errorduringtransfer));

  const SearchHttp::Result refused = run([&] { http.get(QUrl("http://127.0.0.1:1/")); });
  EXPECT_FALSE(refused.Ok);
  EXPECT_EQ(searchFailureText(refused), LangText(LangConst::str_errorduringtransfer));

  server.setSilent("/silent");
  const SearchHttp::Result aborted = run([&] {
    http.get(url("/silent"));
    // The timer fires inside the event loop that run() waits in, so the abort hits a request
    // already under way. Having the client as context object drops the timer if the client is
    // gone.
    QTimer::singleShot(50, &http, [this] { http.abort(); });
  });
  EXPECT_TRUE(aborted.Aborted);
  EXPECT_EQ(searchFailureText(aborted), LangText(LangConst::str_aborted));

  // Far shorter than the 10 seconds run() allows, so it is the client's own limit that ends the
  // request and emits finished.
  http.TimeoutMs = 300;
  const SearchHttp::Result stalled = run([&] { http.get(url("/silent")); });
  EXPECT_FALSE(stalled.Ok);

  // An address that is not a web address still has to report through finished, as a failure and
  // not with the contents of a local file.
  const SearchHttp::Result notWeb = run([&] { http.get(QUrl("file:///etc/passwd")); });
  EXPECT_FALSE(notWeb.Ok);
}

TEST_F(SearchHttpTest, AHugeAnswerIsCutOff) {
  // The answer is 200 times this limit. The part received before the cut must not be handed on as
  // a body.
  http.MaxBodyBytes = 1000;
  server.setRoute("/huge", 200, QByteArray(200000, 'x'));
  const SearchHttp::Result r = run([&] { http.get(url("/huge")); });
  EXPECT_FALSE(r.Ok);
  EXPECT_TRUE(r.Body.isEmpty());
}

TEST_F(SearchHttpTest, ProxiesOfTheSettings) {
  // Through SOCKS 5 (Debian's microsocks).
  if (MicrosocksProcess::available()) {
    MicrosocksProcess socks;
    ASSERT_TRUE(socks.start(QStringLiteral("u"), QStringLiteral("p")));
    TOptions settings;
    settings.HTTPProxy_enabled = true;
    // Level 3 selects SOCKS 5, and level 0 further down the HTTP proxy.
    settings.HTTPProxy_level = 3;
    settings.HTTPProxy_address = QStringLiteral("127.0.0.1");
    settings.HTTPProxy_port = QString::number(socks.port());
    settings.HTTPProxy_auth = true;
    settings.HTTPProxy_username = QStringLiteral("u");
    settings.HTTPProxy_password = QStringLiteral("p");
    http.applyProxySettings(settings);
    server.setRoute("/via-socks", 200, "socks");
    EXPECT_EQ(run([&] { http.get(url("/via-socks")); }).Body, "socks");
  }
  // Through an HTTP proxy: the loopback server plays the proxy and sees the
  // whole address in the request line.
  LoopbackHttpServer proxy;
  ASSERT_TRUE(proxy.start());
  // Names under .invalid never resolve, so this page can only come by way of the proxy.
  const QByteArray target = "http://search.example.invalid/index.php/?q=x";
  proxy.setRoute(target, 200, "proxied");
  // New settings without a login replace the SOCKS ones on the same client.
  TOptions settings;
  settings.HTTPProxy_enabled = true;
  settings.HTTPProxy_level = 0;
  settings.HTTPProxy_address = QStringLiteral("127.0.0.1");
  settings.HTTPProxy_port = QString::number(proxy.port());
  http.applyProxySettings(settings);
  EXPECT_EQ(run([&] { http.get(QUrl(QString::fromLatin1(target))); }).Body, "proxied");
  ASSERT_EQ(proxy.requests().size(), 1);
  EXPECT_TRUE(proxy.requests().first().startsWith("GET " + target + " HTTP/1.1"));
}

// SOCKS 4 and 4a through the project's own SOCKS 4 responder on loopback
// (with a user id it checks), for the settings' levels 1 and 2.
TEST_F(SearchHttpTest, Socks4And4aProxiesOfTheSettings) {
  NewsServerProcess socks;
  socks.enableSocks(QStringLiteral("zendrik"));
  ASSERT_TRUE(socks.start()) << qPrintable(socks.errorString());
  server.setRoute("/via-socks4", 200, "socks four");
  TOptions settings;
  settings.HTTPProxy_enabled = true;
  settings.HTTPProxy_address = QStringLiteral("127.0.0.1");
  settings.HTTPProxy_port = QString::number(socks.socksPort());
  settings.HTTPProxy_auth = true;
  settings.HTTPProxy_username = QStringLiteral("zendrik");
  // The user id decides the outcome: "someone" is turned away at both levels. The third row shows
  // that level 2 also takes a plain address.
  const struct {
    int level;
    const char *host; // 4a sends the name for the proxy to resolve
    const char *user;
    bool ok;
  } cases[] = {{1, "127.0.0.1", "zendrik", true},
               {2, "localhost", "zendrik", true},
               {2, "127.0.0.1", "zendrik", true},
               {1, "127.0.0.1", "someone", false},
               {2, "localhost", "someone", false}};
  for (const auto &c : cases) {
    settings.HTTPProxy_level = c.level;
    settings.HTTPProxy_username = QString::fromLatin1(c.user);
    http.applyProxySettings(settings);
    // Taken anew for each case, as the server keeps counting: a case that passes adds exactly one
    // request, a refused one adds none.
    const qsizetype before = server.requests().size();
    const QUrl target(QStringLiteral("http://%1:%2/via-socks4")
                          .arg(QString::fromLatin1(c.host))
                          .arg(server.port()));
    const SearchHttp::Result r = run([&] { http.get(target); });
    EXPECT_EQ(r.Ok, c.ok) << c.level << " " << c.host << " " << c.user << qPrintable(r.Error);
    EXPECT_EQ(server.requests().size(), before + (c.ok ? 1 : 0)); // never around the proxy
    if (c.ok) {
      EXPECT_EQ(r.Body, "socks four");
    }
  }
  // A proxy that does not answer: the request fails, nothing goes direct.
  settings.HTTPProxy_level = 1;
  settings.HTTPProxy_port = QStringLiteral("1");
  http.applyProxySettings(settings);
  // The three passing cases have left three requests here. A fallback to a direct connection would
  // reach the server and make it four.
  const qsizetype before = server.requests().size();
  EXPECT_FALSE(run([&] { http.get(url("/via-socks4")); }).Ok);
  EXPECT_EQ(server.requests().size(), before);
}

} // namespace

namespace {

// TLS peers are verified: the test CA is trusted only when SSL_CERT_FILE
// names it.
TEST(SearchHttpTls, PeersAreVerifiedAgainstTheTrustedCas) {
  LoopbackHttpsServer server;
  ASSERT_TRUE(server.start());
  server.answer("/index", 200, "secure page");
  const auto run = [](const QUrl &url) {
    SearchHttp http; // a client of its own: connections are not shared
    QSignalSpy done(&http, &SearchHttp::finished);
    http.get(url);
    EXPECT_TRUE(done.wait(testWaitMs(10000)));
    return done.isEmpty() ? SearchHttp::Result() : done.first().first().value<SearchHttp::Result>();
  };
  const QUrl url(server.baseUrl() + QStringLiteral("index"));
  // Set before the client exists and removed right after the request, so that neither the second
  // run nor later tests in this process see it.
  qputenv("SSL_CERT_FILE", server.caCertificatePath().toLocal8Bit());
  const SearchHttp::Result r = run(url);
  qunsetenv("SSL_CERT_FILE");
  EXPECT_TRUE(r.Ok) << qPrintable(r.Error);
  EXPECT_EQ(r.Body, "secure page");
  // Same server and same address as before; only the variable is gone, so the failure comes from
  // the check of the certificate.
  EXPECT_FALSE(run(url).Ok);
}

} // namespace
