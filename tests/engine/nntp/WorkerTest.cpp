#include "WorkerTestHost.h"
#include "engine/nntp/Tleechth.h"
#include "foundation/Log.h"
#include "support/GeneratedPosting.h"
#include "support/NewsServerProcess.h"
#include "support/SamplePosting.h"
#include "support/TestCertificates.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

testsupport::GeneratedPosting posting() {
  return {7, 250000, 100000, "movie.bin"};
}

QString msgId(uint part) {
  return QString::fromStdString(posting().messageId(part));
}

Tserver serverAt(const QString &host, quint16 port) {
  Tserver s;
  s.Name = QStringLiteral("test");
  s.Host = host;
  s.Port = QString::number(port);
  return s;
}

// Short ticks (50 ms) and time-outs, so a test sees many of them.
TConnectionSettings quickSettings(int retryDelayTicks) {
  TConnectionSettings c;
  c.TickIntervalMs = 50;
  c.ConnectionTimeout = 10;
  c.ConnectionRetryDelay = retryDelayTicks;
  return c;
}

QByteArray expectedBody(uint part) {
  const auto p = posting();
  const auto article = testsupport::buildGeneratedArticle(
      {p, part}, testsupport::generatedCrc32(p.seed, 0, p.fileSize),
      SamplePosting::Group.toStdString(), false);
  const std::string_view b = article.body();
  return QByteArray(b.data(), qsizetype(b.size()));
}

class WorkerFixture : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_temp.isValid());
    server.addPosting(posting());
    server.setLogCommands(true);
  }
  void TearDown() override {
    for (auto &w : workers) {
      w->requestQuit();
      EXPECT_TRUE(w->waitForEnd(testWaitMs(6000)));
    }
  }

  QStringList articleTask(uint part, const QString &kind = QStringLiteral("MSGID")) {
    TDownloadTask t{kind,
                    msgId(part),
                    QString::number(posting().partSize),
                    QStringLiteral("movie.bin (1/3)"),
                    QString::number(part),
                    QString::number(posting().partCount()),
                    m_temp.filePath("done"),
                    QStringLiteral("0123456789abcdef0123456789abcdef"),
                    SamplePosting::Group,
                    m_temp.filePath("temp"),
                    QStringLiteral("fedcba9876543210fedcba9876543210")};
    return t.toStrings();
  }
  QString partFile(uint part) const {
    return m_temp.filePath("temp/0123456789abcdef0123456789abcdef/part." + QString::number(part));
  }

  Tleechth &startWorker(Tserver s = {}, TConnectionSettings c = {}, int tickMs = 50) {
    s.Name = QStringLiteral("test");
    s.Host = QStringLiteral("127.0.0.1");
    s.Port = QString::number(server.port());
    c.TickIntervalMs = tickMs;
    c.ConnectionTimeout = 10;
    c.ConnectionRetryDelay = 2;
    workers.push_back(std::make_unique<Tleechth>(int(workers.size()), s, c, &host, queues));
    workers.back()->start();
    return *workers.back();
  }

  QList<TDownloadResult> waitForResults(qsizetype n, int timeoutMs = 10000) {
    spinUntil([&] { return queues.FinishList.count() >= n; }, timeoutMs);
    QList<TDownloadResult> out;
    for (TDownloadResult &r : queues.FinishList.takeAll())
      out.append(std::move(r));
    return out;
  }
  int connections() {
    int n = 0;
    for (const QString &l : server.commandLog())
      n += l.startsWith(QLatin1String("CONN ")) ? 1 : 0;
    return n;
  }

  QTemporaryDir m_temp;
  NewsServerProcess server;
  DownloadQueues queues;
  FakeWorkerHost host;
  std::vector<std::unique_ptr<Tleechth>> workers;
};

} // namespace

TEST_F(WorkerFixture, ArticleIsStoredInItsPartFile) {
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  host.tasks.push_back(articleTask(1));
  host.tasks.push_back(articleTask(3));
  startWorker();
  const auto results = waitForResults(2);
  ASSERT_EQ(results.size(), 2);
  for (const auto &r : results) {
    EXPECT_EQ(r.Status, TResultStatus::Done);
    EXPECT_EQ(r.TempDirOrText, m_temp.filePath("temp"));
    EXPECT_GT(r.Bytes, expectedBody(1).size() / 2);
  }
  QFile f(partFile(1));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), expectedBody(1));
  EXPECT_TRUE(QFile::exists(partFile(3)));
  EXPECT_EQ(connections(), 1);
}

