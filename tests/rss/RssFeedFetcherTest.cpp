/*
 * Runs RssFeedFetcher against local servers, from the address line of a feed to the NZB jobs that
 * come out. Most tests set the server's routes, call makeFeed, start a timer or manual refresh and
 * pump until the fetcher is idle. A timer refresh lists the new items, judges them by the feed's
 * filters and fetches the NZBs of the accepted ones, while a manual one only lists. Results are
 * read from the feed's rows, the collected jobs and problems, the log and the requests the server
 * saw. Routes and filters must be set before the refresh starts, and retries depend on the
 * fixture's clock, which the test moves by hand.
 */
#include "RssFetchFixture.h"
#include "engine/nzb/NzbNames.h"
#include "foundation/FileNames.h"
#include "foundation/Options.h"
#include "rss/RssUrlLine.h"
#include "stats/TSessionStats.h"
#include "support/ArchiveFixtures.h"
#include "support/NewsServerProcess.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

TEST(RssUrlLines, CookieSuffixAndLoggedForm) {
  const QString line = QStringLiteral("http://h/rss?apikey=secret:COOKIE:name=value:name2=value2");
  EXPECT_EQ(UrlPart(line), QStringLiteral("http://h/rss?apikey=secret"));
  // The colons between the pairs become "; ", the form a Cookie header needs.
  EXPECT_EQ(CookiePart(line), QStringLiteral("name=value; name2=value2"));
  EXPECT_EQ(CookiePart(QStringLiteral("http://h/rss")), QString());
  EXPECT_EQ(urlForLog(UrlPart(line)), QStringLiteral("http://h/rss"));
  // User, password, query and fragment are dropped because each may hold a key; port and path
  // stay, so the log still tells which address was meant.
  EXPECT_EQ(urlForLog(QStringLiteral("https://user:pw@h:8080/a/b?k=1#f")),
            QStringLiteral("https://h:8080/a/b"));
}

// The cookie follows when the host is the same and the connection does not go from https to http.
// Going up from http to https is allowed.
TEST(RssUrlLines, CookieFollowsOnlyToTheSameHostAndNeverDownToPlainHttp) {
  struct TCase {
    const char *origin;
    const char *target;
    bool follows;
  };
  // Host and scheme are compared without regard to case: "H" equals "h", and "HTTP" still counts
  // as plain http. The two file addresses have equal, empty hosts and are refused all the same.
  const TCase cases[] = {
      {"http://h/rss", "http://h/nzb/1", true},      {"http://h/rss", "https://H/nzb/1", true},
      {"https://h/rss", "https://h/nzb/1", true},    {"https://h/rss", "http://h/nzb/1", false},
      {"https://h/rss", "HTTP://h/nzb/1", false},    {"http://h/rss", "http://other/nzb", false},
      {"https://h/rss", "https://other/nzb", false}, {"file:///rss", "file:///x", false},
  };
  for (const TCase &c : cases) {
    EXPECT_EQ(cookieMayFollow(QUrl(c.origin), QUrl(c.target)), c.follows)
        << c.origin << " -> " << c.target;
  }
}

TEST(RssReleaseName, FoundInABracketedTitle) {
  // The bracketed group and part counter around the name are left out of the result.
  EXPECT_EQ(RssFeedFetcher::releaseNameOf(
                QStringLiteral("[Group] Some.Show.S01E02.720p.HDTV.x264-GRP [1/10]")),
            QStringLiteral("Some.Show.S01E02.720p.HDTV.x264-GRP"));
  EXPECT_EQ(RssFeedFetcher::releaseNameOf(QStringLiteral("no release here")), QString());
  EXPECT_EQ(RssFeedFetcher::minutesOf(QStringLiteral("120 min")), 120);
}

class RssFetch : public ::testing::Test, public RssFetchFixture {};

