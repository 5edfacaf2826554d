// The news server's scripted faults, each counted so that retry logic can be
// tested: the first N matching events fail, the next succeed.

#include "NewsServerTestClient.h"
#include "support/GeneratedFiles.h"
#include "support/NewsServerProcess.h"
#include "support/TestWaits.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>

#include <gtest/gtest.h>
#include <memory>

namespace {

using testsupport::GeneratedPosting;

// The part size equals the file size, so the file is one article and a single BODY reply carries
// all of it.
const GeneratedPosting kPosting{11, 60'000, 60'000, "fault.bin"};

// The id comes without angle brackets: commands add them, while fault rules are written either
// way.
QByteArray partId() {
  return QByteArray::fromStdString(kPosting.messageId(1));
}

// One client connection. The line reader works on the socket by reference, so the socket is
// declared first and destroyed last. The constructor leaves the greeting unread, because some
// faults withhold or replace it.
struct Session {
  QTcpSocket socket;
  std::unique_ptr<NewsServerTestClient> line;
  QByteArray banner;

  explicit Session(quint16 port) {
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    socket.waitForConnected(testWaitMs(5000));
    line = std::make_unique<NewsServerTestClient>(socket);
  }
  void readBanner() { banner = line->readLine(); }
};

class NewsServerFaultTest : public ::testing::Test {
protected:
  // Rules, posting and options are all handed over before the process starts. The function returns
  // void because ASSERT_TRUE needs that.
  void start(const QStringList &faults, const QStringList &extra = {}) {
    for (const QString &rule : faults) {
      server.addFault(rule);
    }
    server.addPosting(kPosting, QStringLiteral("alt.binaries.test"));
    server.addArguments(extra);
    ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  }
  // Rules with conn=N count connections from 1 in the order they are made, so the order of open()
  // calls in a test decides which session meets which fault. Pass false where the greeting may
  // never come or is itself under test.
  std::unique_ptr<Session> open(bool readBanner = true) {
    auto session = std::make_unique<Session>(server.port());
    if (readBanner) {
      session->readBanner();
    }
    return session;
  }

