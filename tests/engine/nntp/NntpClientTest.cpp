/*
 * Runs the news client over loopback against the test news server and, where a peer has to
 * misbehave in an exact way, against small scripted servers in the same thread. Requests are
 * asynchronous: Client::run() starts one and turns the event loop until OnRequestDone has stored
 * its end, so the handlers run on the test's own thread. Postings, accounts and faults are given
 * to a server before start(), and TLS and proxy settings to a client before connect(). The bodies
 * to expect are generated from the same posting that the server serves, so the comparisons are
 * byte for byte.
 */
#include "engine/nntp/TNntpCli.h"
#include "support/GeneratedPosting.h"
#include "support/NewsServerProcess.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <optional>
#include <sys/socket.h>

namespace {

// A client on the test's thread with its last request end.
struct Client {
  // The TLS-capable client serves the plain tests too; encryption starts only where a test calls
  // setSslEnable(true).
  TSslNntpCli cli;
  // Empty while a request runs; then the request that ended and its error code, 0 for success.
  std::optional<std::pair<TNntpRequest, int>> done;
  QList<QByteArray> lines;

  // The handlers capture this, so a Client has to stay where it was built and must not be copied
  // or moved. The line handler copies its argument, because a QByteArrayView does not own the
  // bytes it shows.
  explicit Client(quint16 port, const QString &host = QStringLiteral("127.0.0.1")) {
    cli.Host = host;
    cli.Port = QString::number(port);
    cli.OnRequestDone = [this](TNntpRequest rq, int err) { done = std::make_pair(rq, err); };
    cli.OnMessageLine = [this](QByteArrayView l) { lines.append(l.toByteArray()); };
  }
  // Starts a request and waits for its end; the error code.
  int run(const std::function<void()> &request) {
    // Cleared before the request and not after it, so that an end reported while request() is
    // still running is not lost. If no end comes, -1 is returned, which is neither success nor a
    // server code.
    done.reset();
    request();
    EXPECT_TRUE(spinUntil([this] { return done.has_value(); })) << "no end reported";
    return done ? done->second : -1;
  }
  int connect() {
    return run([this] { cli.Connect(); });
  }
};

// 300,000 bytes in parts of 100,000: three parts, numbered from 1. Server and expected bodies both
// use this one description.
testsupport::GeneratedPosting posting() {
  return {42, 300000, 100000, "file.bin"};
}

// Builds the part as an article and keeps only its body, yEnc lines included, since the client
// hands bodies over undecoded. The CRC of the whole file is passed in because it goes into the
// article. The view points into the local article, so its bytes are copied before returning.
QByteArray expectedBody(const testsupport::GeneratedPosting &p, uint part) {
  testsupport::GeneratedPart gp{p, part};
  const auto article = testsupport::buildGeneratedArticle(
      gp, testsupport::generatedCrc32(p.seed, 0, p.fileSize), "alt.binaries.zendrik.test", false);
  const std::string_view b = article.body();
  return QByteArray(b.data(), qsizetype(b.size()));
}

// A news server whose spool holds one article, Id@test, of Body.
struct SpoolServer {
  // Declared before the server and therefore destroyed after it: the directory still exists while
  // the server is taken down.
  QTemporaryDir spool;
  NewsServerProcess server;
  // Body is written as given, so a test decides itself about dots and line ends. The result is
  // false if the file cannot be written or the server does not start.
  bool start(const QByteArray &Id, const QByteArray &Body) {
    QFile f(spool.filePath("a1"));
    if (!f.open(QIODevice::WriteOnly))
      return false;
    f.write("From: a@b\r\nNewsgroups: alt.test\r\nSubject: " + Id + "\r\nMessage-ID: <" + Id +
            "@test>\r\n\r\n" + Body);
    // Closing writes out what QFile still buffers, so the server finds the whole article when it
    // starts.
    f.close();
    server.addSpool(spool.path());
    return server.start();
  }
};

QString msgId(uint part) {
  return QString::fromStdString(posting().messageId(part));
}

} // namespace

TEST(NntpClient, FetchesBodyArticleAndHead) {
  NewsServerProcess server;
  server.addPosting(posting());
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  Client c(server.port());
  ASSERT_EQ(c.connect(), 0);
  EXPECT_EQ(c.cli.State(), TNntpState::nntpReady);
  EXPECT_TRUE(c.cli.PostingPermited());

  QByteArray body;
  // The count starts at 0 just before the request. It must come out above the size of the body,
  // because the status line and the closing "." line are received too but not stored.
  c.cli.setRcvdCount(0);
  ASSERT_EQ(c.run([&] { c.cli.BodyByID(msgId(2), &body); }), 0);
  EXPECT_EQ(body, expectedBody(posting(), 2));
  EXPECT_EQ(c.cli.StatusCode(), 222);
  EXPECT_TRUE(c.cli.LastResponse().startsWith(QLatin1String("222")));
  EXPECT_GT(c.cli.RcvdCount(), body.size());

  QByteArray article;
  ASSERT_EQ(c.run([&] { c.cli.ArticleByID(msgId(1), &article); }), 0);
  EXPECT_TRUE(article.contains("Message-ID: <" + msgId(1).toLatin1() + ">"));
  // The article is its header followed by the same body that BODY gives for this part.
  EXPECT_TRUE(article.endsWith(expectedBody(posting(), 1)));

  QByteArray head;
  ASSERT_EQ(c.run([&] { c.cli.HeadByID(msgId(1), &head); }), 0);
  // The last two bytes of the head are left out of the comparison; all before them must be the
  // beginning of the article.
  EXPECT_TRUE(head.startsWith(article.left(head.size() - 2)));

  EXPECT_EQ(c.run([&] { c.cli.Quit(); }), 0);
}