// Follows one timer refresh from feed to jobs, then a second one that must add nothing, then a
// reload from the database. It also checks who receives the cookie and that the key in the
// addresses stays out of the log.
TEST_F(RssFetch, TimerRefreshFiltersNewItemsAndQueuesTheirNzbOnce) {
  LoopbackHttpServer other; // another host: must never see the feed's cookie
  ASSERT_TRUE(other.start(QHostAddress(QStringLiteral("127.0.0.2"))));
  const QString zipPath = nzbDir.filePath(QStringLiteral("fixture.zip"));
  // The member's path climbs two directories. Only its last part may name the file, which the
  // check of NzbPath against nzbDir below confirms.
  ASSERT_TRUE(writeZipFixture(zipPath, {{"../../Sausage inner.nzb", nzbText("inner")}}));
  QFile zip(zipPath);
  ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
  server.setRoute("/nzb/1.zip?key=secret", 200, zip.readAll());
  zip.close();
  // Removed before the refresh, so that the later search for *.zip finds only what the fetcher
  // itself left behind.
  QFile::remove(zipPath);
  other.setRoute("/plain.nzb", 200, nzbText("plain"));
  // "Big sausage" does not start with the filter's word and is denied. The last title differs from
  // the first only in case and counts as a repeat. "sausage roll" is accepted but has no link to
  // fetch.
  server.setRoute(
      "/feed?apikey=secret", 200,
      rssDocument({rssItem("Sausage Party 720p", url("/nzb/1.zip?key=secret").toUtf8()),
                   rssItem("Big sausage", url("/nzb/2.nzb").toUtf8()), rssItem("sausage roll", ""),
                   rssItem("Sausage King", other.baseUrl() + "/plain.nzb"),
                   rssItem("SAUSAGE PARTY 720P", url("/nzb/dupe.nzb").toUtf8())}));
  // The third field of the filter is the download directory, in which %NZBSUBJECT stands for the
  // item's title: the first item goes to "/dl/Sausage Party 720p".
  makeFeed({url("/feed?apikey=secret") + QStringLiteral(":COOKIE:sid=abc:x=1")},
           QStringLiteral("sausage* | A | /dl/%NZBSUBJECT\r\n;note\r\n"));
  // The counters are global and would otherwise still hold the counts of earlier tests.
  SessionStats = TSessionStats();
  takeLog();

  // Switching the timer on queues a refresh at once instead of waiting for the first interval to
  // pass.
  fetcher->setTimerDown(true);
  ASSERT_EQ(fetcher->workQueue().size(), 1);
  pumpUntilIdle();

  ASSERT_EQ(feed->rows().size(), 4); // the repeated title is listed once
  EXPECT_EQ(feed->rows()[0].Name, QStringLiteral("Sausage Party 720p")); // feed order on top
  EXPECT_EQ(feed->rows()[0].RowState, TRSSItemData::Accepted);
  EXPECT_EQ(feed->rows()[1].RowState, TRSSItemData::Denied);
  EXPECT_EQ(feed->rows()[2].RowState, TRSSItemData::Accepted);
  EXPECT_EQ(feed->rows()[0].Cookie, QStringLiteral("sid=abc; x=1"));
  // Three titles pass the filter, the one without a link included. "Big sausage" is the one
  // denied, and the repeated title is in neither count.
  EXPECT_EQ(SessionStats.RSSAllowed, 3);
  EXPECT_EQ(SessionStats.RSSDenied, 1);

  ASSERT_EQ(jobs.size(), 2); // the item without a link fetches nothing
  // An NZB from an archive is named after its member, while its directories come from the item's
  // title. The plain NZB further down takes its name from the title.
  EXPECT_EQ(jobs[0].Name, QStringLiteral("Sausage inner"));
  EXPECT_EQ(jobs[0].DownloadDir, QStringLiteral("/dl/Sausage Party 720p"));
  EXPECT_EQ(jobs[0].UnrarDir, QStringLiteral("/catunrar/Sausage Party 720p"));
  EXPECT_TRUE(jobs[0].Unpack);
  EXPECT_EQ(QFileInfo(jobs[0].NzbPath).absolutePath(), QDir(nzbDir.path()).absolutePath());
  EXPECT_TRUE(QFile::exists(jobs[0].NzbPath));
  EXPECT_EQ(QDir(nzbDir.path()).entryList({QStringLiteral("*.zip")}, QDir::Files).size(), 0);
  EXPECT_EQ(jobs[1].Name, QStringLiteral("Sausage King"));
  EXPECT_TRUE(QFile::exists(jobs[1].NzbPath));
  EXPECT_EQ(problems.size(), 1);
  EXPECT_TRUE(problems[0].contains(QStringLiteral("sausage roll")));

  ASSERT_EQ(server.requestsFor("/feed?apikey=secret").size(), 1);
  EXPECT_TRUE(server.requestsFor("/feed?apikey=secret")[0].contains("Cookie: sid=abc; x=1\r\n"));
  EXPECT_TRUE(server.requestsFor("/nzb/1.zip?key=secret")[0].contains("Cookie: sid=abc; x=1"));
  ASSERT_EQ(other.requests().size(), 1);
  // Header names may be written in any case, so the request is lowered before the search.
  EXPECT_FALSE(other.requests()[0].toLower().contains("cookie"));
  EXPECT_TRUE(other.requests()[0].contains("User-Agent: Zendrik Holvane Usenet "));
  for (const QString &line : takeLog()) {
    EXPECT_FALSE(line.contains(QStringLiteral("secret"))) << line.toStdString();
  }

  // The next refresh finds only known items.
  for (int minute = 0; minute < fetcher->intervalMinutes(); ++minute) {
    fetcher->AutoRefreshTick();
  }
  pumpUntilIdle();
  EXPECT_EQ(server.requestsFor("/feed?apikey=secret").size(), 2);
  EXPECT_EQ(feed->rows().size(), 4);
  EXPECT_EQ(jobs.size(), 2);
  EXPECT_EQ(SessionStats.RSSAllowed, 3);

  // Rows survive a restart and still count as known.
  ASSERT_TRUE(feed->SaveFeedState());
  RssFeed restarted(db.path(), feedId);
  restarted.LoadFeedState();
  EXPECT_EQ(restarted.rows().size(), 4);
  // Titles are compared without regard to case after the reload too.
  EXPECT_TRUE(restarted.isKnown(QStringLiteral("sausage party 720p")));
}