  NewsServerProcess server;
};

TEST_F(NewsServerFaultTest, MissingArticleIsCountedPerId) {
  // STAT and BODY draw on the same count: each uses up one of the two failures, and the third
  // request succeeds. The second rule gives its own code and text, and its text runs to the end of
  // the rule, spaces included.
  start({QStringLiteral("missing id=<%1> times=2").arg(QString::fromLatin1(partId())),
         QStringLiteral("missing id=other@zendrik.test code=499 text=499 gone for good")});
  auto s = open();
  EXPECT_TRUE(s->line->command("STAT <" + partId() + ">").startsWith("430 "));
  EXPECT_TRUE(s->line->command("BODY <" + partId() + ">").startsWith("430 "));
  EXPECT_TRUE(s->line->command("BODY <" + partId() + ">").startsWith("222 "));
  // The body has to be read off the connection, or its first line would be taken for the reply to
  // the next command.
  s->line->readBlock();
  EXPECT_EQ(s->line->command("ARTICLE <other@zendrik.test>"), "499 gone for good");
  // By number the default code is 423.
  NewsServerProcess byNumber;
  byNumber.addPosting(kPosting, QStringLiteral("g"));
  // skip=1 lets the first match through and times=1 fails just the next, hence 223, 423, 223
  // below.
  byNumber.addFault(QStringLiteral("missing group=g skip=1 times=1"));
  ASSERT_TRUE(byNumber.start());
  Session n(byNumber.port());
  n.readBanner();
  n.line->command("GROUP g");
  EXPECT_TRUE(n.line->command("STAT 1").startsWith("223 "));
  EXPECT_TRUE(n.line->command("STAT 1").startsWith("423 "));
  EXPECT_TRUE(n.line->command("STAT 1").startsWith("223 "));
}

TEST_F(NewsServerFaultTest, NoSuchGroupThenTheGroup) {
  start({QStringLiteral("nogroup group=alt.binaries.test times=1")});
  auto s = open();
  EXPECT_EQ(s->line->command("GROUP alt.binaries.test"), "411 No such newsgroup");
  EXPECT_EQ(s->line->command("GROUP alt.binaries.test"), "211 1 1 1 alt.binaries.test");
}

TEST_F(NewsServerFaultTest, ExhaustedVolumeAtLogin) {
  // The first rule names no stage and strikes at AUTHINFO USER, where the first connection uses it
  // up. The second strikes at the password, on connection 2 alone, so the third logs in normally.
  start({QStringLiteral("volume times=1"), QStringLiteral("volume at=pass conn=2")},
        {QStringLiteral("--account"), QStringLiteral("u:p")});
  auto first = open();
  const QByteArray refused = first->line->command("AUTHINFO USER u");
  EXPECT_TRUE(refused.startsWith("502 ")) << refused.constData();
  EXPECT_TRUE(refused.toLower().contains("downloadvolumen"));
  auto second = open();
  EXPECT_TRUE(second->line->command("AUTHINFO USER u").startsWith("381 "));
  EXPECT_TRUE(second->line->command("AUTHINFO PASS p").toLower().contains("downloadvolumen"));
  auto third = open();
  EXPECT_TRUE(third->line->command("AUTHINFO USER u").startsWith("381 "));
  EXPECT_TRUE(third->line->command("AUTHINFO PASS p").startsWith("281 "));
}

TEST_F(NewsServerFaultTest, BannerFaultsPerConnection) {
  // after=N is the number of commands answered before the fault begins. With after=0 the silent
  // connection does not even get a greeting; with after=1 the greeting and one GROUP reply arrive,
  // then nothing more, or the close.
  start({QStringLiteral("banner400 conn=1"), QStringLiteral("silent after=0 conn=2"),
         QStringLiteral("silent after=1 conn=3"), QStringLiteral("drop after=1 conn=4")});
  auto first = open(false);
  QByteArray all;
  EXPECT_TRUE(first->line->readUntilClosed(all));
  EXPECT_TRUE(all.startsWith("400 ")) << all.constData();

  auto second = open(false);
  EXPECT_TRUE(second->line->staysSilent(300));
  second->line->send("GROUP alt.binaries.test");
  EXPECT_TRUE(second->line->staysSilent(200));
  // Silence alone could also mean a closed connection, so the state is checked as well.
  EXPECT_EQ(second->socket.state(), QAbstractSocket::ConnectedState);

  auto third = open();
  EXPECT_TRUE(third->line->command("GROUP alt.binaries.test").startsWith("211 "));
  third->line->send("GROUP alt.binaries.test");
  EXPECT_TRUE(third->line->staysSilent(300));

  auto fourth = open();
  EXPECT_TRUE(fourth->line->command("GROUP alt.binaries.test").startsWith("211 "));
  EXPECT_TRUE(fourth->line->readUntilClosed(all));

  auto fifth = open();
  EXPECT_TRUE(fifth->banner.startsWith("200 "));
  EXPECT_TRUE(fifth->line->command("GROUP alt.binaries.test").startsWith("211 "));
}

TEST_F(NewsServerFaultTest, CutClosesAfterTheGivenBytes) {
  start({QStringLiteral("cut id=%1 bytes=300 times=1").arg(QString::fromLatin1(partId()))});
  auto s = open();
  s->line->send("BODY <" + partId() + ">");
  QByteArray all;
  ASSERT_TRUE(s->line->readUntilClosed(all));
  // The 300 bytes include the status line, so the body is cut short somewhere after it.
  EXPECT_EQ(all.size(), 300);
  EXPECT_TRUE(all.startsWith("222 "));
  auto again = open();
  EXPECT_TRUE(again->line->command("BODY <" + partId() + ">").startsWith("222 "));
  EXPECT_EQ(decodeYencBody(NewsServerTestClient::unstuff(again->line->readBlock())).data,
            testsupport::generatedFile(kPosting));
}

TEST_F(NewsServerFaultTest, GreetingsThatFailAndConnectionsThatCloseAtOnce) {
  start(
      {QStringLiteral("greeting conn=1 text=hello there"), QStringLiteral("drop after=0 conn=2")});
  auto first = open();
  EXPECT_EQ(first->banner, "hello there");
  EXPECT_TRUE(first->line->command("GROUP alt.binaries.test").startsWith("211 "));
  auto second = open(false);
  QByteArray all;
  ASSERT_TRUE(second->line->readUntilClosed(all));
  // Here after=0 still lets the greeting out, unlike the silent fault: exactly one complete line,
  // then the close.
  EXPECT_TRUE(all.startsWith("200 ") && all.endsWith("\r\n")) << all.constData();
  EXPECT_EQ(all.count("\r\n"), 1);
}

// Replies that do not end: a stall keeps the connection open and sends
// nothing after its bytes; a line without an end, then the close; a body
// whose lines never stop. The rest of the server goes on serving.
TEST_F(NewsServerFaultTest, StallLongLineAndEndlessBody) {
  const QString id = QString::fromLatin1(partId());
  start({QStringLiteral("stall bytes=500 conn=1 id=") + id,
         QStringLiteral("longline bytes=3000000 conn=2 id=") + id,
         QStringLiteral("endless conn=3 id=") + id});
  auto stalled = open();
  stalled->line->send("BODY <" + partId() + ">");
  const QByteArray status = stalled->line->readLine();
  EXPECT_TRUE(status.startsWith("222 "));
  QByteArray all;
  EXPECT_FALSE(stalled->line->readUntilClosed(all, 600)) << "the connection stays open";
  // The 500 bytes count from the start of the reply. readLine() has already taken the status line
  // and its CRLF, hence the 2: after a status of 40 characters, 458 bytes would remain.
  EXPECT_EQ(all.size(), 500 - status.size() - 2);
  // The stall holds for the connection and not just for the one reply, so a later command gets no
  // answer either.
  stalled->line->send("DATE");
  EXPECT_TRUE(stalled->line->staysSilent(200));

  auto longLine = open();
  longLine->line->send("BODY <" + partId() + ">");
  EXPECT_TRUE(longLine->line->readLine().startsWith("222 "));
  ASSERT_TRUE(longLine->line->readUntilClosed(all));
  // Unlike the stall's, this count leaves out the status line: all three million bytes follow it.
  EXPECT_EQ(all.size(), 3'000'000);
  EXPECT_FALSE(all.contains('\n'));

  auto endless = open();
  endless->line->send("BODY <" + partId() + ">");
  EXPECT_TRUE(endless->line->readLine().startsWith("222 "));
  qint64 received = 0;
  // Two limits end the loop, since the body itself does not. Lines averaging 100 bytes with their
  // CRLF reach the required 2'000'000 within the 20000 rounds.
  for (int i = 0; i < 20000 && received < 5'000'000; ++i) {
    bool ok = false;
    const QByteArray line = endless->line->readLine(2000, &ok);
    ASSERT_TRUE(ok);
    // A lone dot would be the end of the body, which must not come.
    ASSERT_NE(line, ".");
    received += line.size() + 2;
  }
  EXPECT_GE(received, 2'000'000);

  // The endless connection is still open and no longer being read at this point, so this also
  // shows that it does not hold up other clients.
  auto after = open();
  EXPECT_TRUE(after->line->command("BODY <" + partId() + ">").startsWith("222 "));
  EXPECT_EQ(decodeYencBody(NewsServerTestClient::unstuff(after->line->readBlock())).data,
            testsupport::generatedFile(kPosting));
}

TEST_F(NewsServerFaultTest, CorruptBodyFailsItsCrcOnce) {
  start({QStringLiteral("corrupt id=%1 bytes=3 times=1").arg(QString::fromLatin1(partId()))});
  auto s = open();
  const QByteArray original = testsupport::generatedFile(kPosting);
  for (int attempt = 0; attempt < 2; ++attempt) {
    ASSERT_TRUE(s->line->command("BODY <" + partId() + ">").startsWith("222 "));
    const DecodedYenc decoded = decodeYencBody(NewsServerTestClient::unstuff(s->line->readBlock()));
    // The sizes must match before the loop below indexes both arrays by the same position.
    ASSERT_EQ(decoded.data.size(), original.size()) << "the reply stays well-formed";
    int differing = 0;
    for (qsizetype i = 0; i < original.size(); ++i) {
      differing += decoded.data[i] != original[i] ? 1 : 0;
    }
    // Exactly the three requested bytes differ in the first reply; the rule is then used up and
    // the second is intact.
    EXPECT_EQ(differing, attempt == 0 ? 3 : 0);
  }
}

TEST_F(NewsServerFaultTest, SlowRepliesAreRateCapped) {
  // 60 kB at 100 kB/s cannot arrive in much under half a second.
  start({QStringLiteral("slow rate=100000")});
  auto s = open();
  QElapsedTimer timer;
  timer.start();
  ASSERT_TRUE(s->line->command("BODY <" + partId() + ">").startsWith("222 "));
  EXPECT_EQ(decodeYencBody(NewsServerTestClient::unstuff(s->line->readBlock())).data.size(),
            60'000);
  // The full 60'000 bytes take about 600 ms at this rate; the lower bound leaves a third of that
  // as slack.
  EXPECT_GE(timer.elapsed(), 400);
}

TEST_F(NewsServerFaultTest, DelayedRepliesComeLateAndInOrder) {
  // Article replies of ids that start with the posting's seed wait a second
  // each; a command that is not an article is not held. The second is long
  // enough that an unheld reply on a busy machine still comes well before.
  start({QStringLiteral("delay ms=1000 id=gen.11.*")});
  auto s = open();
  QElapsedTimer timer;
  timer.start();
  EXPECT_TRUE(s->line->command("DATE").startsWith("111 "));
  EXPECT_LT(timer.elapsed(), 1000);
  // Restarted so that the time spent on DATE does not count towards the delay measured next.
  timer.restart();
  // Two requests at once: each reply comes a second after its request was
  // read, in the order of the requests.
  s->line->send("BODY <" + partId() + ">\r\nHEAD <" + partId() + ">");
  for (const QByteArray code : {"222 ", "221 "}) {
    EXPECT_TRUE(s->line->readLine().startsWith(code));
    EXPECT_GE(timer.elapsed(), 990);
    // BODY and HEAD both answer with a block, and it must be read in either case so that the next
    // line read is a status line. Only the BODY block is decoded.
    const QList<QByteArray> block = NewsServerTestClient::unstuff(s->line->readBlock());
    if (code == "222 ") {
      EXPECT_EQ(decodeYencBody(block).data.size(), 60'000);
    }
  }
}

TEST_F(NewsServerFaultTest, ConnectionsPastTheLimitGet502) {
  start({}, {QStringLiteral("--max-connections"), QStringLiteral("1")});
  auto first = open();
  EXPECT_TRUE(first->banner.startsWith("200 "));
  auto second = open(false);
  QByteArray all;
  EXPECT_TRUE(second->line->readUntilClosed(all));
  EXPECT_TRUE(all.startsWith("502 ")) << all.constData();
  first->line->command("QUIT");
  // Waiting for the close makes sure the server has ended the first session before the retries
  // begin.
  first->line->readUntilClosed(all);
  // The slot is free again once the first has gone.
  for (int tries = 0; tries < 50; ++tries) {
    auto next = open();
    if (next->banner.startsWith("200 ")) {
      SUCCEED();
      return;
    }
  }
  ADD_FAILURE() << "the freed connection slot was never reused";
}

TEST_F(NewsServerFaultTest, ScriptFileAndRespond) {
  const QString script = server.temporaryPath() + QStringLiteral("/faults.txt");
  QFile file(script);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The script takes comment lines, fault rules without the option's dashes, and groups. The
  // number after the colon is the low mark of an empty group, which is reported with a high mark
  // one below it: 0 articles, 50, 49.
  file.write("# scripted reply\n"
             "fault respond cmd=GROUP times=1 text=503 program fault - command not performed\n"
             "group empty.group:50\n");
  file.close();
  start({}, {QStringLiteral("--script"), script});
  auto s = open();
  EXPECT_EQ(s->line->command("GROUP empty.group"), "503 program fault - command not performed");
  EXPECT_EQ(s->line->command("GROUP empty.group"), "211 0 50 49 empty.group");
}

TEST(NewsServerOptions, BadOptionsStopTheServer) {
  // An unknown fault, a bind address other than loopback and a posting of no bytes. Each goes to a
  // server process of its own, so every one of them must stop the start by itself.
  for (const QStringList &arguments :
       {QStringList{QStringLiteral("--fault"), QStringLiteral("explode")},
        QStringList{QStringLiteral("--bind"), QStringLiteral("0.0.0.0")},
        QStringList{QStringLiteral("--posting"), QStringLiteral("seed=1 size=0")}}) {
    NewsServerProcess server;
    server.addArguments(arguments);
    EXPECT_FALSE(server.start(3000)) << qPrintable(arguments.join(QLatin1Char(' ')));
  }
}

} // namespace
