// The loopback news server itself: login, groups, articles with dot-stuffing,
// overview and header search, generated yEnc postings and their NZB.

#include "NewsServerTestClient.h"
#include "support/GeneratedFiles.h"
#include "support/NewsServerProcess.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QThread>

#include <ctime>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

using testsupport::GeneratedPosting;

// Writes the spool articles of the tests: three in alt.test (numbered from
// 100) and their dot-heavy bodies.
void writeSpool(const QString &dir) {
  // The directory is made first because QFile does not create missing folders. Each test passes a
  // folder below a server's temporary path, before that server is started.
  QDir().mkpath(dir);
  // The first and third texts end their lines with a bare LF, the second with CR LF. The tests
  // read replies with a client that splits only at CR LF, so the expected lines also show that the
  // server sends both kinds with CR LF.
  const char *articles[] = {
      "From: a@example.invalid\nNewsgroups: alt.test\nSubject: first post\n"
      "Message-ID: <one@zendrik.test>\n\nplain line\n.\n..two dots\n.leading dot\nlast\n",
      "From: b@example.invalid\r\nNewsgroups: alt.test,alt.other\r\nSubject: second post\r\n"
      "Message-ID: <two@zendrik.test>\r\n\r\nbody two\r\n",
      "From: c@example.invalid\nNewsgroups: alt.test\nSubject: third [1/1]\n"
      "Message-ID: <three@zendrik.test>\n\nbody three\n",
  };
  int n = 0;
  // The files become 1.eml, 2.eml and 3.eml in array order. The tests rely on that order for the
  // article numbers: 100, 101 and 102 in alt.test. An article put in between would shift those
  // numbers.
  for (const char *text : articles) {
    QFile file(dir + QStringLiteral("/%1.eml").arg(++n));
    // The ASSERT macros return from the function they stand in, so this helper has to return void,
    // and a failure here ends the helper rather than the test that called it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
}

// Gives each test its own server, socket and line client, as gtest builds a new fixture object for
// every test. Options and postings go to the server before startServer(), because they are handed
// over at its start; connectClient() comes after it, because the port is asked of the running
// server.
class NewsServerTest : public ::testing::Test {
protected:
  // Sets up the spool and the group option, then the test's extra arguments, and starts last. With
  // "alt.test:100" that group counts from 100, while alt.other, which gets no such option, is
  // expected to count from 1.
  void startServer(const QStringList &extra = {}) {
    writeSpool(server.temporaryPath() + QStringLiteral("/spool"));
    server.addArguments({QStringLiteral("--group"), QStringLiteral("alt.test:100")});
    server.addSpool(server.temporaryPath() + QStringLiteral("/spool"));
    server.addArguments(extra);
    ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  }

  // EXPECT is used instead of ASSERT because a function that returns a reference cannot return
  // without a value. The greeting is read here, so the next readLine() belongs to the test's first
  // command.
  NewsServerTestClient &connectClient() {
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.port());
    EXPECT_TRUE(socket.waitForConnected(testWaitMs(5000)));
    client = std::make_unique<NewsServerTestClient>(socket);
    EXPECT_TRUE(client->readLine().startsWith("200 "));
    return *client;
  }

  // The order of the members matters on destruction, which runs backwards: the client, which holds
  // a reference to the socket, goes first, then the socket, then the server.
  NewsServerProcess server;
  QTcpSocket socket;
  std::unique_ptr<NewsServerTestClient> client;
};