TEST(NntpClient, ReceiveBufferStaysSmallAndGoesWhenIdle) {
  // A body of 8 MB passes through a receive buffer of a small fixed size, so
  // 20 busy connections hold little besides the bodies themselves; over TLS
  // the socket's own buffer is capped too and must not stall the transfer.
  const testsupport::GeneratedPosting big{43, 8'000'000, 8'000'000, "big.bin"};
  NewsServerProcess server;
  server.addPosting(big);
  server.enableTls();
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  for (const bool tls : {false, true}) {
    SCOPED_TRACE(tls ? "TLS" : "plain");
    Client c(tls ? server.tlsPort() : server.port(), QStringLiteral("localhost"));
    c.cli.setSslEnable(tls);
    c.cli.setCaFile(server.caCertificatePath());
    ASSERT_EQ(c.connect(), 0);
    // Without this the Client would also collect every line of the 8 MB in its list.
    c.cli.OnMessageLine = nullptr;
    // The second round shows that a client whose buffer was released gets a new one and receives
    // the whole body again.
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      QByteArray body;
      ASSERT_EQ(c.run([&] { c.cli.BodyByID(QString::fromStdString(big.messageId(1)), &body); }), 0);
      EXPECT_EQ(body, expectedBody(big, 1));
      EXPECT_GT(c.cli.ReceiveBufferBytes(), 0);
      // 1,048,576 bytes at most, while a body of more than 8,000,000 has just passed through.
      EXPECT_LE(c.cli.ReceiveBufferBytes(), 1 << 20);
      c.cli.ReleaseIdleBuffers();
      EXPECT_EQ(c.cli.ReceiveBufferBytes(), 0);
    }
  }
}

TEST(NntpClient, DotUnstuffingKeepsEveryLine) {
  // The server adds a dot to each line that starts with one and the client has to take exactly one
  // away. The lone "." lines are part of the text: taken for the end, they would cut the body
  // after nothing or after six of its eight lines.
  const QByteArray bodyLines = ".\r\n..\r\n.x\r\n..y\r\nplain\r\n\r\n.\r\nend\r\n";
  SpoolServer s;
  ASSERT_TRUE(s.start("dots", bodyLines)) << qPrintable(s.server.errorString());
  Client c(s.server.port());
  ASSERT_EQ(c.connect(), 0);
  QByteArray body;
  ASSERT_EQ(c.run([&] { c.cli.BodyByID("dots@test", &body); }), 0);
  EXPECT_EQ(body, bodyLines);
  ASSERT_EQ(c.lines.size(), 8);
  EXPECT_EQ(c.lines[0], ".");
  EXPECT_EQ(c.lines[1], "..");
  EXPECT_EQ(c.lines[2], ".x");
}

// A body of lines of every length from 0 to 70 with stuffed dot lines and
// bare LFs among them, large enough to span several socket reads: passed in
// runs (after the first EachLineFirst lines, as the download worker asks)
// it comes out byte for byte as line by line, and the runs and the lines
// between them count the same bytes as the lines alone.
TEST(NntpClient, PlainLinesInRunsGiveTheSameBodyAndCount) {
  QByteArray bodyLines;
  for (int i = 0; bodyLines.size() < 1'500'000; ++i) {
    // 71 is a prime, so the steps of 37 go through every length from 0 to 70 before one repeats:
    // 0, 37, 3, 40 and so on.
    const int len = (i * 37) % 71;
    QByteArray line(len, char('A' + i % 26));
    if (i % 53 == 7 && len > 0)
      line[0] = '.'; // stuffed by the server, unstuffed by the client
    // Every 97th line ends with a bare LF, which the client has to store as CR LF.
    bodyLines += line + (i % 97 == 11 ? "\n" : "\r\n");
  }
  SpoolServer s;
  ASSERT_TRUE(s.start("runs", bodyLines)) << qPrintable(s.server.errorString());
  Client c(s.server.port());
  ASSERT_EQ(c.connect(), 0);
  qint64 lineBytes = 0;
  // The view comes without its line end, so two bytes are added. That holds for the bare LF lines
  // too, because they count as the CR LF they are stored with.
  c.cli.OnMessageLine = [&](QByteArrayView l) { lineBytes += l.size() + 2; };
  QByteArray byLine;
  ASSERT_EQ(c.run([&] { c.cli.BodyByID("runs@test", &byLine); }), 0);
  QByteArray expected = bodyLines;
  // Two steps, so that no CR is doubled: all line ends become LF first and then CR LF. Replacing
  // LF directly would turn "\r\n" into "\r\r\n".
  expected.replace("\r\n", "\n").replace("\n", "\r\n");
  EXPECT_EQ(byLine, expected);
  EXPECT_EQ(lineBytes, expected.size());

  for (const int first : {0, 1, 31}) {
    SCOPED_TRACE(first);
    qint64 counted = 0, runs = 0, lines = 0;
    // In this mode the bytes arrive by two handlers: single lines without their end, hence the 2,
    // and runs with all their line ends, hence the plain size. Together they must give the count
    // of the first pass.
    c.cli.OnMessageLine = [&](QByteArrayView l) {
      counted += l.size() + 2;
      ++lines;
    };
    c.cli.OnMessageRun = [&](QByteArrayView run) {
      EXPECT_TRUE(run.endsWith("\r\n"));
      counted += run.size();
      ++runs;
    };
    // The number of lines at the start of a body that are still handed over one by one. 0 allows
    // runs from the beginning; 1 and 31 are tried as well.
    c.cli.EachLineFirst = first;
    QByteArray inRuns;
    ASSERT_EQ(c.run([&] { c.cli.BodyByID("runs@test", &inRuns); }), 0);
    EXPECT_EQ(inRuns, byLine);
    EXPECT_EQ(counted, lineBytes);
    EXPECT_GT(runs, 0);
    EXPECT_GE(lines, first); // the first lines, the dot lines and the bare LFs
  }
}

