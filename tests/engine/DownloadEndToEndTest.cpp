#include "DownloadRig.h"
#include "engine/decode/ArticleCache.h"
#include "engine/queue/QueueTreeNode.h"
#include "support/GeneratedFiles.h"
#include "support/GeneratedPosting.h"
#include "support/NewsServerProcess.h"
#include "support/SamplePosting.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::vector<testsupport::GeneratedPosting> postings() {
  return {{11, 1'300'000, 250'000, "alpha.bin"}, {12, 600'000, 200'000, "beta.bin"}};
}

QByteArray expectedBody(const testsupport::GeneratedPosting &p, uint part) {
  const auto article = testsupport::buildGeneratedArticle(
      {p, part}, testsupport::generatedCrc32(p.seed, 0, p.fileSize),
      SamplePosting::Group.toStdString(), false);
  const std::string_view b = article.body();
  return QByteArray(b.data(), qsizetype(b.size()));
}

QString messageId(const testsupport::GeneratedPosting &p, uint part) {
  return QString::fromStdString(p.messageId(part));
}

int countLog(NewsServerProcess &server, const QString &text) {
  int n = 0;
  for (const QString &l : server.commandLog())
    n += l.contains(text) ? 1 : 0;
  return n;
}

class EndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    for (const auto &p : postings())
      server.addPosting(p);
    server.setLogCommands(true);
  }

  // Starts the server, imports the postings' NZB and connects.
  void startAndConnect(int connections, const std::vector<testsupport::GeneratedPosting> &ps) {
    ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
    const QString nzb = m_dir.filePath("post.nzb");
    ASSERT_TRUE(testsupport::writeGeneratedNzb(nzb, ps, SamplePosting::Group));
    ASSERT_TRUE(rig.importNzb(nzb, QStringLiteral("post"), m_dir.filePath("done")));
    ASSERT_EQ(rig.model.collectionCount(), 1);
    rig.addServer(server.port(), connections);
    rig.connect();
  }
  QueueTreeNode *fileNamed(const QString &name) {
    QueueTreeNode *c = rig.model.collection(0);
    for (int i = 0; i < c->childCount(); ++i)
      if (c->child(i)->Name.contains(name))
        return c->child(i);
    return nullptr;
  }
  QByteArray partFile(QueueTreeNode *file, int part) {
    QFile f(file->TempDir + "/" + file->Id + "/part." + QString::number(part));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  QTemporaryDir m_dir;
  NewsServerProcess server;
  DownloadRig rig{m_dir.filePath("temp")};
};

} // namespace

TEST_F(EndToEnd, EverySegmentReachesItsPartFileAndEachFileTheDecoder) {
  // Jobs that must not hold up the segments: an XPAT job left over from an
  // ended search and one of a kind nobody knows.
  rig.queues.SpecialJobs.push(TSpecialJob{"XPAT", SamplePosting::Group, "*", "subject", "", ""});
  rig.queues.SpecialJobs.push(TSpecialJob{"BOGUS", "", "", "", "", ""});
  startAndConnect(4, postings());
  EXPECT_EQ(rig.control.count(), 4);
  ASSERT_TRUE(rig.waitForDecoderJobs(2, 20000)) << rig.DecoderJobs.count();
  for (const auto &p : postings()) {
    QueueTreeNode *file = fileNamed(QString::fromStdString(p.name));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->PartStates, QByteArray(int(p.partCount()), '3'));
    for (uint part = 1; part <= p.partCount(); ++part)
      EXPECT_EQ(partFile(file, int(part)), expectedBody(p, part)) << p.name << " " << part;
    EXPECT_FALSE(file->Incomplete);
  }
  EXPECT_EQ(rig.model.QueueRemainingBytes, 0);
  EXPECT_EQ(countLog(server, "CONN "), 4);
  // The rows show every slot and its server.
  ASSERT_EQ(rig.control.rows().size(), 4);
  EXPECT_EQ(rig.control.rows()[3].Server, QStringLiteral("loopback 1"));
  EXPECT_EQ(rig.queues.SpecialJobs.count(), 1); // the stale XPAT job stays, the unknown one went
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(rig.disconnect());
  EXPECT_LT(t.elapsed(), testWaitMs(4000));
  EXPECT_TRUE(rig.control.rows().isEmpty());
}