// The worker makes a file's part folder once; when the folder went meanwhile
// (the file's parts were cleaned up), the next part still reaches its file.
TEST_F(WorkerFixture, PartFolderRemovedBetweenPartsIsMadeAgain) {
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  host.tasks.push_back(articleTask(1));
  startWorker();
  const auto first = waitForResults(1);
  ASSERT_EQ(first.size(), 1);
  EXPECT_EQ(first[0].Status, TResultStatus::Done);
  ASSERT_TRUE(QFile::exists(partFile(1)));
  ASSERT_TRUE(QDir(QFileInfo(partFile(1)).path()).removeRecursively());
  host.tasks.push_back(articleTask(2));
  const auto second = waitForResults(1);
  ASSERT_EQ(second.size(), 1);
  EXPECT_EQ(second[0].Status, TResultStatus::Done);
  QFile f(partFile(2));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), expectedBody(2));
  EXPECT_EQ(connections(), 1) << "a part that reached its file drops no connection";
}

// Once a worker holds its task, the article travels and its result is queued
// while the main thread is busy elsewhere: rows are queued to the main thread,
// never waited for, and the ticks during the transfer do not read the Pause
// button; the main thread then hears of each result.
TEST_F(WorkerFixture, ArticleArrivesWhileTheMainThreadIsBusy) {
  // Slow enough that the worker's ticks come while the article travels.
  server.addFault(QStringLiteral("slow rate=200000"));
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  host.tasks.push_back(articleTask(2));
  startWorker();
  ASSERT_TRUE(spinUntil([&] { return host.taskRequests >= 1; }));
  // No events served here from now on: a worker that waited for the main
  // thread would wait until the end of this loop, however long it is.
  QElapsedTimer busy;
  busy.start();
  while (queues.FinishList.isEmpty() && busy.elapsed() < testWaitMs(20000))
    QThread::msleep(5);
  ASSERT_EQ(queues.FinishList.count(), 1) << "the worker waited for the busy main thread";
  const auto results = waitForResults(1);
  EXPECT_EQ(results[0].Status, TResultStatus::Done);
  ASSERT_TRUE(spinUntil([&] { return host.resultNotices >= 1; }));
  ASSERT_TRUE(spinUntil([&] {
    return !host.rows.empty() && host.rows.back().Status.startsWith("Article finished [2/");
  }));
  // The rows arrive in the worker's order.
  std::vector<QString> seen;
  for (const auto &row : host.rows)
    if (seen.empty() || seen.back() != row.Status)
      seen.push_back(row.Status);
  const auto at = [&](const QString &prefix) {
    return std::find_if(seen.begin(), seen.end(),
                        [&](const QString &s) { return s.startsWith(prefix); }) -
           seen.begin();
  };
  EXPECT_LT(at("Connected"), at("Downloading Article [2/"));
  EXPECT_LT(at("Downloading Article [2/"), at("Article finished [2/"));
}

TEST_F(WorkerFixture, UnusablePartSizeStillFetchesTheSegmentOnce) {
  // A size of 0, a negative one or none that parses: progress and the reply
  // cap must not divide by it or refuse the body, so no segment comes back
  // again and again.
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  const QStringList sizes = {QStringLiteral("0"), QStringLiteral("abc"), QStringLiteral("-7")};
  for (int i = 0; i < sizes.size(); ++i) {
    QStringList task = articleTask(uint(i + 1));
    task[2] = sizes[i];
    host.tasks.push_back(task);
  }
  startWorker();
  const auto results = waitForResults(3);
  ASSERT_EQ(results.size(), 3);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(sizes[i].toStdString());
    EXPECT_EQ(results[i].Status, TResultStatus::Done);
    QFile f(partFile(uint(i + 1)));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), expectedBody(uint(i + 1)));
  }
  int bodies = 0;
  for (const QString &l : server.commandLog())
    bodies += l.contains(QLatin1String("BODY <")) ? 1 : 0;
  EXPECT_EQ(bodies, 3);
  EXPECT_EQ(connections(), 1);
}