TEST(NntpClient, ServerRefusals) {
  NewsServerProcess server;
  server.addPosting(posting());
  server.addFault("missing id=" + msgId(1) + " code=430");
  server.addFault("missing id=" + msgId(2) + " code=423");
  server.addFault("nogroup group=alt.none");
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  Client c(server.port());
  ASSERT_EQ(c.connect(), 0);

  QByteArray body;
  // A refusal is reported with the server's own code as the error. It leaves the output empty and
  // the connection ready, so the next requests run on the same client.
  EXPECT_EQ(c.run([&] { c.cli.BodyByID(msgId(1), &body); }), 430);
  EXPECT_TRUE(body.isEmpty());
  EXPECT_TRUE(c.cli.LastResponse().startsWith(QLatin1String("430")));
  EXPECT_EQ(c.run([&] { c.cli.BodyByID(msgId(2), &body); }), 423);
  EXPECT_EQ(c.cli.State(), TNntpState::nntpReady);

  EXPECT_EQ(c.run([&] { c.cli.Group("alt.none"); }), 411);
  // The blanks around the name are removed before it is sent, and GroupName() gives the trimmed
  // form. The posting's three parts make the group run from 1 to 3.
  EXPECT_EQ(c.run([&] { c.cli.Group("  alt.binaries.zendrik.test "); }), 0);
  EXPECT_EQ(c.cli.GroupName(), QStringLiteral("alt.binaries.zendrik.test"));
  EXPECT_EQ(c.cli.ArticleFirst(), 1);
  EXPECT_EQ(c.cli.ArticleLast(), 3);
  EXPECT_EQ(c.cli.ArticleEstimated(), 3);
}

TEST(NntpClient, LineBreaksInArgumentsAreNeverSent) {
  NewsServerProcess server;
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  Client c(server.port());
  ASSERT_EQ(c.connect(), 0);
  QByteArray body;
  // These calls throw before any request starts, so there is no end to wait for and run() is not
  // used. CR, LF and NUL are each refused; a line break let through would make the rest of the
  // argument a command of its own.
  EXPECT_THROW(c.cli.BodyByID("a@b>\r\nQUIT", &body), NntpInvalidArgument);
  EXPECT_THROW(c.cli.Group(QStringLiteral("alt.x\nQUIT")), NntpInvalidArgument);
  EXPECT_THROW(c.cli.XOver(QString("1-2") + QChar(0), nullptr), NntpInvalidArgument);
  EXPECT_EQ(c.cli.State(), TNntpState::nntpReady);
  // A second Connect() on an open connection is an exception as well, not an error code.
  EXPECT_THROW(c.cli.Connect(), NntpException);
}

TEST(NntpClient, Login) {
  NewsServerProcess server;
  server.addAccount("user", "secret");
  server.addAccount("nopass", "");
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  struct Case {
    QString user, pass;
    int err;
  };
  for (const Case &k :
       {Case{"user", "secret", 0}, Case{"user", "wrong", 481}, Case{"nopass", "", 0}}) {
    Client c(server.port());
    ASSERT_EQ(c.connect(), 0);
    c.cli.UserName = k.user;
    c.cli.PassWord = k.pass;
    EXPECT_EQ(c.run([&] { c.cli.Authenticate(); }), k.err) << qPrintable(k.user + "/" + k.pass);
    // Authenticate() may take two commands, USER and PASS, but it reports one end under its own
    // name. The account without a password must succeed with an empty one.
    EXPECT_EQ(c.done->first, TNntpRequest::nntpAuthenticate);
  }
}

TEST(NntpClient, VolumeRefusalAndBanner400) {
  NewsServerProcess server;
  server.addAccount("user", "secret");
  // The faults name connections by their order of arrival, so c has to connect before d: the first
  // gets the refusal at login, the second the 400 banner.
  server.addFault("volume conn=1");
  server.addFault("banner400 conn=2");
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  Client c(server.port());
  ASSERT_EQ(c.connect(), 0);
  c.cli.UserName = "user";
  c.cli.PassWord = "secret";
  EXPECT_EQ(c.run([&] { c.cli.Authenticate(); }), 502);
  EXPECT_TRUE(c.cli.LastResponse().toLower().contains("downloadvolumen"));

  Client d(server.port());
  EXPECT_EQ(d.connect(), 400); // a 4xx banner is a failed connect
  EXPECT_FALSE(d.cli.PostingPermited());
  // The state may change a little after the request has ended, so it is awaited for up to two
  // seconds. The result is ignored here because the next line checks the state itself.
  spinUntil([&] { return d.cli.State() == TNntpState::nntpNotConnected; }, 2000);
  EXPECT_EQ(d.cli.State(), TNntpState::nntpNotConnected);
}