// A server error keeps the fetch in the queue for another try until the limit is reached.
TEST_F(RssFetch, AFailingNzbIsTriedFiveTimesAMinuteApart) {
  server.setRoute("/feed", 200,
                  rssDocument({rssItem("show 1", url("/gone.nzb?k=secret").toUtf8())}));
  server.setRoute("/gone.nzb?k=secret", 500, "down");
  makeFeed({url("/feed")}, QStringLiteral("show* | a"));
  fetcher->setTimerDown(true);
  pumpUntilIdle();
  // Drops the log of the first try, which is why four answers with code 500 are counted below and
  // not five.
  takeLog();
  // The first try is already done, so the loop covers the other four. Each pass looks 59 seconds
  // after the last failure, when the request count must not have moved, and then adds the one
  // second that makes the retry due.
  for (int tries = 1; tries < RssFeedFetcher::MaxFetchTries; ++tries) {
    ASSERT_EQ(fetcher->workQueue().size(), 1);
    EXPECT_EQ(fetcher->workQueue()[0].RetryCount, tries);
    clock.advance(59 * 1000);
    pumpUntilIdle();
    EXPECT_EQ(server.requestsFor("/gone.nzb?k=secret").size(), tries) << "not due yet";
    clock.advance(1000);
    pumpUntilIdle();
  }
  EXPECT_TRUE(fetcher->workQueue().isEmpty());
  EXPECT_EQ(server.requestsFor("/gone.nzb?k=secret").size(), 5);
  EXPECT_TRUE(jobs.isEmpty());
  const QStringList log = takeLog();
  EXPECT_TRUE(log.filter(QStringLiteral("Error while fetching show 1 (5/5)")).size() == 1);
  EXPECT_TRUE(log.filter(QStringLiteral("Removing item from download list")).size() == 1);
  EXPECT_TRUE(log.filter(QStringLiteral("Response code: 500")).size() == 4);
  for (const QString &line : log) {
    EXPECT_FALSE(line.contains(QStringLiteral("secret"))) << line.toStdString();
  }
}