TEST_F(WorkerFixture, HeaderTaskCarriesTheHeaderText) {
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  host.tasks.push_back(articleTask(2, QStringLiteral("HEAD")));
  startWorker();
  const auto results = waitForResults(1);
  ASSERT_EQ(results.size(), 1);
  EXPECT_EQ(results[0].Status, TResultStatus::Done);
  EXPECT_TRUE(results[0].TempDirOrText.contains("Message-ID: <" + msgId(2) + ">"));
  EXPECT_FALSE(QFile::exists(partFile(2)));
}

// Each fault on the first segment, then a good second segment on the same
// worker: the outcome, and whether the connection was kept.
TEST_F(WorkerFixture, SegmentOutcomes) {
  struct Case {
    QString fault;
    bool selectGroup;
    TResultStatus status;
    int connections;
  };
  const QString id1 = msgId(1);
  const std::vector<Case> cases = {
      {"missing code=430 id=" + id1, false, TResultStatus::Error, 1},
      {"missing code=423 id=" + id1, false, TResultStatus::Error, 1},
      {"missing code=499 id=" + id1, false, TResultStatus::Error, 1},
      {"nogroup group=" + SamplePosting::Group + " times=1", true, TResultStatus::Error, 1},
      {"cut bytes=3000 id=" + id1 + " times=1", false, TResultStatus::Retry, 2},
      {"respond cmd=BODY times=1 text=400 go away", false, TResultStatus::Retry, 2},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.fault.toStdString());
    NewsServerProcess s;
    s.addPosting(posting());
    s.setLogCommands(true);
    s.addFault(k.fault);
    ASSERT_TRUE(s.start()) << qPrintable(s.errorString());
    queues.FinishList.clear();
    host.tasks = {articleTask(1), articleTask(2)};
    Tserver ws = serverAt("127.0.0.1", s.port());
    ws.SelectGroup = k.selectGroup;
    Tleechth w(0, ws, quickSettings(1), &host, queues);
    w.start();
    const auto results = waitForResults(2);
    w.requestQuit();
    EXPECT_TRUE(w.waitForEnd(testWaitMs(6000)));
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].Status, k.status);
    EXPECT_EQ(results[0].PartNumber, 1);
    EXPECT_EQ(results[1].Status, TResultStatus::Done);
    int conns = 0;
    for (const QString &l : s.commandLog())
      conns += l.startsWith(QLatin1String("CONN ")) ? 1 : 0;
    EXPECT_EQ(conns, k.connections);
  }
}

TEST_F(WorkerFixture, SelectGroupSendsGroupOnce) {
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  host.tasks = {articleTask(1), articleTask(2)};
  Tserver s;
  s.SelectGroup = true;
  startWorker(s);
  ASSERT_EQ(waitForResults(2).size(), 2);
  int groups = 0;
  for (const QString &l : server.commandLog())
    groups += l.contains(QLatin1String(" GROUP ")) ? 1 : 0;
  EXPECT_EQ(groups, 1);
}

TEST_F(WorkerFixture, VolumeRefusalRaisesTheNoticeAndBacksOff) {
  server.addAccount("user", "secret");
  server.addFault("volume");
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  Tserver s;
  s.LoginRequired = true;
  s.UserName = "user";
  s.Password = "secret";
  startWorker(s);
  startWorker(s);
  ASSERT_TRUE(spinUntil([&] { return host.volumeNotices >= 2; }, 5000));
  // Refused logins back off: with a 2-tick delay, far fewer than one
  // attempt per delay in 2 seconds.
  spinFor(2000);
  int logins = 0;
  for (const QString &l : server.commandLog())
    logins += l.contains(QLatin1String("AUTHINFO USER")) ? 1 : 0;
  EXPECT_LE(logins, 10);
}