TEST_F(EndToEnd, SegmentsGoToTheArticleCacheWhileItHasRoom) {
  TArticleCache cache;
  rig.factory.setArticleCache(&cache);
  rig.options.ArticleCacheSize = 100'000'000;
  startAndConnect(3, postings());
  ASSERT_TRUE(rig.waitForDecoderJobs(2, 20000));
  const auto p = postings()[1];
  QueueTreeNode *file = fileNamed(QString::fromStdString(p.name));
  ASSERT_TRUE(file);
  EXPECT_EQ(cache.entryCount(), int(postings()[0].partCount() + p.partCount()));
  EXPECT_EQ(cache.TakeCachedArticle(file->Id, 2).value_or(QByteArray()), expectedBody(p, 2));
  EXPECT_FALSE(QDir(file->TempDir + "/" + file->Id).exists());
  cache.ReleaseCachedArticles(file->Id);
}

TEST_F(EndToEnd, OutcomesUnderScriptedFaults) {
  const auto p = postings()[1];
  const QString id2 = messageId(p, 2);
  struct Case {
    QString fault;
    int retryCount;
    bool incomplete;
    int bodyCommands; // BODY commands for part 2
  };
  const std::vector<Case> cases = {
      // A cut transfer is retried after a short wait, on a new connection.
      {"cut bytes=5000 id=" + id2 + " times=1", 0, false, 2},
      // A missing article is asked for RetryCount more times, then given up.
      {"missing code=430 id=" + id2, 2, true, 3},
      // It may also turn up on a later try.
      {"missing code=430 id=" + id2 + " times=1", 2, false, 2},
  };
  rig.mainTimer.stop(); // each case has its own rig on the shared result list
  for (const Case &k : cases) {
    SCOPED_TRACE(k.fault.toStdString());
    QTemporaryDir dir;
    NewsServerProcess s;
    s.addPosting(p);
    s.setLogCommands(true);
    s.addFault(k.fault);
    ASSERT_TRUE(s.start()) << qPrintable(s.errorString());
    DownloadRig r(dir.filePath("temp"));
    r.options.RetryCount = k.retryCount;
    r.handout.setRetryDelay(0.1 / 60.0); // 100 ms
    ASSERT_TRUE(testsupport::writeGeneratedNzb(dir.filePath("p.nzb"), {p}, SamplePosting::Group));
    ASSERT_TRUE(r.importNzb(dir.filePath("p.nzb"), "p", dir.filePath("done")));
    r.addServer(s.port(), 1);
    r.connect();
    ASSERT_TRUE(r.waitForDecoderJobs(1, 15000));
    QueueTreeNode *file = r.model.collection(0)->child(0);
    EXPECT_EQ(file->Incomplete, k.incomplete);
    EXPECT_EQ(file->PartStates[1], k.incomplete ? '0' : '3') << file->PartStates.toStdString();
    EXPECT_EQ(countLog(s, "BODY <" + id2 + ">"), k.bodyCommands);
    EXPECT_EQ(r.model.QueueRemainingBytes, 0);
    EXPECT_TRUE(r.disconnect());
  }
}

TEST_F(EndToEnd, UsedUpVolumeGivesOneNoticeAndDisconnects) {
  server.addAccount("user", "secret");
  server.addFault("volume");
  int notices = 0;
  rig.host.setNoVolumeDelay(100);
  rig.host.setNoVolumeMessage([&] { ++notices; });
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  Tserver &s = rig.addServer(server.port(), 5);
  s.LoginRequired = true;
  s.UserName = "user";
  s.Password = "secret";
  rig.connect();
  ASSERT_TRUE(spinUntil([&] { return notices == 1; }, 8000));
  EXPECT_FALSE(rig.control.ConnectButtonDown);
  EXPECT_EQ(rig.control.count(), 0);
  EXPECT_TRUE(rig.control.ConnectionsStopped);
  spinFor(300);
  EXPECT_EQ(notices, 1);
}

TEST_F(EndToEnd, RefusedLoginIsNotRetriedAtFullRate) {
  server.addAccount("user", "secret");
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  Tserver &s = rig.addServer(server.port(), 4);
  s.LoginRequired = true;
  s.UserName = "user";
  s.Password = "wrong";
  rig.connect();
  // At full rate (a 1-tick delay of 50 ms) four connections would log in
  // about 60 times in 1.5 s; backing off, each tries about five times.
  spinFor(1500);
  const int logins = countLog(server, "AUTHINFO USER");
  EXPECT_GE(logins, 4);
  EXPECT_LE(logins, 30);
  EXPECT_TRUE(rig.control.rows()[0].Action.startsWith(QStringLiteral("Could not connect")))
      << rig.control.rows()[0].Action.toStdString();
}