// A refresh by hand while an NZB fetch is running must neither displace that fetch nor overtake it
// in the queue.
TEST_F(RssFetch, AManualRefreshListsAllAndQueuesBehindTheFetchInFlight) {
  server.setRoute("/feed", 200,
                  rssDocument({rssItem("a", url("/a.nzb").toUtf8()), rssItem("b", "")}));
  server.setSilent("/slow.nzb");
  makeFeed({url("/feed")}, QStringLiteral("* | a"));
  TRSSRecord byHand;
  byHand.Url = url("/slow.nzb");
  byHand.Name = QStringLiteral("slow");
  // Due now, so that the next PumpTick starts it.
  byHand.DueTime = clock.now();
  fetcher->queueFetch(byHand);
  fetcher->PumpTick();
  ASSERT_TRUE(fetcher->busy());
  ASSERT_TRUE(fetcher->ManualRefresh());
  ASSERT_EQ(fetcher->workQueue().size(), 2);
  EXPECT_EQ(fetcher->workQueue()[0].Kind, TRSSRecord::NzbFetch);
  EXPECT_EQ(fetcher->workQueue()[1].Kind, TRSSRecord::ManualRefresh);
  fetcher->Abort(); // the fetch counts as one failed try
  spinUntil([&] { return !fetcher->busy(); }, 2000);
  ASSERT_FALSE(fetcher->busy());
  ASSERT_EQ(fetcher->workQueue()[0].RetryCount, 1);
  pumpUntilIdle();
  ASSERT_EQ(feed->rows().size(), 2);
  // The filter "* | a" would accept both items on a timer refresh. Here they stay Plain, and
  // therefore no NZB is fetched.
  EXPECT_EQ(feed->rows()[0].Name, QStringLiteral("a")); // manual rows are appended, unjudged
  EXPECT_EQ(feed->rows()[0].RowState, TRSSItemData::Plain);
  EXPECT_TRUE(jobs.isEmpty());
}

// Abort during a manual refresh: whatever the feed still sends is not listed,
// and Refresh is offered again at once.
TEST_F(RssFetch, AnAnswerAfterAbortIsNotListed) {
  server.setRoute("/feed", 200, rssDocument({rssItem("late", url("/late.nzb").toUtf8())}));
  // The server takes the request but keeps the answer back until release(), which lets the abort
  // fall between the two.
  server.hold("/feed");
  makeFeed({url("/feed")}, QStringLiteral("* | a"));
  ASSERT_TRUE(fetcher->ManualRefresh());
  fetcher->PumpTick();
  // The request has to be at the server before the abort; otherwise there would be no late answer
  // to test.
  ASSERT_TRUE(spinUntil([&] { return server.requests().size() == 1; }, 5000));
  fetcher->Abort();
  EXPECT_TRUE(fetcher->refreshEnabled());
  EXPECT_FALSE(fetcher->abortEnabled());
  server.release();
  // Gives the released answer time to arrive, so that a wrongly listed item would show up in the
  // checks below.
  spinFor(300);
  pumpUntilIdle();
  EXPECT_FALSE(fetcher->busy());
  EXPECT_TRUE(feed->rows().isEmpty());
  EXPECT_EQ(server.requestsFor("/late.nzb").size(), 0);
}