// A server that greets and closes at once, or greets with no status number:
// two workers must not reconnect at the speed of the loopback. Every such
// connection counts as a failure, and the waits grow: with a 2-tick (100 ms)
// delay about six connects per worker in 3 s, instead of thousands.
TEST_F(WorkerFixture, ConnectionsLostAtOnceOrBadGreetingsDoNotStorm) {
  for (const QString &fault : {QStringLiteral("drop after=0"),
                               QStringLiteral("greeting text=hello, this is no status line")}) {
    SCOPED_TRACE(fault.toStdString());
    NewsServerProcess s;
    s.setLogCommands(true);
    s.addFault(fault);
    ASSERT_TRUE(s.start()) << qPrintable(s.errorString());
    LogQueue.clear();
    std::vector<std::unique_ptr<Tleechth>> pair;
    for (int i = 0; i < 2; ++i) {
      pair.push_back(std::make_unique<Tleechth>(i, serverAt("127.0.0.1", s.port()),
                                                quickSettings(2), &host, queues));
      pair.back()->start();
    }
    // Connects per second over three seconds.
    QList<int> perSecond;
    int before = 0;
    for (int second = 0; second < 3; ++second) {
      spinFor(1000);
      const int now = int(s.commandLog().filter(QRegularExpression("^CONN ")).size());
      perSecond << now - before;
      before = now;
    }
    for (auto &w : pair) {
      w->requestQuit();
      EXPECT_TRUE(w->waitForEnd(testWaitMs(6000)));
    }
    EXPECT_GE(before, 2);
    for (int n : perSecond)
      EXPECT_LE(n, 10) << "connects per second: " << n;
    EXPECT_LE(before, 16);
    EXPECT_LE(LogQueue.count(), 120);
    bool failureLogged = false;
    for (const auto &e : LogQueue.takeAll())
      failureLogged = failureLogged || e->Text.contains(QLatin1String("Could not connect")) ||
                      e->Text.contains(QLatin1String("lost at once"));
    EXPECT_TRUE(failureLogged);
  }
}

// A certificate the worker refuses: the log and the row say what was wrong
// with it and for which host, not only the error number.
TEST_F(WorkerFixture, RefusedCertificatesSayWhatAndForWhichHost) {
  struct Case {
    const char *name;
    testsupport::TestCertificate certificate;
    bool trustCa;
    QString reason; // part of Qt's text for the refusal, lower case
  };
  testsupport::TestCertificate otherHost;
  otherHost.commonName = QStringLiteral("news.example.invalid");
  otherHost.dnsNames = {QStringLiteral("news.example.invalid")};
  otherHost.ipAddresses.clear();
  testsupport::TestCertificate expired;
  expired.validFrom = -3 * 86400;
  expired.validUntil = -86400;
  const std::vector<Case> cases = {
      {"untrusted issuer", {}, false, QStringLiteral("issuer")},
      {"wrong host name", otherHost, true, QStringLiteral("host name")},
      {"expired", expired, true, QStringLiteral("expired")},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    NewsServerProcess s;
    s.setLogCommands(true);
    s.enableTls();
    QString error;
    ASSERT_TRUE(testsupport::writeTestCertificates(s.temporaryPath(), k.certificate, &error))
        << qPrintable(error);
    ASSERT_TRUE(s.start()) << qPrintable(s.errorString());
    LogQueue.clear();
    host.rows.clear();
    Tserver ws = serverAt("localhost", s.tlsPort());
    ws.UseSSL = true;
    TConnectionSettings cs = quickSettings(100);
    if (k.trustCa)
      cs.CaFile = s.caCertificatePath();
    Tleechth w(0, ws, cs, &host, queues);
    w.start();
    const QString where = QStringLiteral("localhost:") + QString::number(s.tlsPort());
    // The worker logs the refusal, then shows it in its row: both are waited
    // for before it is told to quit.
    QString line;
    bool rowSays = false;
    spinUntil(
        [&] {
          for (const auto &e : LogQueue.takeAll())
            if (e->Text.contains(QLatin1String("Could not connect")))
              line = e->Text;
          for (const auto &row : host.rows)
            rowSays =
                rowSays || (row.Name.contains(where) && row.Name.toLower().contains(k.reason));
          return !line.isEmpty() && rowSays;
        },
        8000);
    w.requestQuit();
    EXPECT_TRUE(w.waitForEnd(testWaitMs(6000)));
    EXPECT_TRUE(line.contains(QStringLiteral("Error 10200 - TLS certificate of ") + where +
                              QStringLiteral(" refused")))
        << line.toStdString();
    EXPECT_TRUE(line.toLower().contains(k.reason)) << line.toStdString();
    EXPECT_TRUE(rowSays);
    EXPECT_EQ(s.commandLog().filter(QStringLiteral("CMD ")).size(), 0);
  }
}