TEST_F(EndToEnd, DisconnectIsBoundedWithASilentServer) {
  server.addFault("silent after=1"); // GROUP answered, BODY never
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  ASSERT_TRUE(
      testsupport::writeGeneratedNzb(m_dir.filePath("p.nzb"), postings(), SamplePosting::Group));
  ASSERT_TRUE(rig.importNzb(m_dir.filePath("p.nzb"), "p", m_dir.filePath("done")));
  rig.connection.ConnectionTimeout = 1000; // the fetch never times out by itself
  rig.addServer(server.port(), 3).SelectGroup = true;
  rig.connect();
  ASSERT_TRUE(spinUntil([&] { return countLog(server, " BODY ") == 3; }, 8000));
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(rig.disconnect());
  EXPECT_LT(t.elapsed(), testWaitMs(4500));
  // The three segments went back to the queue.
  rig.results.updatefinishlist();
  EXPECT_EQ(rig.model.collection(0)->RunningParts, 0);
}

TEST_F(EndToEnd, SearchAndGroupListResultsReachTheirLists) {
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  rig.addServer(server.port(), 2);
  // A search running as the search tab starts it.
  rig.host.ShowXPATRunning();
  rig.queues.SpecialJobs.push(
      TSpecialJob{"XPAT", SamplePosting::Group, "*alpha*", "subject", "", ""});
  rig.queues.SpecialJobs.push(TSpecialJob::getGroups());
  // The rows of the connections that fetch the overviews: "first/total".
  QStringList xoverRows;
  rig.control.setRowObservers(
      [&](int index) {
        const TThreadRow &row = rig.control.rows().at(index);
        if (row.Action == QLatin1String("XOVER")) {
          xoverRows << row.Description;
        }
      },
      [] {});
  rig.connect();
  const int matches = int(postings()[0].partCount());
  ASSERT_TRUE(spinUntil([&] { return rig.queues.XoverResults.count() == matches; }, 10000))
      << rig.queues.XoverResults.count();
  ASSERT_TRUE(spinUntil([&] { return !xoverRows.isEmpty(); }, 5000));
  for (const QString &shown : std::as_const(xoverRows)) {
    // The total is the matches found when the range was handed out.
    const QStringList numbers = shown.split('/');
    ASSERT_EQ(numbers.size(), 2) << qPrintable(shown);
    EXPECT_GE(numbers[0].toInt(), 1) << qPrintable(shown);
    EXPECT_GE(numbers[1].toInt(), numbers[0].toInt()) << qPrintable(shown);
    EXPECT_LE(numbers[1].toInt(), matches) << qPrintable(shown);
  }
  // The other connection may fetch the last overview before the searching
  // one reports the search's end.
  EXPECT_TRUE(spinUntil([&] { return rig.handout.XPATButtons.XPATSearchDone; }, 5000));
  EXPECT_EQ(rig.host.XpatEdits.From,
            QString::number(postings()[0].partCount() + postings()[1].partCount() + 1));
  for (const TXoverResult &r : rig.queues.XoverResults.takeAll()) {
    EXPECT_EQ(r.Group, SamplePosting::Group);
    EXPECT_TRUE(r.OverviewLine.contains("alpha.bin")) << r.OverviewLine.toStdString();
  }
  ASSERT_TRUE(spinUntil([&] { return rig.results.GroupListLoaded; }, 5000));
  // The hand-out shows the search as ended once its last range is out.
  QStringList task;
  rig.handout.GTask(task);
  EXPECT_TRUE(rig.handout.XPATButtons.SearchEnabled);
}

TEST_F(EndToEnd, TlsConnectionsCheckTheCertificateAndTheName) {
  server.enableTls();
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  ASSERT_TRUE(
      testsupport::writeGeneratedNzb(m_dir.filePath("p.nzb"), postings(), SamplePosting::Group));
  ASSERT_TRUE(rig.importNzb(m_dir.filePath("p.nzb"), "p", m_dir.filePath("done")));
  // Without the test CA nothing is trusted: no command is ever sent.
  Tserver &s = rig.addServer(server.tlsPort(), 2);
  s.UseSSL = true;
  s.Host = QStringLiteral("localhost");
  rig.connect();
  ASSERT_TRUE(spinUntil(
      [&] { return rig.control.rows()[0].Action.startsWith(QStringLiteral("Could not connect")); },
      8000));
  EXPECT_EQ(countLog(server, "CMD "), 0);
  EXPECT_TRUE(rig.disconnect());
  // With it, the named host downloads everything.
  rig.connection.CaFile = server.caCertificatePath();
  rig.connect();
  ASSERT_TRUE(rig.waitForDecoderJobs(2, 20000));
  EXPECT_EQ(rig.control.rows()[0].Ssl, 1);
  EXPECT_EQ(rig.model.QueueRemainingBytes, 0);
}