TEST(NntpClient, CutAndOversizedRepliesFail) {
  NewsServerProcess server;
  server.addPosting(posting());
  server.addFault("cut bytes=5000 id=" + msgId(1));
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  Client c(server.port());
  ASSERT_EQ(c.connect(), 0);
  QByteArray body;
  const int err = c.run([&] { c.cli.BodyByID(msgId(1), &body); });
  EXPECT_NE(err, 0); // a cut body is never a success
  // The status line had arrived before the cut, so the code is still 222. StatusCode() alone
  // therefore does not tell success; the error code of the request does.
  EXPECT_EQ(c.cli.StatusCode(), 222);
  EXPECT_EQ(c.cli.State(), TNntpState::nntpNotConnected);

  Client d(server.port());
  ASSERT_EQ(d.connect(), 0);
  body.clear();
  // The part alone is 100,000 bytes before encoding, twice this limit, so the reply has to be
  // stopped halfway.
  d.cli.setReplyLimit(50000);
  EXPECT_EQ(d.run([&] { d.cli.BodyByID(msgId(2), &body); }), nntperror::ReplyTooLarge);
  // The body may run past the limit, but to no more than 120,000 bytes in all.
  EXPECT_LE(body.size(), 50000 + 70000);
  EXPECT_EQ(d.cli.State(), TNntpState::nntpNotConnected);
}

TEST(NntpClient, AbortReportsOnceAndConnectsAgain) {
  NewsServerProcess server;
  server.addPosting(posting());
  server.addFault("slow rate=20000");
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  Client c(server.port());
  ASSERT_EQ(c.connect(), 0);
  QByteArray body;
  std::vector<std::pair<TNntpRequest, int>> ends;
  // Collects every end instead of the last one, because the test has to show that the aborted
  // request and the abort do not both report.
  c.cli.OnRequestDone = [&](TNntpRequest rq, int err) { ends.emplace_back(rq, err); };
  // Started without run(), which would wait for the end. The slow rate keeps the transfer going
  // until some of the body has come and Abort() meets it halfway.
  c.cli.BodyByID(msgId(1), &body);
  spinUntil([&] { return body.size() > 0; }, 5000);
  c.cli.Abort();
  ASSERT_TRUE(spinUntil([&] { return !ends.empty(); }, 5000));
  spinFor(300); // time for a second report to show
  ASSERT_EQ(ends.size(), 1u);
  // The one report is for the abort, with error 0, and not for the body request it interrupted.
  EXPECT_EQ(ends[0].first, TNntpRequest::nntpAbort);
  EXPECT_EQ(ends[0].second, 0);
  EXPECT_EQ(c.cli.LastResponse(), QStringLiteral("205 Closing connection - goodbye"));
  // Puts back a handler that fills c.done; run() waits for it, so connect() would time out with
  // the collecting handler in place.
  c.cli.OnRequestDone = [&](TNntpRequest rq, int err) { c.done = std::make_pair(rq, err); };
  EXPECT_EQ(c.connect(), 0);
}

TEST(NntpClient, ListXoverAndXpat) {
  NewsServerProcess server;
  server.addPosting(posting());
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  Client c(server.port());
  ASSERT_EQ(c.connect(), 0);
  // With no output array the lines still come through OnMessageLine. The handler appends from
  // request to request, hence the clear() calls before the counts below.
  EXPECT_EQ(c.run([&] { c.cli.List(nullptr); }), 0);
  EXPECT_FALSE(c.lines.isEmpty());
  EXPECT_TRUE(c.lines.first().startsWith("alt."));
  EXPECT_EQ(c.run([&] { c.cli.Group("alt.binaries.zendrik.test"); }), 0);
  c.lines.clear();
  QByteArray overview;
  EXPECT_EQ(c.run([&] { c.cli.XOver("1-3", &overview); }), 0);
  EXPECT_EQ(c.lines.size(), 3);
  // An overview line separates the article number with a tab, an XPAT line with a blank.
  EXPECT_TRUE(c.lines[0].startsWith("1\t"));
  c.lines.clear();
  EXPECT_EQ(c.run([&] { c.cli.XPAT(nullptr, "subject", "1-3", "*file*"); }), 0);
  EXPECT_EQ(c.lines.size(), 3);
  EXPECT_TRUE(c.lines[0].startsWith("1 "));
}

TEST(NntpClient, ThrottlePeriods) {
  TNntpCli c;
  struct Case {
    int limit, period;
    qint64 allowance;
  };
  // The allowance is the limit times the period in milliseconds, divided by 1000: 2048 * 8000 /
  // 1000 = 16,384. One byte per second more halves the period and gives 2049 * 4000 / 1000 =
  // 8,196. A limit of 0 has no allowance.
  for (const Case &k : {Case{2048, 8000, 16384}, Case{2049, 4000, 8196}, Case{600000, 250, 150000},
                        Case{100000, 500, 50000}, Case{0, 8000, 0}}) {
    c.setBandwidthLimit(k.limit);
    EXPECT_EQ(c.ThrottlePeriod(), k.period) << k.limit;
    EXPECT_EQ(c.ThrottleAllowance(), k.allowance) << k.limit;
  }
}