TEST_F(WorkerFixture, GetGroupsReplacesTheGroupList) {
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  queues.GroupListLines.push(QStringLiteral("old.group 1 1 y"));
  host.tasks.push_back(TSpecialJob::getGroups().toStrings());
  startWorker();
  const auto results = waitForResults(1);
  ASSERT_EQ(results.size(), 1);
  EXPECT_EQ(results[0].Status, TResultStatus::GetGroups);
  const auto lines = queues.GroupListLines.takeAll();
  ASSERT_FALSE(lines.empty());
  for (const QString &l : lines)
    EXPECT_NE(l, QStringLiteral("old.group 1 1 y"));
  EXPECT_TRUE(lines.front().startsWith(SamplePosting::Group) || lines.size() > 1);
}

TEST_F(WorkerFixture, GetGroupsRefusedByTheServerEndsWithItsAnswer) {
  server.addFault(QStringLiteral("respond cmd=LIST text=502 Permission denied"));
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  host.tasks.push_back(TSpecialJob::getGroups().toStrings());
  startWorker();
  const auto results = waitForResults(1);
  ASSERT_EQ(results.size(), 1);
  EXPECT_EQ(results[0].Status, TResultStatus::GetGroups);
  EXPECT_TRUE(results[0].TempDirOrText.startsWith(QStringLiteral("502")))
      << qPrintable(results[0].TempDirOrText);
  // Not asked again: the job is not put back for a refusal.
  QTest::qWait(300);
  EXPECT_TRUE(queues.SpecialJobs.isEmpty());
}

TEST_F(WorkerFixture, XpatMatchesThenXover) {
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  host.tasks.push_back(
      TSpecialJob{"XPAT", SamplePosting::Group, "*movie*", "subject", "", ""}.toStrings());
  startWorker();
  ASSERT_TRUE(spinUntil([&] { return host.xpatDone == 1; }));
  EXPECT_EQ(host.advancedTo, 3);
  const auto jobs = queues.XoverJobs.takeAll();
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0], (TXoverJob{SamplePosting::Group, 1, 1}));
  EXPECT_EQ(jobs[2], (TXoverJob{SamplePosting::Group, 3, 3}));
  EXPECT_EQ(queues.XPATMatchTotal, 3);
  host.tasks.push_back(TXoverTask{"XOVER", SamplePosting::Group, "1-3", "1", "3"}.toStrings());
  ASSERT_TRUE(spinUntil([&] { return queues.XoverResults.count() == 3; }));
  const auto overview = queues.XoverResults.takeAll();
  EXPECT_TRUE(overview[0].OverviewLine.startsWith("1\t"));
  EXPECT_EQ(overview[0].Group, SamplePosting::Group);
}

TEST_F(WorkerFixture, XoverTimeOutPutsTheRangeBack) {
  server.addFault("silent after=1"); // GROUP answered, XOVER never
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  host.tasks.push_back(
      TXoverTask{"XOVER", SamplePosting::Group, "5000-5099", "17", "120"}.toStrings());
  startWorker();
  ASSERT_TRUE(spinUntil([&] { return queues.XoverJobs.count() == 100; }, 5000));
  const auto jobs = queues.XoverJobs.takeAll();
  EXPECT_EQ(jobs.front(), (TXoverJob{SamplePosting::Group, 5000, 17}));
  EXPECT_EQ(jobs.back(), (TXoverJob{SamplePosting::Group, 5099, 17}));
}

TEST_F(WorkerFixture, ShutdownIsBoundedWithASilentServer) {
  server.addFault("silent after=1"); // GROUP answered, BODY never
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  host.tasks.push_back(articleTask(1));
  Tserver s;
  s.SelectGroup = true;
  TConnectionSettings c;
  Tleechth &w = startWorker(s, c);
  ASSERT_TRUE(spinUntil([&] { return w.tickState() == 4; }, 5000));
  QElapsedTimer t;
  t.start();
  w.requestQuit();
  EXPECT_TRUE(w.waitForEnd(testWaitMs(6000)));
  EXPECT_LT(t.elapsed(), testWaitMs(4500));
  const auto results = waitForResults(1, 100);
  ASSERT_EQ(results.size(), 1);
  EXPECT_EQ(results[0].Status, TResultStatus::GiveBack); // the task went back, uncounted
}

TEST_F(WorkerFixture, QuitBeforeTheLoopRuns) {
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  Tleechth &w = startWorker();
  w.requestQuit();
  EXPECT_TRUE(w.waitForEnd(testWaitMs(6000)));
}

