// The real program, started as a user would start it (an NZB, /connect and
// /quitwhendone) against the project's loopback news server, killed without
// warning at random moments while it imports, downloads and decodes, and
// started again each time; and the same with a disk that fills up and is
// then freed. Every file must come out right, the queue must never be lost,
// and what was downloaded before a kill must not be fetched again.
#include "ProgramFiles.h"
#include "ProgramProcess.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueStore.h"
#include "foundation/ServersFile.h"
#include "support/LoopbackServers.h"
#include "support/NewsServerProcess.h"
#include "support/PrivateHome.h"
#include "support/SamplePosting.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

constexpr int Connections = 2;
// Per connection: the download takes some seconds, so there is time to
// land a kill in it.
constexpr int ServerRate = 200'000;
// The queue is on disk about two seconds after a change; this long after,
// also on a busy machine (scaled in the slower builds).
constexpr int SaveWithinMs = 3000;

// Small parts, so a kill lands between many of them.
TSampleLayout crashTestLayout() {
  TSampleLayout layout;
  layout.Sizes = {1'400'000, 1'100'000, 900'000, 700'000, 450'000};
  layout.PartSize = 64'000;
  layout.BaseName = QStringLiteral("crash-test");
  return layout;
}

class CrashRecovery : public ::testing::Test {
protected:
  void SetUp() override {
    QString error;
    ASSERT_TRUE(posting.build(&error)) << qPrintable(error);
    if (!posting.hasPar2()) {
      GTEST_SKIP() << "par2 is not installed";
    }
    zeroByteSegments(2);
    server.addSpool(posting.spoolFolder());
    for (const auto &p : posting.postings()) {
      server.addPosting(p, SamplePosting::Group);
    }
    server.addFault(QStringLiteral("slow rate=%1").arg(ServerRate));
    server.setLogCommands(true);
    ASSERT_TRUE(server.start()) << qPrintable(server.errorString());

    const QString misc = home.dataFolder() + QStringLiteral("/misc");
    QDir().mkpath(misc);
    QDir().mkpath(downloads());
    TMultiservers servers;
    AppendLoopbackGroup(servers, server.port(), Connections);
    ASSERT_TRUE(saveServersTo(servers, misc, QStringLiteral("servers.zdk"), &error))
        << qPrintable(error);
    QFile config(misc + QStringLiteral("/config.zdk"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // A file already in the download folder is not skipped: what the program
    // decoded before a kill must be known from its queue and part files.
    config.write("[Basic]\r\nDownloadDir=" + downloads().toUtf8() +
                 "/\r\n[Dialogs]\r\nClose=0\r\n[Startup]\r\nVersion=0\r\n"
                 "[UIMisc]\r\nSkipFileIfExists=0\r\n");
    config.close();

    for (const TSampleFile &f : posting.files()) {
      if (!f.recoveryVolume) {
        expected << f.name;
      }
    }
    articles = 0;
    for (const auto &p : posting.postings()) {
      articles += int(p.partCount());
    }
    const quint32 seed = QRandomGenerator::global()->generate();
    random.seed(seed);
    RecordProperty("seed", int(seed));
    std::printf("random seed %u\n", seed);
  }

  QString downloads() const { return home.filePath(QStringLiteral("downloads")); }
  QString queueFolder() const { return home.dataFolder() + QStringLiteral("/queue"); }

  // The segments of one file given as bytes="0", as some posters' NZBs do.
  void zeroByteSegments(int fileIndex) {
    QFile file(posting.nzbPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString xml = QString::fromUtf8(file.readAll());
    file.close();
    const QString name = QString::fromStdString(posting.postings()[size_t(fileIndex)].fileName());
    const qsizetype from = xml.indexOf(name);
    const qsizetype to = xml.indexOf(QStringLiteral("</file>"), from);
    ASSERT_GT(from, 0);
    QString element = xml.mid(from, to - from);
    element.replace(QRegularExpression(QStringLiteral("bytes=\"\\d+\"")),
                    QStringLiteral("bytes=\"0\""));
    xml.replace(from, to - from, element);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(xml.toUtf8());
  }

  // Article requests per message id, as the server saw them.
  QHash<QString, int> fetches() {
    QHash<QString, int> count;
    for (const QString &line : server.commandLog()) {
      const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      if (words.size() >= 4 && words[0] == QLatin1String("CMD") &&
          (words[2].compare(QLatin1String("BODY"), Qt::CaseInsensitive) == 0 ||
           words[2].compare(QLatin1String("ARTICLE"), Qt::CaseInsensitive) == 0)) {
        ++count[words[3]];
      }
    }
    return count;
  }
  int fetchedTotal() {
    int n = 0;
    for (int c : fetches()) {
      n += c;
    }
    if (n > fetchedAtStart && !downloading.isValid()) {
      downloading.start(); // this run imported and began to download
    }
    return n;
  }
  int fetchedTwice() {
    int n = 0;
    for (int c : fetches()) {
      n += c - 1;
    }
    return n;
  }

  int collectionsOnDisk() const {
    QueueModel model;
    QueueStore(model).downloadtreeLoad(queueFolder(), QString());
    return model.collectionCount();
  }
  QString queueDump() const {
    QueueModel model;
    QueueStore(model).downloadtreeLoad(queueFolder(), QString());
    QString text = QStringLiteral("\nsaved queue:\n");
    for (int c = 0; c < model.collectionCount(); ++c) {
      for (int f = 0; f < model.collection(c)->childCount(); ++f) {
        const QueueTreeNode *file = model.collection(c)->child(f);
        text += QStringLiteral("%1 state %2 parts %3 pending %4\n")
                    .arg(file->Name)
                    .arg(file->State)
                    .arg(QString::fromLatin1(file->PartStates))
                    .arg(file->DecodePending);
      }
    }
    text += QStringLiteral("files: ") + filesBelow(downloads()).join(QLatin1Char(' '));
    const QString logs = home.dataFolder() + QStringLiteral("/log");
    for (const QString &name : QDir(logs).entryList({QStringLiteral("*.log")}, QDir::Files)) {
      QFile log(logs + QLatin1Char('/') + name);
      if (log.open(QIODevice::ReadOnly)) {
        text += QStringLiteral("\nlog:\n") + QString::fromUtf8(log.readAll());
      }
    }
    return text;
  }
  // Files of the saved queue that still wait for something (the recovery
  // volumes stay paused in it after a good download).
  int unfinishedFilesOnDisk() const {
    QueueModel model;
    QueueStore(model).downloadtreeLoad(queueFolder(), QString());
    int n = 0;
    for (int c = 0; c < model.collectionCount(); ++c) {
      for (int f = 0; f < model.collection(c)->childCount(); ++f) {
        n += model.collection(c)->child(f)->State != FilePaused;
      }
    }
    return n;
  }

  bool allFilesRight() const {
    for (const TSampleFile &f : posting.files()) {
      if (f.recoveryVolume) {
        continue;
      }
      const QString path = findFile(downloads(), f.name);
      if (path.isEmpty() || QFileInfo(path).size() != f.size || fileCrc(path) != f.crc32) {
        return false;
      }
    }
    return true;
  }

  // Starts the program: with the NZB as long as no collection of it was
  // saved, which a first kill during the import may prevent.
  void startProgram() {
    QStringList arguments{QStringLiteral("/connect"), QStringLiteral("/quitwhendone")};
    if (!imported) {
      arguments.prepend(posting.nzbPath());
    }
    fetchedAtStart = fetchedTotal();
    downloading.invalidate();
    ASSERT_TRUE(program.start(arguments));
    ++starts;
  }

  // Kills the program and checks the queue it leaves behind.
  void killProgram(const char *when) {
    if (!program.running()) {
      return; // it ended by itself first
    }
    program.kill();
    ++kills;
    fetchedTotal();
    const int onDisk = collectionsOnDisk();
    // A run that downloaded for more than a moment had imported and saved.
    if (downloading.isValid() && downloading.elapsed() > testWaitMs(SaveWithinMs)) {
      EXPECT_GT(onDisk, 0) << "no queue saved " << downloading.elapsed()
                           << " ms into the download, at kill " << kills << " (" << when << ")";
    }
    std::printf("kill %d %s: %d articles fetched, %d twice, %d collections saved\n", kills, when,
                fetchedTotal(), fetchedTwice(), onDisk);
    if (!imported && onDisk == 0) {
      unsavedFetches += fetchedTotal() - fetchedAtStart; // the import was not saved yet
    }
    if (imported && onDisk == 0) {
      EXPECT_TRUE(allFilesRight()) << "queue lost at kill " << kills << " (" << when << ")";
    }
    imported = imported || onDisk > 0;
  }

  // The last run: to the end by itself.
  void finish(int timeoutMs) {
    startProgram();
    waitForTheEnd(timeoutMs);
  }
  void waitForTheEnd(int timeoutMs) {
    if (!program.waitForExit(timeoutMs)) {
      program.terminate(20000); // its log is written on the way out
      FAIL() << "the program did not end by itself" << qPrintable(program.output() + queueDump());
    }
    EXPECT_FALSE(program.crashed());
    EXPECT_EQ(program.exitCode(), 0) << qPrintable(program.output());
  }

  // Every file right, nothing made twice, and little fetched twice.
  void checkOutcome() {
    for (const TSampleFile &f : posting.files()) {
      const QString path = findFile(downloads(), f.name);
      if (f.recoveryVolume) {
        continue;
      }
      ASSERT_FALSE(path.isEmpty()) << qPrintable(f.name);
      EXPECT_EQ(QFileInfo(path).size(), f.size) << qPrintable(f.name);
      EXPECT_EQ(fileCrc(path), f.crc32) << qPrintable(f.name);
    }
    QStringList made = filesBelow(downloads());
    made.removeIf([](const QString &n) { return n.contains(QLatin1String(".vol")); });
    QStringList wanted = expected;
    wanted.sort();
    EXPECT_EQ(made, wanted);
    EXPECT_EQ(unfinishedFilesOnDisk(), 0);
    const int twice = fetchedTwice();
    std::printf("%d kills, %d starts, %d of %d articles fetched twice, %lld ms\n", kills, starts,
                twice, articles, static_cast<long long>(clock.elapsed()));
    // What was being fetched when the program died, and what a run fetched
    // before its import was saved.
    EXPECT_LE(twice, kills * Connections + unsavedFetches + 1);
  }

  PrivateHome home;
  SamplePosting posting{home.filePath(QStringLiteral("posting")), crashTestLayout()};
  NewsServerProcess server;
  ProgramProcess program;
  QStringList expected;
  int articles = 0;
  int kills = 0;
  int starts = 0;
  bool imported = false;
  int fetchedAtStart = 0;
  int unsavedFetches = 0;
  QElapsedTimer downloading; // since this run's first article request
  QRandomGenerator random;
  QElapsedTimer clock;
};

} // namespace

TEST_F(CrashRecovery, KilledAtRandomMomentsTheDownloadStillEndsWithEveryFileRight) {
  clock.start();
  // During the import: at a random moment of its first second.
  startProgram();
  const int importMs = int(random.bounded(150, 1000));
  spinFor(importMs, [&] { return !program.running(); });
  killProgram("while importing");

  // While downloading, at random points, each some seconds into the run's
  // download: by then the queue is saved.
  for (int run = 0; run < 2; ++run) {
    startProgram();
    const int ms = int(random.bounded(SaveWithinMs * 2 / 3, SaveWithinMs * 5 / 3));
    ASSERT_TRUE(spinUntil(
        [&] {
          return (fetchedTotal() > 0 && downloading.isValid() && downloading.elapsed() >= ms) ||
                 !program.running();
        },
        30000));
    killProgram("while downloading");
  }

  // While decoding: as soon as a file comes out of the decoder, when the
  // queue has not yet heard of it for sure.
  startProgram();
  const QStringList before = filesBelow(downloads());
  ASSERT_TRUE(
      spinUntil([&] { return filesBelow(downloads()) != before || !program.running(); }, 30000));
  killProgram("while decoding");

  // Just after the decoder put a file in place, before the queue knows.
  startProgram();
  const auto decoded = [&] {
    QStringList names = filesBelow(downloads());
    names.removeIf([&](const QString &n) { return !expected.contains(n); });
    return names;
  };
  const QStringList done = decoded();
  ASSERT_TRUE(spinUntil([&] { return decoded() != done || !program.running(); }, 30000));
  killProgram("just after a file was decoded");

  finish(60000);
  EXPECT_GE(kills, 4);
  checkOutcome();
}

TEST_F(CrashRecovery, AFullDiskHoldsEverythingAndOnceFreedTheDownloadEndsWithEveryFileRight) {
  clock.start();
  // Part files fit, the larger decoded files do not: their writes fail as on
  // a full disk.
  constexpr qint64 Room = 600'000;
  program.setFileSizeLimit(Room);
  // Downloading stops (paused for the decoder) and stays stopped.
  const auto stalls = [&] {
    int last = -1;
    QElapsedTimer still;
    still.start();
    return spinUntil(
        [&] {
          const int now = fetchedTotal();
          if (now != last) {
            last = now;
            still.restart();
          }
          return (now > 0 && still.elapsed() > 3000) || !program.running();
        },
        40000);
  };
  startProgram();
  ASSERT_TRUE(stalls());
  ASSERT_TRUE(program.running()) << qPrintable(program.output());
  const int held = fetchedTotal();
  EXPECT_LT(held, articles);
  killProgram("while the disk is full");

  startProgram(); // still full
  ASSERT_TRUE(stalls());
  ASSERT_TRUE(program.running()) << qPrintable(program.output());
  std::printf("disk full: %d of %d articles fetched before, %d now\n", held, articles,
              fetchedTotal());
  // Freed, and killed again while it catches up.
  const int atLift = fetchedTotal();
  ASSERT_TRUE(program.liftFileSizeLimit());
  ASSERT_TRUE(spinUntil([&] { return fetchedTotal() > atLift || !program.running(); }, 20000));
  spinFor(int(random.bounded(200, 1500)), [&] { return !program.running(); });
  killProgram("downloading again after the disk was freed");

  program.setFileSizeLimit(-1);
  finish(60000);
  checkOutcome();
}