TEST(NntpClient, ThrottledClientStillReceivesEverything) {
  NewsServerProcess server;
  server.addPosting(posting());
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  Client c(server.port());
  ASSERT_EQ(c.connect(), 0);
  c.cli.setBandwidthLimit(600000); // 150,000 bytes per 250 ms
  QByteArray body;
  QElapsedTimer t;
  t.start();
  ASSERT_EQ(c.run([&] { c.cli.BodyByID(msgId(1), &body); }), 0);
  // The array is not cleared in between: a body is appended to what the array holds, so both parts
  // stand in it one after the other.
  ASSERT_EQ(c.run([&] { c.cli.BodyByID(msgId(2), &body); }), 0);
  // Two bodies of over 100,000 bytes each exceed the 150,000 of one period, so the client has to
  // pause at least once. The bound lies a little below the 250 ms of the period.
  EXPECT_GE(t.elapsed(), 200); // at least one pause of one period
  EXPECT_EQ(body, expectedBody(posting(), 1) + expectedBody(posting(), 2));
}

TEST(NntpClient, TlsVerifiesCertificateAndHostName) {
  NewsServerProcess server;
  server.enableTls();
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  {
    Client c(server.tlsPort(), QStringLiteral("localhost"));
    c.cli.setSslEnable(true);
    // No CA file is set, so the test CA is unknown and the connect has to fail.
    EXPECT_EQ(c.connect(), nntperror::TlsFailed) << "unknown CA accepted";
  }
  {
    Client c(server.tlsPort(), QStringLiteral("localhost"));
    c.cli.setSslEnable(true);
    c.cli.setCaFile(server.caCertificatePath());
    ASSERT_EQ(c.connect(), 0);
    EXPECT_EQ(c.run([&] { c.cli.Quit(); }), 0);
  }
  // Another name of this machine that the certificate does not carry.
  QString otherName;
  // Looks for a name other than localhost that leads to 127.0.0.1. Such a name reaches the server,
  // so the connect can fail only when the name is compared with the certificate; a name that does
  // not resolve would fail earlier and prove nothing.
  for (const QString &name :
       {QStringLiteral("vm"), QStringLiteral("runsc"), QHostInfo::localHostName()}) {
    const QHostInfo info = QHostInfo::fromName(name);
    if (name != QLatin1String("localhost") && info.addresses().contains(QHostAddress::LocalHost)) {
      otherName = name;
      break;
    }
  }
  if (otherName.isEmpty())
    GTEST_SKIP() << "no second name for 127.0.0.1";
  Client c(server.tlsPort(), otherName);
  c.cli.setSslEnable(true);
  c.cli.setCaFile(server.caCertificatePath());
  EXPECT_EQ(c.connect(), nntperror::TlsFailed) << "wrong host name accepted";
}

TEST(NntpClient, Socks4And4a) {
  NewsServerProcess server;
  server.addPosting(posting());
  server.enableSocks("zuser");
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  for (auto level : {TSocksSettings::Level::Socks4, TSocksSettings::Level::Socks4a}) {
    // SOCKS 4 carries an IPv4 address only, so the host is given as one. With 4a the name itself
    // can go to the proxy.
    Client c(server.port(), level == TSocksSettings::Level::Socks4 ? QStringLiteral("127.0.0.1")
                                                                   : QStringLiteral("localhost"));
    TSocksSettings s;
    s.Enabled = true;
    s.Address = "127.0.0.1";
    s.Port = server.socksPort();
    s.SocksLevel = level;
    s.UserName = "zuser";
    c.cli.setSocks(s);
    ASSERT_EQ(c.connect(), 0) << int(level);
    QByteArray body;
    ASSERT_EQ(c.run([&] { c.cli.BodyByID(msgId(3), &body); }), 0);
    EXPECT_EQ(body, expectedBody(posting(), 3));
  }
  Client refused(server.port());
  TSocksSettings s;
  s.Enabled = true;
  s.Address = "127.0.0.1";
  s.Port = server.socksPort();
  // The news server is the same and reachable; only the user id differs from the one the proxy
  // accepts, so the failure must be the proxy's.
  s.UserName = "intruder";
  refused.cli.setSocks(s);
  EXPECT_EQ(refused.connect(), nntperror::ProxyFailed);
}

namespace {

// The length of the SOCKS message at the start of `in` (a SOCKS 4 or 4a
// request; a SOCKS 5 greeting, then its request); 0 while it is not whole.
qsizetype socksMessageLength(const QByteArray &in, bool socks5, int step) {
  if (!socks5) {
    // The header, the user id and, with 4a (address 0.0.0.x), the name.
    const bool named = in.size() >= 8 && in[4] == 0 && in[5] == 0 && in[6] == 0 && in[7] != 0;
    // The user id starts after eight bytes: version, command, two of port and four of address.
    // With the id "z" the NUL is at index 9 and a SOCKS 4 request is 10 bytes long. A 4a request
    // ends at the second NUL, after the name.
    const qsizetype user = in.indexOf('\0', 8);
    const qsizetype end = user < 0 ? -1 : named ? in.indexOf('\0', user + 1) : user;
    return end < 0 ? 0 : end + 1;
  }
  // The greeting is the version, a count and that many method bytes: 05 01 00 is 3 long. The cast
  // to quint8 keeps a count above 127 from turning negative.
  if (step == 0) {
    return in.size() >= 2 && in.size() >= 2 + quint8(in[1]) ? 2 + quint8(in[1]) : 0;
  }
  // Five bytes are needed because the fifth is the length when the address is a name.
  if (in.size() < 5) {
    return 0;
  }
  // Four bytes of header and two of port surround the address: 4 + 4 + 2 = 10 for IPv4, 4 + 16 + 2
  // = 22 for IPv6. A name has its length byte in front, so "localhost" gives 7 + 9 = 16.
  const qsizetype length = in[3] == 1 ? 10 : in[3] == 4 ? 22 : 7 + quint8(in[4]);
  return in.size() >= length ? length : 0;
}

// A SOCKS proxy on loopback that answers each message of the client with
// the next reply of its script, and hangs up when the script is done.
struct ScriptedProxy {
  // The sockets it hands out are its children. It stands before the unique_ptr so that the socket
  // is deleted first; the other way round the server would delete it and the pointer would do so
  // again.
  QTcpServer server;
  std::unique_ptr<QTcpSocket> socket;
  // Stays unchanged as the master copy; replies below is what one connection uses up.
  QList<QByteArray> script;
  QList<QByteArray> replies;
  bool socks5;
  QByteArray in;
  int step = 0;

