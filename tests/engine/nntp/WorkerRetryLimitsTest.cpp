// Segments whose transfer never succeeds on a server: each is given up on it
// after a bounded number of tries with waits between them, then taken by the
// next server group, and missing when no group can deliver it. The NZB claims
// every segment as bytes="0", as some do; the import makes that 1.

#include "DownloadRig.h"
#include "engine/queue/QueueTreeNode.h"
#include "support/GeneratedFiles.h"
#include "support/GeneratedPosting.h"
#include "support/NewsServerProcess.h"
#include "support/SamplePosting.h"
#include "support/TestWaits.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Six parts, five of them faulty on the first server; and one part of 5 MB,
// far larger than the 1 byte claimed for it (plus the 4 MB allowed).
const testsupport::GeneratedPosting Faulty{21, 600'000, 100'000, "faulty.bin"};
const testsupport::GeneratedPosting Large{22, 5'000'000, 5'000'000, "large.bin"};

QString idOf(const testsupport::GeneratedPosting &p, uint part) {
  return QString::fromStdString(p.messageId(part));
}

struct Case {
  const char *what;
  const testsupport::GeneratedPosting *posting;
  uint part;
  QString fault;    // on the first server; empty: none
  int triesOnFirst; // BODY commands for the part at the first server
};

std::vector<Case> cases() {
  auto rule = [](const char *text, uint part) {
    return QString::fromLatin1(text) + QStringLiteral(" id=") + idOf(Faulty, part);
  };
  return {
      {"100 MB line without a line end", &Faulty, 1, rule("longline bytes=100000000", 1), 3},
      {"body that never ends", &Faulty, 2, rule("endless", 2), 3},
      {"server that stalls mid-body", &Faulty, 3, rule("stall bytes=2000", 3), 3},
      {"server that always cuts at this article", &Faulty, 4, rule("cut bytes=3000", 4), 3},
      {"server that does not have it", &Faulty, 5, rule("missing code=430", 5), 1},
      {"reply larger than its claim + 4 MB", &Large, 1, QString(), 3},
  };
}

int bodies(NewsServerProcess &server, const QString &id) {
  return int(server.commandLog().filter(QStringLiteral("BODY <") + id + QLatin1Char('>')).size());
}

// The NZB of both postings with every segment's size given as 0.
bool writeZeroSizedNzb(const QString &path) {
  if (!testsupport::writeGeneratedNzb(path, {Faulty, Large}, SamplePosting::Group)) {
    return false;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return false;
  }
  QString text = QString::fromUtf8(file.readAll());
  file.close();
  text.replace(QRegularExpression(QStringLiteral("bytes=\"\\d+\"")), QStringLiteral("bytes=\"0\""));
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) > 0;
}

// The highest resident memory of this process so far, in bytes.
qint64 peakResidentBytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) {
    return 0;
  }
  for (const QByteArray &line : status.readAll().split('\n')) {
    if (line.startsWith("VmHWM:")) {
      return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
  }
  return 0;
}

quint16 unusedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

class RetryLimits : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    for (NewsServerProcess *s : {&first, &second}) {
      s->addPosting(Faulty);
      s->addPosting(Large);
      s->setLogCommands(true);
    }
    for (const Case &k : cases()) {
      if (!k.fault.isEmpty()) {
        first.addFault(k.fault);
      }
    }
    ASSERT_TRUE(first.start()) << qPrintable(first.errorString());
    ASSERT_TRUE(writeZeroSizedNzb(m_dir.filePath("zero.nzb")));
    // Ticks of 20 ms: a stall is noticed after 300 ms, a reconnect waits 20 ms
    // and more; retries wait 50 ms, then 100 ms.
    rig.connection.TickIntervalMs = 20;
    rig.connection.ConnectionTimeout = 15;
    ASSERT_TRUE(rig.importNzb(m_dir.filePath("zero.nzb"), "zero", m_dir.filePath("done")));
  }

  QueueTreeNode *fileOf(const testsupport::GeneratedPosting &p) {
    QueueTreeNode *c = rig.model.collection(0);
    for (int i = 0; i < c->childCount(); ++i) {
      if (c->child(i)->Name.contains(QString::fromStdString(p.name))) {
        return c->child(i);
      }
    }
    return nullptr;
  }
  bool failedOnFirstServer(const Case &k) {
    QueueTreeNode *file = fileOf(*k.posting);
    return file && (rig.model.FailedGroups(file, int(k.part) - 1) & ServerGroupBit(0)) != 0;
  }

  QTemporaryDir m_dir;
  NewsServerProcess first;
  NewsServerProcess second;
  DownloadRig rig{m_dir.filePath("temp")};
};

} // namespace

// With a second server group (GetParam()), every segment is given up on the
// first server and taken by the second; the one larger than any server may
// send is missing in the end. Without one, each faulty segment is missing and
// the files go to the decoder incomplete, for repair.
TEST_P(RetryLimits, FaultySegmentsEndOnTheNextServerOrMissing) {
  const bool withSecond = GetParam();
  QElapsedTimer timer;
  timer.start();
  const qint64 memoryBefore = peakResidentBytes();
  ASSERT_EQ(rig.model.collection(0)->child(0)->PartSizes[0], 1) << "the import's size of bytes=0";
  rig.addServer(first.port(), 2);
  quint16 secondPort = 0;
  if (withSecond) {
    // Configured from the start, started once the first server gave up: so
    // every segment is tried there first.
    secondPort = unusedPort();
    rig.addServer(secondPort, 2);
  }
  rig.connect();
  if (withSecond) {
    ASSERT_TRUE(spinUntil(
        [&] {
          for (const Case &k : cases()) {
            if (!failedOnFirstServer(k)) {
              return false;
            }
          }
          return true;
        },
        20000));
    second.addArguments({QStringLiteral("--port"), QString::number(secondPort)});
    ASSERT_TRUE(second.start()) << qPrintable(second.errorString());
  }
  ASSERT_TRUE(rig.waitForDecoderJobs(2, 20000)) << rig.DecoderJobs.count();
  for (const Case &k : cases()) {
    SCOPED_TRACE(k.what);
    QueueTreeNode *file = fileOf(*k.posting);
    ASSERT_TRUE(file);
    const QString id = idOf(*k.posting, k.part);
    EXPECT_EQ(bodies(first, id), k.triesOnFirst);
    const bool fetchable = k.posting != &Large;
    const char state = file->PartStates[int(k.part) - 1];
    if (withSecond && fetchable) {
      EXPECT_EQ(state, '3');
      EXPECT_EQ(bodies(second, id), 1);
    } else {
      EXPECT_EQ(state, '0');
      EXPECT_TRUE(file->Incomplete);
      EXPECT_EQ(bodies(second, id), withSecond ? 3 : 0);
    }
  }
  EXPECT_EQ(fileOf(Faulty)->Incomplete, !withSecond);
  EXPECT_EQ(fileOf(Faulty)->PartStates[5], '3');
  // Neither the 100 MB line nor the endless body was held in memory.
  EXPECT_LT(peakResidentBytes() - memoryBefore, qint64(64) << 20);
  EXPECT_LT(timer.elapsed(), testWaitMs(12000));
  EXPECT_TRUE(rig.disconnect());
}

INSTANTIATE_TEST_SUITE_P(Servers, RetryLimits, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return info.param ? std::string("WithASecondServerGroup")
                                             : std::string("WithOneServer");
                         });