// The feeds of the index site describe their items as HTML lists: those
// descriptions are read as lines, without the leading "ID:" and "Name:"
// lines; other feeds' descriptions stay plain text.
TEST_F(RssFetch, TheIndexSitesListDescriptionsAreReadAsLines) {
  const QByteArray list = "<ul><li>ID: 4711</li><li>Name: Show.S01E01</li><li>Size: 1.2 GB</li>"
                          "<li>Files: 38</li></ul>";
  // The site's name is only part of the path here, the host being the local server, and that is
  // enough for the address to be treated as the index site's.
  server.setRoute("/nzbindex.com/rss", 200,
                  rssDocument({rssItem("listed", url("/a.nzb").toUtf8(), list)}));
  server.setRoute("/other/rss", 200, rssDocument({rssItem("other", url("/b.nzb").toUtf8(), list)}));
  makeFeed({url("/nzbindex.com/rss"), url("/other/rss")}, QString());
  ASSERT_TRUE(fetcher->ManualRefresh());
  pumpUntilIdle();
  ASSERT_EQ(feed->rows().size(), 2);
  // Each kept list entry is followed by " - ", the last one too, which explains the end of the
  // text.
  EXPECT_EQ(feed->rows()[0].Description, QStringLiteral("Size: 1.2 GB - Files: 38 - "));
  EXPECT_TRUE(feed->rows()[1].Description.startsWith(QStringLiteral("ID: 4711")))
      << qPrintable(feed->rows()[1].Description);
}

// One case of bad input with the outcome expected from it. An empty message means that no problem
// may be reported.
struct BadInput {
  const char *what;
  QByteArray feed;
  QByteArray nzb;
  int rows; // rows listed
  int jobs; // NZBs queued
  const char *message;
};

class RssBadInput : public RssFetch, public ::testing::WithParamInterface<BadInput> {};

TEST_P(RssBadInput, GetsAClearMessageAndALogEntry) {
  const BadInput &c = GetParam();
  // The cases are built before a server runs, so they cannot know its port. "$NZB" marks where the
  // link belongs and is filled in here.
  QByteArray feedBody = c.feed;
  feedBody.replace("$NZB", url("/x.nzb").toUtf8());
  server.setRoute("/feed", 200, feedBody);
  server.setRoute("/x.nzb", 200, c.nzb);
  makeFeed({url("/feed")}, QStringLiteral("* | a"));
  takeLog();
  fetcher->setTimerDown(true);
  pumpUntilIdle();
  EXPECT_EQ(feed->rows().size(), c.rows) << c.what;
  EXPECT_EQ(jobs.size(), c.jobs) << c.what;
  const QString message = QString::fromUtf8(c.message);
  if (message.isEmpty()) {
    EXPECT_TRUE(problems.isEmpty()) << c.what;
  } else {
    ASSERT_EQ(problems.size(), 1) << c.what;
    EXPECT_TRUE(problems[0].contains(message)) << problems[0].toStdString();
    // The same text must be in the log exactly once; the log was emptied before the refresh.
    EXPECT_EQ(takeLog().filter(message).size(), 1) << c.what;
  }
  // An answer that is not an NZB is given up at once, unlike a server error, which stays queued
  // for a retry.
  EXPECT_TRUE(fetcher->workQueue().isEmpty());
}