  ScriptedProxy(QList<QByteArray> script, bool socks5Proxy)
      : script(std::move(script)), socks5(socks5Proxy) {
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      // Each connection from the start of the script.
      socket.reset(server.nextPendingConnection());
      // this-> is needed because the constructor's parameter has the same name, and its content
      // has been moved into the member.
      replies = this->script;
      in.clear();
      step = 0;
      QObject::connect(socket.get(), &QTcpSocket::readyRead, [this] { answer(); });
      answer(); // what came before the connection was taken
    });
  }
  void answer() {
    in += socket->readAll();
    // One read may hold several messages or a part of one. Whole messages are answered in turn,
    // and a rest stays in the buffer until more arrives. The length is worked out again each time
    // since step decides how a SOCKS 5 message is laid out.
    for (qsizetype n = socksMessageLength(in, socks5, step); n > 0;
         n = socksMessageLength(in, socks5, step)) {
      in.remove(0, n);
      ++step;
      // An empty script therefore closes at the client's first message, without a byte of answer.
      if (replies.isEmpty()) {
        socket->disconnectFromHost();
        return;
      }
      socket->write(replies.takeFirst());
    }
  }
};

QByteArray socks5Reply(char code) {
  return QByteArray("\x05", 1) + code + QByteArray("\x00\x01\x00\x00\x00\x00\x00\x00", 8);
}

} // namespace

// A proxy that refuses says why, in the proxy's own terms: each SOCKS 4
// reply code and each SOCKS 5 reply code, a reply that is no SOCKS reply, a
// proxy that hangs up or is not there. The news server is never reached.
TEST(NntpClient, ARefusingSocksProxySaysWhy) {
  using Level = TSocksSettings::Level;
  struct Case {
    const char *name;
    Level level;
    QList<QByteArray> script; // empty: hangs up at the first message
    const char *reason;
  };
  // Version 5 and method 0, no login. It lets the client go on to its request, which the second
  // reply of the script then refuses.
  const QByteArray noAuth("\x05\x00", 2);
  const Case cases[] = {
      {"SOCKS 4 code 91", Level::Socks4, {QByteArray("\x00\x5b\0\0\0\0\0\0", 8)}, "(code 91)"},
      {"SOCKS 4 code 92", Level::Socks4, {QByteArray("\x00\x5c\0\0\0\0\0\0", 8)}, "identd"},
      {"SOCKS 4a code 93", Level::Socks4a, {QByteArray("\x00\x5d\0\0\0\0\0\0", 8)}, "(code 93)"},
      {"SOCKS 4 answered by a web server",
       Level::Socks4,
       {"HTTP/1.0 400 Bad\r\n"},
       "not a SOCKS 4 reply"},
      {"SOCKS 4 hangs up", Level::Socks4, {}, "closed"},
      {"SOCKS 5 not allowed", Level::Socks5, {noAuth, socks5Reply(2)}, "not allowed"},
      {"SOCKS 5 network unreachable",
       Level::Socks5,
       {noAuth, socks5Reply(3)},
       "Network unreachable"},
      {"SOCKS 5 host unreachable", Level::Socks5, {noAuth, socks5Reply(4)}, "Host not found"},
      {"SOCKS 5 connection refused", Level::Socks5, {noAuth, socks5Reply(5)}, "refused"},
      {"SOCKS 5 TTL expired", Level::Socks5, {noAuth, socks5Reply(6)}, "TTL expired"},
      {"SOCKS 5 no method accepted", Level::Socks5, {QByteArray("\x05\xff", 2)}, "SOCKS"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedProxy proxy(c.script, c.level == Level::Socks5);
    // Port 119 is only what the client asks the proxy for. Nothing needs to listen there, since
    // every script refuses or hangs up first.
    Client client(119);
    TSocksSettings s;
    s.Enabled = true;
    s.Address = "127.0.0.1";
    s.Port = proxy.server.serverPort();
    s.SocksLevel = c.level;
    client.cli.setSocks(s);
    EXPECT_NE(client.connect(), 0);
    const QString text = client.cli.ConnectErrorText();
    const char *level = c.level == Level::Socks5 ? "5" : c.level == Level::Socks4a ? "4a" : "4";
    // The text has to name the proxy's version, address and port, so that a user can tell a proxy
    // failure from one of the news server. The reason is searched for anywhere in it.
    EXPECT_TRUE(text.startsWith(
        QStringLiteral("SOCKS %1 proxy 127.0.0.1:%2").arg(QLatin1String(level)).arg(s.Port)))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QLatin1String(c.reason))) << qPrintable(text);
  }
  // Nothing listens on the proxy's port.
  quint16 closed = 0;
  {
    // Listening without a port lets the system choose a free one. At the end of the block the
    // probe closes it, which leaves a port number that nothing answers on.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    closed = probe.serverPort();
  }
  for (Level level : {Level::Socks4, Level::Socks5}) {
    Client client(119);
    TSocksSettings s;
    s.Enabled = true;
    s.Address = "127.0.0.1";
    s.Port = closed;
    s.SocksLevel = level;
    client.cli.setSocks(s);
    EXPECT_NE(client.connect(), 0);
    EXPECT_TRUE(
        client.cli.ConnectErrorText().contains(QStringLiteral("proxy 127.0.0.1:%1: ").arg(closed)))
        << qPrintable(client.cli.ConnectErrorText());
  }
}