// Accounts are fixed when a server starts, so each case runs its own process and its own
// connection instead of using the fixture's server. No login state can then pass from one case to
// the next.
TEST_F(NewsServerTest, LoginPaths) {
  struct Case {
    const char *name;
    // Each entry is "name:password"; nothing after the colon means an empty password.
    QStringList accounts;
    // commands[i] is answered by codes[i], so both lists must have the same length: the loop
    // counts the commands and indexes the codes with the same number.
    QList<QByteArray> commands;
    QList<QByteArray> codes; // expected status code of each reply
  };
  const QList<Case> cases = {
      {"no accounts: no login needed", {}, {"GROUP alt.test"}, {"211"}},
      {"no accounts: any login accepted",
       {},
       {"AUTHINFO USER x", "AUTHINFO PASS y"},
       {"381", "281"}},
      {"good password",
       {"user:secret"},
       {"GROUP alt.test", "AUTHINFO USER user", "AUTHINFO PASS secret", "GROUP alt.test"},
       {"480", "381", "281", "211"}},
      {"wrong password",
       {"user:secret"},
       {"AUTHINFO USER user", "AUTHINFO PASS nope"},
       {"381", "481"}},
      {"unknown user",
       {"user:secret"},
       {"AUTHINFO USER other", "AUTHINFO PASS secret"},
       {"381", "481"}},
      {"password first", {"user:secret"}, {"AUTHINFO PASS secret"}, {"482"}},
      {"user alone", {"open:"}, {"AUTHINFO USER open", "GROUP alt.test"}, {"281", "211"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    NewsServerProcess process;
    // Splits at the first colon: section 0 of "user:secret" is "user" and everything from section
    // 1 on is "secret". For "open:" the second part is empty, the account that the "user alone"
    // case logs in to without a password.
    for (const QString &account : c.accounts) {
      process.addAccount(account.section(QLatin1Char(':'), 0, 0),
                         account.section(QLatin1Char(':'), 1));
    }
    writeSpool(process.temporaryPath() + QStringLiteral("/spool"));
    process.addSpool(process.temporaryPath() + QStringLiteral("/spool"));
    ASSERT_TRUE(process.start()) << qPrintable(process.errorString());
    QTcpSocket tcp;
    tcp.connectToHost(QStringLiteral("127.0.0.1"), process.port());
    ASSERT_TRUE(tcp.waitForConnected(testWaitMs(5000)));
    NewsServerTestClient line(tcp);
    ASSERT_TRUE(line.readLine().startsWith("200 "));
    for (qsizetype i = 0; i < c.commands.size(); ++i) {
      // Three characters are the status code. After a time-out command() returns an empty line,
      // which matches no code, so a silent server fails here as well.
      EXPECT_EQ(line.command(c.commands[i]).left(3), c.codes[i]) << c.commands[i].constData();
    }
  }
}

TEST_F(NewsServerTest, GroupAndArticlesWithDotStuffing) {
  startServer();
  NewsServerTestClient &line = connectClient();
  // The reply gives the count, the first and the last number: three articles, 100 to 102. The
  // cross-posted second article is also the sole one of alt.other and has number 1 there, so
  // numbers belong to a group, not to an article.
  EXPECT_EQ(line.command("GROUP alt.test"), "211 3 100 102 alt.test");
  EXPECT_EQ(line.command("GROUP alt.other"), "211 1 1 1 alt.other");
  EXPECT_TRUE(line.command("GROUP no.such.group").startsWith("411 "));

  // An article asked for by its id is reported with number 0, since no group gives it a number
  // here.
  EXPECT_TRUE(line.command("BODY <one@zendrik.test>").startsWith("222 0 <one@zendrik.test>"));
  const QList<QByteArray> raw = line.readBlock();
  // The lines as they travel: each one that starts with a dot has got one more, so "." arrives as
  // ".." and "..two dots" as "...two dots". Without it the body's own "." would end readBlock()
  // early and its rest would be taken for the next reply.
  EXPECT_EQ(raw, (QList<QByteArray>{"plain line", "..", "...two dots", "..leading dot", "last"}));
  EXPECT_EQ(NewsServerTestClient::unstuff(raw),
            (QList<QByteArray>{"plain line", ".", "..two dots", ".leading dot", "last"}));

  // By number needs a group; the current article moves with it.
  EXPECT_TRUE(line.command("GROUP alt.test").startsWith("211 "));
  EXPECT_TRUE(line.command("ARTICLE 101").startsWith("220 101 <two@zendrik.test>"));
  const QList<QByteArray> article = line.readBlock();
  // The empty line parts the header from the body. It is asserted first because it also proves the
  // list is not empty, which first() and last() need.
  ASSERT_TRUE(article.contains(QByteArray()));
  EXPECT_EQ(article.first(), "From: b@example.invalid");
  EXPECT_EQ(article.last(), "body two");
  // HEAD without an argument takes the current article, which ARTICLE 101 has just set.
  EXPECT_TRUE(line.command("HEAD").startsWith("221 101 <two@zendrik.test>"));
  // From, Newsgroups, Subject and Message-ID: the four header lines of the spool file and none
  // added by the server.
  EXPECT_EQ(line.readBlock().size(), 4);
  // STAT moves the current article to 102, the last one. NEXT then has nowhere to go, and LAST
  // answering with 101 shows that the failed NEXT left the position at 102.
  EXPECT_TRUE(line.command("STAT 102").startsWith("223 102 <three@zendrik.test>"));
  EXPECT_TRUE(line.command("NEXT").startsWith("421 "));
  EXPECT_TRUE(line.command("LAST").startsWith("223 101 "));
  // An unknown number and an unknown id have different codes: 423 for a number the group does not
  // have, 430 for an id the server does not have.
  EXPECT_TRUE(line.command("BODY 99").startsWith("423 "));
  EXPECT_TRUE(line.command("BODY <nothing@zendrik.test>").startsWith("430 "));
  EXPECT_TRUE(line.command("FROB").startsWith("500 "));
  EXPECT_EQ(line.command("QUIT").left(4), "205 ");
  QByteArray rest;
  EXPECT_TRUE(line.readUntilClosed(rest));
}

TEST_F(NewsServerTest, ListOverviewAndHeaderSearch) {
  startServer();
  NewsServerTestClient &line = connectClient();
  EXPECT_TRUE(line.command("LIST").startsWith("215 "));
  // LIST names the last number before the first, "102 100", the other way round from the GROUP
  // reply. The trailing y says that posting is allowed.
  EXPECT_EQ(line.readBlock(), (QList<QByteArray>{"alt.other 1 1 y", "alt.test 102 100 y"}));
  // A range has a meaning only within a group, so before the first GROUP command the answer is
  // 412.
  EXPECT_TRUE(line.command("XOVER 100-").startsWith("412 "));

  line.command("GROUP alt.test");
  EXPECT_TRUE(line.command("XOVER 100-101").startsWith("224 "));
  const QList<QByteArray> overview = line.readBlock();
  ASSERT_EQ(overview.size(), 2);
  // The eight fields are number, subject, from, date, message id, references, bytes and lines. The
  // article has no Date and no References, so those fields must stay as empty places; otherwise
  // the id would not be at index 4. The line count is 1 for "body two".
  const QList<QByteArray> fields = overview[1].split('\t');
  ASSERT_EQ(fields.size(), 8);
  EXPECT_EQ(fields[0], "101");
  EXPECT_EQ(fields[1], "second post");
  EXPECT_EQ(fields[4], "<two@zendrik.test>");
  EXPECT_EQ(fields[7], "1");
  EXPECT_TRUE(line.command("XOVER 500-600").startsWith("423 "));

  // The pattern has to cover the whole subject: "*post" fits the first two and not "third [1/1]".
  EXPECT_TRUE(line.command("XPAT Subject 100-102 *post").startsWith("221 "));
  EXPECT_EQ(line.readBlock(), (QList<QByteArray>{"100 first post", "101 second post"}));
  // Several patterns are alternatives, and the range without an end runs to the last article. The
  // matches come in the order of the articles, although the pattern for the second post is named
  // first.
  EXPECT_TRUE(line.command("XPAT Subject 100- *second* first*").startsWith("221 "));
  EXPECT_EQ(line.readBlock(), (QList<QByteArray>{"100 first post", "101 second post"}));
  // The brackets are a set of characters, so "*[1]*" means a 1 anywhere. Taken literally, "[1]"
  // would not occur in "third [1/1]". The header name is in small letters here to show that its
  // case does not count.
  EXPECT_TRUE(line.command("XPAT subject 100- *[1]*").startsWith("221 "));
  EXPECT_EQ(line.readBlock(), (QList<QByteArray>{"102 third [1/1]"}));
}

TEST_F(NewsServerTest, GeneratedPostingDecodesToItsFile) {
  // 250,000 bytes in parts of 100,000 give three parts: two full ones and a last one of 50,000.
  const GeneratedPosting posting{42, 250'000, 100'000, "demo.part01.rar"};
  server.addPosting(posting, QStringLiteral("alt.binaries.test"));
  startServer();
  NewsServerTestClient &line = connectClient();
  QByteArray joined;
  for (std::uint32_t n = 1; n <= posting.partCount(); ++n) {
    const QByteArray id = QByteArray::fromStdString(posting.messageId(n));
    ASSERT_EQ(line.command("BODY <" + id + ">"),
              "222 0 <" + id + "> article retrieved - body follows");
    const QList<QByteArray> body = NewsServerTestClient::unstuff(line.readBlock());
    ASSERT_FALSE(body.isEmpty());
    // Each part's =ybegin line states the size of the whole file, 250000, and not that of the
    // part.
    EXPECT_TRUE(body.first().startsWith("=ybegin part=" + QByteArray::number(n) +
                                        " total=3 line=128 "
                                        "size=250000 name=demo.part01.rar"));
    const DecodedYenc decoded = decodeYencBody(body);
    // The sum is taken over the decoded bytes, so it checks the data and the =yend line against
    // each other. number() drops leading zeros, hence the padding to eight digits: 1a2b is
    // compared as "00001A2B".
    const quint32 crc = crc32(0, reinterpret_cast<const Bytef *>(decoded.data.constData()),
                              static_cast<uInt>(decoded.data.size()));
    EXPECT_EQ(decoded.yendCrc, QByteArray::number(crc, 16).rightJustified(8, '0').toUpper());
    joined += decoded.data;
  }
  EXPECT_EQ(joined, testsupport::generatedFile(posting));

  // The parts are listed in their group, with yEnc subjects.
  EXPECT_EQ(line.command("GROUP alt.binaries.test"), "211 3 1 3 alt.binaries.test");
  EXPECT_TRUE(line.command("XPAT Subject 1- *(2/3)").startsWith("221 "));
  EXPECT_EQ(line.readBlock(), (QList<QByteArray>{"2 \"demo.part01.rar\" yEnc (2/3)"}));

  // A single-part file has no =ypart line and a file crc32.
  const GeneratedPosting single{7, 5000, 100'000, {}};
  const QByteArray id = QByteArray::fromStdString(single.messageId(1));
  ASSERT_TRUE(line.command("BODY <" + id + ">").startsWith("222 "));
  const QList<QByteArray> body = NewsServerTestClient::unstuff(line.readBlock());
  EXPECT_EQ(body.first(), "=ybegin line=128 size=5000 name=gen-7.bin");
  EXPECT_EQ(decodeYencBody(body).data, testsupport::generatedFile(single));
  EXPECT_EQ(decodeYencBody(body).yendCrc,
            QByteArray::number(testsupport::generatedFileCrc32(single), 16)
                .rightJustified(8, '0')
                .toUpper());
}

TEST_F(NewsServerTest, PipelinedLargeBodiesAllArrive) {
  // Three 4 MB parts asked for at once: more than the server queues before it
  // stops reading commands, so the rest wait for the output to drain.
  // Before its first byte the server generates the whole 12 MB file (for the
  // file CRC) and the first two parts: a fraction of a second alone, but many
  // seconds on a loaded two-core machine, so the silence allowed before each
  // line is generous; a server that stalls still fails, and a reply cut short
  // fails as such rather than as wrong data.
  constexpr int kSilenceMs = 60'000;
  // The ids alone are enough for the server to make these parts, so the posting is not added
  // before the start. The three commands below are sent without reading anything in between.
  const GeneratedPosting posting{9, 12'000'000, 4'000'000, {}};
  startServer();
  NewsServerTestClient &line = connectClient();
  for (std::uint32_t n = 1; n <= 3; ++n) {
    line.send("BODY <" + QByteArray::fromStdString(posting.messageId(n)) + ">");
  }
  QByteArray joined;
  for (int n = 1; n <= 3; ++n) {
    // An empty line and a time-out both come back as an empty array; only the flag tells them
    // apart. The same goes for the block below, where a missing "." line would otherwise look like
    // a shorter body.
    bool ok = false;
    const QByteArray status = line.readLine(kSilenceMs, &ok);
    ASSERT_TRUE(ok) << "no reply to BODY " << n;
    ASSERT_TRUE(status.startsWith("222 ")) << status.constData();
    bool complete = false;
    const QList<QByteArray> body = line.readBlock(kSilenceMs, &complete);
    ASSERT_TRUE(complete) << "body " << n << " ended after " << body.size() << " lines";
    joined += decodeYencBody(NewsServerTestClient::unstuff(body)).data;
  }
  // Joining the parts in the order of the requests gives the file only if the replies came in that
  // order too, as pipelined commands require.
  EXPECT_EQ(joined, testsupport::generatedFile(posting));
}

// After "gen" and a first number the id carries the file size, the part number, the part size and
// an optional file name. An id is taken only if it names a part that exists: 1,000 bytes in parts
// of 500 have parts 1 and 2, so 3 and 0 are refused.
TEST(NewsServerGeneratedIds, OnlyWellFormedIdsNameAPart) {
  struct Case {
    const char *id;
    bool valid;
  };
  const Case cases[] = {
      {"gen.1.1000.1.500@zendrik.test", true},
      {"<gen.1.1000.2.500.name_x-y.bin@zendrik.test>", true},
      {"gen.1.1000.3.500@zendrik.test", false},  // only 2 parts
      {"gen.1.1000.0.500@zendrik.test", false},  // parts count from 1
      {"gen.1.01000.1.500@zendrik.test", false}, // not canonical
      {"gen.1.1000.1.500.@zendrik.test", false}, // empty name
      {"gen.1.1000.1.500.a/b@zendrik.test", false},
      {"gen.1.1000.1.0@zendrik.test", false},
      {"gen.1.1000.1.16777217@zendrik.test", false}, // part size limit
      {"gen.1.1000.1@zendrik.test", false},
      {"gen.1.1000.1.500@other.test", false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(testsupport::parseGeneratedMessageId(c.id).has_value(), c.valid) << c.id;
  }
  // Part 3 of 2,500 bytes in parts of 1,000 starts at (3 - 1) * 1000 = 2000, and the 500 bytes
  // that remain are its length, not the full part size.
  const auto part = testsupport::parseGeneratedMessageId("gen.5.2500.3.1000@zendrik.test");
  ASSERT_TRUE(part);
  EXPECT_EQ(part->offset(), 2000u);
  EXPECT_EQ(part->length(), 500u);
}

TEST(NewsServerGeneratedIds, NzbListsEveryPartWithItsArticleSize) {
  const GeneratedPosting posting{3, 2500, 1000, "x.bin"};
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("x.nzb"));
  ASSERT_TRUE(testsupport::writeGeneratedNzb(path, {posting}));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray nzb = file.readAll();
  // The quotes around the file name stand inside an XML attribute, so they have to be written as
  // &quot;.
  EXPECT_TRUE(nzb.contains("subject=\"&quot;x.bin&quot; yEnc (1/3)\""));
  EXPECT_TRUE(nzb.contains("<group>alt.binaries.zendrik.test</group>"));
  for (std::uint32_t n = 1; n <= 3; ++n) {
    EXPECT_TRUE(nzb.contains("number=\"" + QByteArray::number(n) + "\">" +
                             QByteArray::fromStdString(posting.messageId(n)) + "</segment>"));
  }
  // Part 3 is built again to learn the size of its whole text, header included, which is what the
  // segment's bytes attribute must state. Only the size is used, so 0 serves as the file's CRC.
  const testsupport::GeneratedArticle article =
      testsupport::buildGeneratedArticle({posting, 3}, 0, "alt.binaries.zendrik.test", false);
  EXPECT_TRUE(nzb.contains("<segment bytes=\"" +
                           QByteArray::number(qulonglong(article.text.size())) +
                           "\" number=\"3\">"));
}

TEST(NewsServerProcessTest, StopsTheServerAndReportsCommands) {
  NewsServerProcess server;
  server.setLogCommands(true);
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  ASSERT_NE(server.port(), 0);
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), server.port());
  ASSERT_TRUE(socket.waitForConnected(testWaitMs(5000)));
  NewsServerTestClient line(socket);
  // Takes the greeting out of the way; otherwise each command() would return the reply to the one
  // before it.
  line.readLine();
  line.command("AUTHINFO USER someone");
  line.command("AUTHINFO PASS hidden");
  // The log reaches the test by another way than the replies, so it may come later than the reply
  // to the same command. commandLog() is read only after the awaited line is there.
  ASSERT_TRUE(server.waitForLog(QStringLiteral("AUTHINFO PASS")));
  const QStringList log = server.commandLog();
  EXPECT_TRUE(log.contains(QStringLiteral("CONN 1 plain")));
  EXPECT_TRUE(log.contains(QStringLiteral("CMD 1 AUTHINFO USER someone")));
  EXPECT_TRUE(log.contains(QStringLiteral("CMD 1 AUTHINFO PASS ****")));
  server.stop();
  EXPECT_FALSE(server.isRunning());
  // Stopping the server must also end the open connection; the client sees that as a close and not
  // as a time-out.
  QByteArray rest;
  EXPECT_TRUE(line.readUntilClosed(rest));
}

// The benchmark's timing log: connection, each command (password masked), the
// moment each reply has left, on the monotonic clock clients also read.
TEST_F(NewsServerTest, TimingLogRecordsRequestsAndSentReplies) {
  const QString path = server.temporaryPath() + QStringLiteral("/timing.log");
  startServer({QStringLiteral("--timing-log"), path});
  // Taken once the server runs and before the client connects, so no entry of this connection may
  // carry an earlier time. The monotonic clock is one for the whole machine, which makes the times
  // of two processes comparable.
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // Microseconds, the unit of the log: 5 s and 250,000,000 ns become 5,250,000.
  const long long before = now.tv_sec * 1000000LL + now.tv_nsec / 1000;
  NewsServerTestClient &line = connectClient();
  EXPECT_TRUE(line.command("AUTHINFO PASS hidden").startsWith("482"));
  EXPECT_TRUE(line.command("BODY <one@zendrik.test>").startsWith("222 "));
  line.readBlock();
  line.send("QUIT");
  QByteArray rest;
  EXPECT_TRUE(line.readUntilClosed(rest));

  QList<QByteArray> events;
  QElapsedTimer waited;
  waited.start();
  // The server may write its last entries after the client has seen the close. So the whole file
  // is read again every 20 ms until the CLOSE entry appears, with the list and the previous time
  // starting afresh on each pass.
  while (waited.elapsed() < testWaitMs(2000) && !events.contains("1 CLOSE")) {
    QThread::msleep(20);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    events.clear();
    long long previous = before;
    for (const QByteArray &text : file.readAll().split('\n')) {
      if (text.isEmpty()) {
        continue;
      }
      // A line is the time, a blank and the event; the times must not run backwards from one line
      // to the next.
      const qsizetype blank = text.indexOf(' ');
      const long long at = text.left(blank).toLongLong();
      EXPECT_GE(at, previous) << text.constData();
      previous = at;
      QByteArray event = text.mid(blank + 1);
      // The number after SENT is checked to be positive and then cut off, so that the list below
      // can be compared as fixed text.
      if (event.startsWith("1 SENT ")) {
        EXPECT_GT(event.mid(7).toLongLong(), 0);
        event = "1 SENT";
      }
      events << event;
    }
  }
  // The first SENT is the greeting, which no request asked for. After it each of the three
  // requests is followed by its own SENT, QUIT included, before the connection closes.
  EXPECT_EQ(events, (QList<QByteArray>{"1 OPEN", "1 SENT", "1 REQ AUTHINFO PASS ****", "1 SENT",
                                       "1 REQ BODY <one@zendrik.test>", "1 SENT", "1 REQ QUIT",
                                       "1 SENT", "1 CLOSE"}));
}

} // namespace