// In the first case the wrong closing tag comes after a complete item, which is still listed and
// fetched while the fault is reported. The last case passes the length 7 for its zero byte and the
// six characters of "<item>", because a plain literal would end at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    FromOutside, RssBadInput,
    ::testing::Values(BadInput{"broken XML keeps the items before the fault",
                               rssDocument({rssItem("one", "$NZB")})
                                   .replace("</channel>", "<item><title>two</oops></channel>"),
                               nzbText("one"), 1, 1, "Cannot read the feed"},
                      BadInput{"an HTML page instead of a feed",
                               "<html><body><p>Login<br></body></html>", "", 0, 0,
                               "Cannot read the feed"},
                      BadInput{"a huge item is bounded",
                               rssDocument({rssItem(QByteArray(3 * 1024 * 1024, 'x'), "$NZB")}),
                               nzbText("x"), 1, 1, ""},
                      BadInput{"a non-NZB answer is not queued",
                               rssDocument({rssItem("page", "$NZB")}), "<html>limit reached</html>",
                               1, 0, "no NZB file"},
                      BadInput{"a zero byte ends the answer",
                               rssDocument({rssItem("kept", "$NZB")})
                                   .replace("</channel>", QByteArray("\0<item>", 7) + "</channel>"),
                               nzbText("kept"), 1, 1, "Cannot read the feed"}));

TEST_F(RssFetch, ASilentServerEndsInTimeAsAFailedRefresh) {
  server.setSilent("/feed");
  makeFeed({url("/feed")}, QString());
  // Shortens the wait for the server to 0.3 seconds of real time, well within the 5 seconds given
  // to the pump below.
  fetcher->http().TimeoutMs = 300;
  fetcher->setTimerDown(true);
  pumpUntilIdle(5000);
  EXPECT_FALSE(fetcher->busy());
  // A failed refresh is not queued again, unlike a failed NZB fetch.
  EXPECT_TRUE(fetcher->workQueue().isEmpty());
  ASSERT_EQ(problems.size(), 1);
  EXPECT_TRUE(problems[0].startsWith(QStringLiteral("Refresh failed")));
}

// A title of 300 characters is too long for a file name, so the file gets a shorter one while the
// job keeps the longer.
TEST_F(RssFetch, ALongNameIsShortenedForThePathAndKeptForTheCollection) {
  const QByteArray title(300, 'n');
  server.setRoute("/feed", 200, rssDocument({rssItem(title, url("/x.nzb").toUtf8())}));
  server.setRoute("/x.nzb", 200, nzbText("x"));
  makeFeed({url("/feed")}, QStringLiteral("* | a"));
  fetcher->setTimerDown(true);
  pumpUntilIdle();
  ASSERT_EQ(jobs.size(), 1);
  EXPECT_EQ(jobs[0].Name, SafeFileName(QString::fromLatin1(title)));
  // The 250 characters are those of the whole path, directory and extension included, so a longer
  // directory leaves less room for the name.
  EXPECT_EQ(jobs[0].NzbPath.size(), 250);
  EXPECT_GT(jobs[0].Name.size(), NzbBaseName(jobs[0].NzbPath).size());
  EXPECT_TRUE(QFile::exists(jobs[0].NzbPath));
}

// With several NZBs in one archive, each becomes a job under its own name in the category's
// directory. The filter's "/filter/dl" is not used then, while the single NZB of the earlier
// archive did go to its filter's directory. Members that are not NZBs are not left in the NZB
// directory.
TEST_F(RssFetch, AZipOfTwoNzbsQueuesEachInItsCategory) {
  const QString zipPath = nzbDir.filePath(QStringLiteral("two.zip"));
  ASSERT_TRUE(writeZipFixture(
      zipPath,
      {{"first.nzb", nzbText("1")}, {"sub/second.nzb", nzbText("2")}, {"readme.txt", "no"}}));
  QFile zip(zipPath);
  ASSERT_TRUE(zip.open(QIODevice::ReadOnly));
  server.setRoute("/two.zip", 200, zip.readAll());
  zip.remove();
  server.setRoute("/feed", 200, rssDocument({rssItem("pair", url("/two.zip").toUtf8())}));
  makeFeed({url("/feed")}, QStringLiteral("* | a | /filter/dl"));
  fetcher->setTimerDown(true);
  pumpUntilIdle();
  ASSERT_EQ(jobs.size(), 2);
  EXPECT_EQ(jobs[0].Name, QStringLiteral("first"));
  EXPECT_EQ(jobs[0].DownloadDir, QStringLiteral("/cat/first"));
  EXPECT_EQ(jobs[1].Name, QStringLiteral("second"));
  EXPECT_EQ(jobs[1].DownloadDir, QStringLiteral("/cat/second"));
  EXPECT_FALSE(QFile::exists(nzbDir.filePath(QStringLiteral("readme.txt"))));
}

} // namespace