TEST(NntpClient, Socks5ThroughMicrosocks) {
  const QString microsocks = QStringLiteral("/usr/bin/microsocks");
  if (!QFile::exists(microsocks))
    GTEST_SKIP() << "microsocks is not installed";
  NewsServerProcess server;
  server.addPosting(posting());
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  quint16 port = 0;
  {
    // microsocks needs its port on the command line, so a free one is found by a probe that has
    // closed again before the proxy starts.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    port = probe.serverPort();
  }
  QProcess proxy;
  proxy.start(microsocks, {"-i", "127.0.0.1", "-p", QString::number(port), "-u", "pu", "-P", "pp"});
  ASSERT_TRUE(proxy.waitForStarted());
  QTcpSocket ready;
  // A started process does not listen at once, so connections are tried until one is accepted.
  // Each try begins with abort() to drop the failed one before it.
  ASSERT_TRUE(spinUntil(
      [&] {
        ready.abort();
        ready.connectToHost(QHostAddress::LocalHost, port);
        return ready.waitForConnected(100);
      },
      5000));
  ready.abort();
  Client c(server.port());
  TSocksSettings s;
  s.Enabled = true;
  s.Address = "127.0.0.1";
  s.Port = port;
  s.SocksLevel = TSocksSettings::Level::Socks5;
  s.Auth = true;
  s.UserName = "pu";
  s.Password = "pp";
  c.cli.setSocks(s);
  ASSERT_EQ(c.connect(), 0);
  QByteArray body;
  ASSERT_EQ(c.run([&] { c.cli.BodyByID(msgId(1), &body); }), 0);
  EXPECT_EQ(body, expectedBody(posting(), 1));
  // A wrong password: the proxy's refusal is named, not just its number.
  Client refused(server.port());
  // All other settings are kept from the successful connection above, so the password is the only
  // cause of the refusal.
  s.Password = "wrong";
  refused.cli.setSocks(s);
  EXPECT_EQ(refused.connect(), nntperror::ProxyFailed);
  EXPECT_TRUE(refused.cli.ConnectErrorText().startsWith(
      QStringLiteral("SOCKS 5 proxy 127.0.0.1:%1: ").arg(port)))
      << qPrintable(refused.cli.ConnectErrorText());
  // Left without its first letter, so that it fits with a capital and a small a.
  EXPECT_TRUE(refused.cli.ConnectErrorText().contains(QStringLiteral("uthentication")))
      << qPrintable(refused.cli.ConnectErrorText());
  proxy.kill();
  // Waits for the killed process to end, as a QProcess should not be destroyed while its program
  // is running.
  proxy.waitForFinished();
}

namespace {

// A peer on loopback that greets with its first reply and answers each
// command line with the next one.
struct ScriptedPeer {
  // Declared before the socket for the same reason as in ScriptedProxy: the accepted socket is its
  // child and has to be deleted first.
  QTcpServer server;
  std::unique_ptr<QTcpSocket> socket;
  QList<QByteArray> replies;

  explicit ScriptedPeer(QList<QByteArray> script) : replies(std::move(script)) {
    server.listen(QHostAddress::LocalHost);
    QObject::connect(&server, &QTcpServer::newConnection, [this] {
      socket.reset(server.nextPendingConnection());
      // The script needs at least this one entry, the greeting; takeFirst() must not be called on
      // an empty list.
      socket->write(replies.takeFirst());
      QObject::connect(socket.get(), &QTcpSocket::readyRead, [this] {
        // Answers one reply for each whole line, also when several lines arrive together; an
        // unfinished line waits in the socket. When the replies are used up, further commands get
        // no answer and the connection stays open.
        while (socket->canReadLine() && !replies.isEmpty()) {
          socket->readLine();
          socket->write(replies.takeFirst());
        }
      });
    });
  }
};

} // namespace

// A reply line that holds no status is never a success.
TEST(NntpClient, RepliesWithoutAStatusFail) {
  for (const bool login : {false, true}) {
    SCOPED_TRACE(login ? "AUTHINFO PASS" : "GROUP");
    // A login uses three replies: the greeting, 381 for the user name and a line without a code
    // for the password. GROUP needs two, so its bad line comes directly after the greeting.
    ScriptedPeer peer(login ? QList<QByteArray>{"200 ready\r\n", "381 more\r\n", "welcome\r\n"}
                            : QList<QByteArray>{"200 ready\r\n", "alt.test selected\r\n"});
    Client c(peer.server.serverPort());
    ASSERT_EQ(c.connect(), 0);
    c.cli.UserName = "user";
    c.cli.PassWord = "secret";
    const int err = c.run([&] {
      if (login) {
        c.cli.Authenticate();
      } else {
        c.cli.Group("alt.test");
      }
    });
    EXPECT_NE(err, 0);
  }
}