TEST_F(WorkerFixture, DisableAndEnable) {
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  TConnectionSettings c;
  Tleechth &w = startWorker({}, c);
  // Posted at once, maybe before the worker's loop runs: it waits for it.
  w.PostEnable(true);
  ASSERT_TRUE(spinUntil([&] { return w.tickState() == 2 && host.reshares >= 1; }, 5000));
  EXPECT_TRUE(w.isDisabled());
  w.PostEnable(false);
  ASSERT_TRUE(spinUntil([&] { return !w.isDisabled() && host.reshares >= 2; }, 5000));
}

TEST(AddressRotation, RefusedAddressesAreSkippedInTurn) {
  const QHostAddress a(QStringLiteral("127.0.0.1")), b(QStringLiteral("127.0.0.2"));
  TAddressRotation r;
  EXPECT_EQ(r.choose({a, b}), a);
  r.advance(); // a refused
  EXPECT_EQ(r.choose({a, b}), b);
  EXPECT_EQ(r.choose({a, b}), b); // b worked: it stays
  r.advance();
  EXPECT_EQ(r.choose({a, b}), a); // past the last: the first again
  r.advance();
  EXPECT_EQ(r.choose({b}), b); // another list: its first
  EXPECT_TRUE(r.choose({}).isNull());
}

// An idle worker told of new work asks for it at once: with a tick far
// longer than the test, only the wake can start the fetch.
TEST_F(WorkerFixture, NewWorkIsAskedForAtOnceNotAtTheNextTick) {
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  Tleechth &w = startWorker({}, {}, 600'000);
  // Connected (kept while idle), then asked for a task once.
  ASSERT_TRUE(spinUntil([&] { return connections() == 1 && host.taskRequests >= 1; }, 5000));
  const int asked = host.taskRequests;
  host.tasks.push_back(articleTask(1));
  spinFor(200);
  EXPECT_EQ(host.taskRequests, asked) << "no tick in between";
  w.PostWorkArrived();
  const auto results = waitForResults(1, 5000);
  ASSERT_EQ(results.size(), 1);
  EXPECT_EQ(results[0].Status, TResultStatus::Done);
  EXPECT_TRUE(QFile::exists(partFile(1)));
}

TEST_F(WorkerFixture, IdleConnectionIsClosedWhenNotKept) {
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  TConnectionSettings c;
  c.ConnectedWhileIdle = false;
  // Without a task no connection is made at all.
  Tleechth &w = startWorker({}, c);
  ASSERT_TRUE(spinUntil([&] { return host.taskRequests >= 3; }, 5000));
  EXPECT_EQ(connections(), 0);
  // A task makes the connection; it is given back first, as no task is kept
  // without one.
  host.tasks.push_back(articleTask(1));
  const auto results = waitForResults(1);
  ASSERT_EQ(results.size(), 1);
  EXPECT_EQ(results[0].Status, TResultStatus::GiveBack);
  // Five idle ticks later the connection says QUIT and is not made again.
  ASSERT_TRUE(spinUntil(
      [&] { return server.commandLog().filter(QStringLiteral(" QUIT")).size() == 1; }, 3000));
  spinFor(400);
  EXPECT_EQ(connections(), 1);
  EXPECT_EQ(w.tickState(), 0);
}

TEST_F(WorkerFixture, PauseLetsTheRunningFetchEndAndHandsOutNothingMore) {
  server.addFault("slow rate=400000");
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  host.tasks = {articleTask(1), articleTask(2)};
  Tleechth &w = startWorker();
  ASSERT_TRUE(spinUntil([&] { return w.tickState() == 4; }, 5000));
  host.paused = true;
  const auto first = waitForResults(1);
  ASSERT_EQ(first.size(), 1);
  EXPECT_EQ(first[0].Status, TResultStatus::Done);
  EXPECT_EQ(first[0].PartNumber, 1);
  const int requests = host.taskRequests;
  spinFor(400);
  EXPECT_EQ(host.taskRequests, requests);
  EXPECT_TRUE(queues.FinishList.isEmpty());
  host.paused = false;
  const auto second = waitForResults(1);
  ASSERT_EQ(second.size(), 1);
  EXPECT_EQ(second[0].PartNumber, 2);
  EXPECT_EQ(connections(), 1);
}