namespace {

// Requests must take the configured proxy, and when that proxy cannot be reached the refresh fails
// instead of connecting directly.
TEST_F(RssFetch, RequestsGoThroughTheProxyOfTheSettingsOrNotAtAll) {
  const QByteArray feedUrl = "http://127.0.0.3:9/feed";
  // A client asks an HTTP proxy for the full address, so the route is set under the whole URL and
  // the test server plays the proxy.
  server.setRoute(feedUrl, 200, rssDocument({rssItem("via proxy", "")}));
  makeFeed({QString::fromLatin1(feedUrl)}, QString());
  TOptions options;
  options.HTTPProxy_enabled = true;
  options.HTTPProxy_level = 0;
  options.HTTPProxy_address = QStringLiteral("127.0.0.1");
  options.HTTPProxy_port = QString::number(server.port());
  fetcher->ApplyProxy(options);
  fetcher->setTimerDown(true);
  pumpUntilIdle();
  EXPECT_EQ(server.requestsFor(feedUrl).size(), 1);
  ASSERT_EQ(feed->rows().size(), 1);

  // SOCKS 4 and 4a (the project's own SOCKS 4 responder, which checks the
  // user id): the feed comes through; a proxy that is not there fails the
  // refresh, and nothing is ever sent around it.
  NewsServerProcess socks;
  socks.enableSocks(QStringLiteral("zendrik"));
  ASSERT_TRUE(socks.start()) << qPrintable(socks.errorString());
  const QByteArray path = "/socks-feed";
  const struct {
    int level;
    const char *host; // 4a sends the name for the proxy to resolve
    quint16 port;
    // The third case points at port 1, where no proxy is expected to answer.
    bool ok;
  } cases[] = {{1, "127.0.0.1", socks.socksPort(), true},
               {2, "localhost", socks.socksPort(), true},
               {1, "127.0.0.1", 1, false}};
  options.HTTPProxy_address = QStringLiteral("127.0.0.1");
  options.HTTPProxy_auth = true;
  options.HTTPProxy_username = QStringLiteral("zendrik");
  int n = 0;
  for (const auto &c : cases) {
    // A new title for each case, so that isKnown can be true only through this pass and not
    // through an earlier one.
    const QString title = QStringLiteral("socks item %1").arg(++n);
    server.setRoute(path, 200, rssDocument({rssItem(title.toUtf8(), "")}));
    options.HTTPProxy_level = c.level;
    options.HTTPProxy_port = QString::number(c.port);
    fetcher->ApplyProxy(options);
    feed->Urls = {
        QStringLiteral("http://%1:%2").arg(QString::fromLatin1(c.host)).arg(server.port()) +
        QString::fromLatin1(path)};
    const qsizetype before = server.requests().size();
    problems.clear();
    // The timer is still down from the pass before; it has to go up first for a new refresh to
    // start.
    fetcher->setTimerDown(false);
    fetcher->setTimerDown(true);
    pumpUntilIdle();
    // The server is the feed's own host here, so an unchanged count in the failing case shows that
    // nothing went around the proxy.
    EXPECT_EQ(server.requests().size(), before + (c.ok ? 1 : 0)) << c.level << " " << c.host;
    EXPECT_EQ(feed->isKnown(title), c.ok) << c.level << " " << c.host;
    EXPECT_EQ(problems.isEmpty(), c.ok) << c.level << " " << c.host;
  }
}
} // namespace