// Each multi-line request takes only its own reply code as its answer; any
// other code fails it with the server's line, and the lines another code
// announces are read to their end and dropped, so the next request gets its
// own answer.
TEST(NntpClient, EachRequestTakesOnlyItsOwnMultiLineCode) {
  enum Kind { Body, Head, Article, List, XOver, XPat };
  // Turns the kind of a case into the client's call, so that one loop can run all six requests
  // with the same checks.
  const auto request = [](Client &c, Kind kind, QByteArray *out) {
    switch (kind) {
    case Body:
      c.cli.BodyByID("a@b", out);
      break;
    case Head:
      c.cli.HeadByID("a@b", out);
      break;
    case Article:
      c.cli.ArticleByID("a@b", out);
      break;
    case List:
      c.cli.List(out);
      break;
    case XOver:
      c.cli.XOver("1-2", out);
      break;
    case XPat:
      c.cli.XPAT(out, "Subject", "1-2", "*x*");
      break;
    }
  };
  struct Case {
    const char *name;
    Kind kind;
    QByteArray reply; // the whole answer, with its lines when it has any
    bool ok;
  };
  // The block that follows a multi-line status: two lines of text, the second one dot-stuffed, and
  // the closing ".". An accepted reply is stored as "line one" and ".dotted".
  const QByteArray lines = "line one\r\n..dotted\r\n.\r\n";
  const Case cases[] = {
      {"BODY 222", Body, "222 0 <a@b>\r\n" + lines, true},
      {"HEAD 221", Head, "221 0 <a@b>\r\n" + lines, true},
      {"ARTICLE 220", Article, "220 0 <a@b>\r\n" + lines, true},
      {"LIST 215", List, "215 list follows\r\n" + lines, true},
      {"XOVER 224", XOver, "224 overview\r\n" + lines, true},
      {"XPAT 221", XPat, "221 matches\r\n" + lines, true},
      {"XOVER answered with help text", XOver, "100 help follows\r\n" + lines, false},
      {"BODY answered with a group list", Body, "215 list\r\n" + lines, false},
      {"HEAD answered with an article", Head, "220 0 <a@b>\r\n" + lines, false},
      {"BODY answered with a head", Body, "221 0 <a@b>\r\n" + lines, false},
      {"ARTICLE answered with a body", Article, "222 0 <a@b>\r\n" + lines, false},
      {"LIST answered with an overview", List, "224 overview\r\n" + lines, false},
      {"XPAT answered with a body", XPat, "222 0 <a@b>\r\n" + lines, false},
      {"BODY answered with STAT's line", Body, "223 0 <a@b>\r\n", false},
      {"BODY refused", Body, "430 no such article\r\n", false},
      {"XOVER answered with a greeting", XOver, "200 hello\r\n", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The answer, then the next request's own (a DATE-free GROUP).
    ScriptedPeer peer({"200 ready\r\n", c.reply, "211 3 1 3 alt.next\r\n"});
    Client client(peer.server.serverPort());
    ASSERT_EQ(client.connect(), 0);
    QByteArray out;
    const int err = client.run([&] { request(client, c.kind, &out); });
    if (c.ok) {
      EXPECT_EQ(err, 0);
      EXPECT_EQ(out, QByteArray("line one\r\n.dotted\r\n"));
    } else {
      // A wrong code has to leave the output empty even if lines followed it. The last three cases
      // have no lines at all, so a client that waited for a "." there would never report an end.
      EXPECT_NE(err, 0);
      EXPECT_TRUE(out.isEmpty()) << out.constData();
      EXPECT_EQ(client.cli.LastResponse(),
                QString::fromLatin1(c.reply.left(c.reply.indexOf('\r'))));
    }
    // The next request reads its own answer, not a line of this one.
    EXPECT_EQ(client.run([&] { client.cli.Group("alt.next"); }), 0);
    EXPECT_EQ(client.cli.LastResponse(), QStringLiteral("211 3 1 3 alt.next"));
  }
}

// The peer resets the connection while the client's thread is busy: the
// next command cannot be written, and its request ends at once instead of
// waiting for a reply that never comes (the socket reports nothing more).
TEST(NntpClient, ACommandOnAResetConnectionFails) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  Client c(server.serverPort());
  // Called directly and not by run(): the greeting is written further down on this same thread, so
  // waiting for the end here would wait in vain.
  c.cli.Connect();
  ASSERT_TRUE(spinUntil([&] { return server.hasPendingConnections(); }, 5000));
  std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
  peer->write("200 ready\r\n");
  ASSERT_TRUE(spinUntil([&] { return c.done.has_value(); }, 5000));
  ASSERT_EQ(c.done->second, 0);
  // A close with no lingering is a reset; the client's thread sees no event
  // before its next command.
  const int fd = int(peer->socketDescriptor());
  // On with a time of 0: closing then drops the connection with a reset instead of the usual
  // orderly end.
  const linger noLinger{1, 0};
  ASSERT_EQ(::setsockopt(fd, SOL_SOCKET, SO_LINGER, &noLinger, sizeof noLinger), 0);
  peer->abort();
  // A plain sleep, not spinFor(): the reset gets time to arrive, but no event is delivered, so the
  // client still believes it is connected when it sends.
  QThread::msleep(50);
  c.done.reset();
  QByteArray body;
  c.cli.BodyByID("a@b", &body);
  EXPECT_TRUE(spinUntil([&] { return c.done.has_value(); }, 5000)) << "no end reported";
  EXPECT_NE(c.done.value_or(std::make_pair(TNntpRequest::nntpBodyByID, 0)).second, 0);
}
