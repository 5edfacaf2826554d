// A repair cut short while par2 writes the repaired files, taken up at the
// next start: the real program (zendrik /connect NZB /quitwhendone) killed
// with SIGKILL, or closed with SIGTERM, once par2 has put a damaged file
// aside as its ".1" backup and while it writes the file anew; then started
// again with /connect /quitwhendone against the same loopback news server.
// The second start repairs the set with the real par2 as a run without the
// cut does: every data file whole, exit 0, no backups left. When the files
// par2 was given no longer hold the blocks it needs (the downloaded recovery
// volumes gone between the two starts), the taken-up repair resumes paused
// volumes from the queue as an uninterrupted one does, and repairs with them;
// when nothing can repair the set any more, the files are left as they were
// downloaded, not as par2 left them half-written. A close (SIGTERM) ends
// par2 or waits for it: either way the next start leaves every file whole.
//
// The cut comes at a random moment of par2's writing; ZENDRIK_TAKEN_UP_RUNS
// runs each case that many times (1 by default; more outside CI, see
// scripts/stress-repair-taken-up.sh) and prints "taken-up repair CASE: N
// runs, M cut while par2 wrote, K as without the cut".
#include "ProgramFiles.h"
#include "ProgramRuns.h"
#include "support/SamplePosting.h"
#include "support/TestFiles.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

// Named: the unity build puts this file's names beside other tests'.
namespace repair_taken_up {

constexpr int DataFiles = 6;
constexpr int DataBytes = 2'500'000;
constexpr int DamagedFiles = 4;

// What the second start finds of the recovery volumes the first one fetched.
enum class Volumes {
  Kept,
  Gone,        // deleted from the download folder: the queue's paused ones must come
  GoneForGood, // deleted, and the server no longer has any: the set cannot be repaired
};

struct TakenUpCase {
  const char *name;
  int signalNumber; // SIGKILL, or SIGTERM: a close, which may let par2 end first
  Volumes volumes;
};

const TakenUpCase Cases[] = {
    {"killed", SIGKILL, Volumes::Kept},
    {"killed_volumes_gone", SIGKILL, Volumes::Gone},
    {"killed_beyond_repair", SIGKILL, Volumes::GoneForGood},
    {"closed", SIGTERM, Volumes::Kept},
};

int runsPerCase() {
  bool ok = false;
  const int runs = qEnvironmentVariableIntValue("ZENDRIK_TAKEN_UP_RUNS", &ok);
  return ok && runs > 0 ? runs : 1;
}

QString dataName(int n) {
  return QStringLiteral("takenup.part%1.bin").arg(n + 1);
}

class RepairTakenUpProgram : public ProgramRuns, public ::testing::WithParamInterface<TakenUpCase> {
protected:
  void SetUp() override {
    ProgramRuns::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    makePosting();
  }

  // Six data files under a set of 40 recovery blocks in four volumes (par2's
  // own), four of them with two articles the server lacks: par2 needs about
  // eight blocks and writes four files anew.
  void makePosting() {
    const QString source = folder.filePath("takenup-source");
    QDir().mkpath(source);
    QRandomGenerator random(20261218);
    QList<testsupport::Par2PostedFile> files;
    QStringList names;
    for (int n = 0; n < DataFiles; ++n) {
      testsupport::Par2PostedFile f;
      f.name = dataName(n);
      f.original.resize(DataBytes);
      random.fillRange(reinterpret_cast<quint32 *>(f.original.data()), DataBytes / 4);
      f.posted = f.original;
      f.dataFile = true;
      if (n < DamagedFiles) {
        f.missingArticles = {3 + n, 60 + n};
        for (int a : f.missingArticles) {
          const qint64 from = qint64(a - 1) * testsupport::Par2Corpus::ArticleSize;
          std::fill_n(f.posted.begin() + from, testsupport::Par2Corpus::ArticleSize, '\0');
        }
      }
      writeFileOrFail(source + '/' + f.name, f.original);
      originals << f.original;
      names << f.name;
      files << f;
    }
    QProcess par2;
    par2.setWorkingDirectory(source);
    par2.setProcessChannelMode(QProcess::MergedChannels);
    par2.start("par2",
               QStringList{"create", "-q", "-t1", "-s65536", "-c40", "-n4", "takenup.par2"} +
                   names);
    ASSERT_TRUE(par2.waitForFinished(testWaitMs(60000)) && par2.exitCode() == 0)
        << par2.readAll().constData();
    for (const QString &name : QDir(source).entryList({"takenup*.par2"}, QDir::Files, QDir::Name)) {
      testsupport::Par2PostedFile f;
      f.name = name;
      f.original = f.posted = fileBytes(source + '/' + name);
      f.recoveryVolume = name != QLatin1String("takenup.par2");
      files << f;
    }
    nzb = folder.filePath("takenup.nzb");
    spool = folder.filePath("takenup-spool");
    QString error;
    ASSERT_TRUE(testsupport::WritePar2Posting(files, spool, nzb, SamplePosting::Group, &error))
        << qPrintable(error);
  }

  ProgramHome &prepareRun() {
    const Run run = addRun(spool);
    EXPECT_TRUE(run.home.writeServers(run.port, {4}).isEmpty());
    // par2 in little memory and one thread: it writes the repaired files in
    // many passes, which gives the cut a moment to land in.
    EXPECT_TRUE(run.home.writeSettings("[PAR2]\r\nPAR2MemoryMB=1\r\nPAR2Threads=1\r\n").isEmpty());
    return run.home;
  }

  // par2's backups of the set's files in the download folder.
  static QStringList backupsIn(ProgramHome &home) {
    QStringList found;
    for (int n = 0; n < DataFiles; ++n) {
      const QString backup = findFile(home.downloads(), dataName(n) + ".1");
      if (!backup.isEmpty()) {
        found << backup;
      }
    }
    return found;
  }

  // Whether a data file under its name is not (yet) the original.
  bool someFileNotWhole(ProgramHome &home) const {
    for (int n = 0; n < DataFiles; ++n) {
      if (fileBytes(findFile(home.downloads(), dataName(n))) != originals[n]) {
        return true;
      }
    }
    return false;
  }

  // Starts the download and cuts it once par2 has put a damaged file aside,
  // at a random moment of its writing. True when the cut came while par2
  // wrote (a backup there and a data file not yet whole).
  bool cutWhileWriting(ProgramHome &home, QRandomGenerator &random) {
    home.setPhaseLog(true);
    EXPECT_TRUE(home.start({"/connect", nzb, "/quitwhendone"}));
    if (!home.waitForPhase("", "postprocess-repair-begin", 120000)) {
      return false;
    }
    QElapsedTimer waited;
    waited.start();
    while (backupsIn(home).isEmpty() && home.process().running() &&
           waited.elapsed() < testWaitMs(30000)) {
      QThread::usleep(300);
    }
    QThread::usleep(ulong(random.bounded(30000)));
    if (GetParam().signalNumber == SIGKILL) {
      home.process().kill();
    } else {
      EXPECT_TRUE(home.process().terminate(60000, GetParam().signalNumber));
    }
    home.setPhaseLog(false);
    return !backupsIn(home).isEmpty() && someFileNotWhole(home);
  }

  // The message ids of the recovery volumes' articles, from the NZB.
  QStringList volumeArticles() const {
    QStringList ids;
    const QString text = QString::fromUtf8(fileBytes(nzb));
    static const QRegularExpression segment(QStringLiteral("<segment [^>]*>([^<]+)</segment>"));
    for (const QString &file : text.split(QStringLiteral("</file>"))) {
      if (!file.contains(QLatin1String(".vol"))) {
        continue;
      }
      for (auto it = segment.globalMatch(file); it.hasNext();) {
        ids << it.next().captured(1);
      }
    }
    return ids;
  }

  // The next start's server: the same articles without the recovery volumes'.
  void serveWithoutVolumes(ProgramHome &home) {
    withoutVolumes = std::make_unique<NewsServerProcess>();
    withoutVolumes->addSpool(spool);
    for (const QString &id : volumeArticles()) {
      withoutVolumes->addFault(QStringLiteral("missing id=") + id);
    }
    ASSERT_TRUE(withoutVolumes->start()) << qPrintable(withoutVolumes->errorString());
    ASSERT_TRUE(home.writeServers(withoutVolumes->port(), {4}).isEmpty());
  }

  // What the second start left against a run without the cut; each
  // difference is reported. True when it is the same.
  bool repairedAsWithoutTheCut(ProgramHome &home) {
    const QString log = home.log();
    const QString output = home.process().output();
    bool same = true;
    auto expect = [&](bool holds, const QString &what) {
      if (!holds) {
        ADD_FAILURE() << qPrintable(what) << "\n" << qPrintable(output) << qPrintable(log);
        same = false;
      }
    };
    expect(backupsIn(home).isEmpty(), "backups left: " + backupsIn(home).join(", "));
    if (GetParam().volumes == Volumes::GoneForGood) {
      // Beyond repair: said so, and the files left as the download wrote them.
      expect(home.process().exitCode() == 3,
             QStringLiteral("the second start exited %1").arg(home.process().exitCode()));
      expect(output.contains("Damaged"), "the set was not called damaged");
      for (int n = 0; n < DataFiles; ++n) {
        expect(fileBytes(findFile(home.downloads(), dataName(n))) == downloaded[n],
               dataName(n) + " is not as it was downloaded");
      }
      return same;
    }
    expect(home.process().exitCode() == 0,
           QStringLiteral("the second start exited %1").arg(home.process().exitCode()));
    expect(!log.contains("cannot be repaired") && !output.contains("Damaged"),
           "the set was called beyond repair");
    for (int n = 0; n < DataFiles; ++n) {
      expect(fileBytes(findFile(home.downloads(), dataName(n))) == originals[n],
             dataName(n) + " is not the original");
    }
    if (GetParam().volumes == Volumes::Gone) {
      expect(log.contains(" unpaused "), "no further volume was resumed");
    }
    return same;
  }

  QString nzb;
  QString spool;
  QList<QByteArray> originals;
  // Each data file as the download wrote it: par2's backup, else the file
  // under its name, read after the cut.
  QList<QByteArray> downloaded;
  std::unique_ptr<NewsServerProcess> withoutVolumes;
};

TEST_P(RepairTakenUpProgram, TheNextStartRepairsAsARunWithoutTheCut) {
  const TakenUpCase &c = GetParam();
  const quint32 seed = QRandomGenerator::global()->generate();
  QRandomGenerator random(seed);
  const int runsWanted = runsPerCase();
  int cut = 0;
  int repaired = 0;
  for (int i = 0; i < runsWanted; ++i) {
    SCOPED_TRACE(QStringLiteral("run %1, seed %2").arg(i).arg(seed).toStdString());
    // A kill may come too late, par2 done: up to three tries for each run.
    // A close counts whatever it met.
    const bool close = c.signalNumber != SIGKILL;
    ProgramHome *home = nullptr;
    for (int attempt = 0; attempt < 3 && !home; ++attempt) {
      ProgramHome &tried = prepareRun();
      if (cutWhileWriting(tried, random) || close) {
        home = &tried;
      }
    }
    if (!home) {
      continue;
    }
    ++cut;
    downloaded.clear();
    for (int n = 0; n < DataFiles; ++n) {
      const QString backup = findFile(home->downloads(), dataName(n) + ".1");
      downloaded << fileBytes(backup.isEmpty() ? findFile(home->downloads(), dataName(n)) : backup);
    }
    if (c.volumes != Volumes::Kept) {
      int removed = 0;
      for (QDirIterator it(home->downloads(), {"takenup.vol*.par2"}, QDir::Files,
                           QDirIterator::Subdirectories);
           it.hasNext(); ++removed) {
        ASSERT_TRUE(QFile::remove(it.next()));
      }
      ASSERT_GT(removed, 0) << "no recovery volume was downloaded";
    }
    if (c.volumes == Volumes::GoneForGood) {
      serveWithoutVolumes(*home);
    }
    ASSERT_TRUE(home->start({"/connect", "/quitwhendone"}));
    ASSERT_TRUE(home->process().waitForExit(180000)) << qPrintable(home->log());
    repaired += repairedAsWithoutTheCut(*home) ? 1 : 0;
  }
  std::printf("taken-up repair %s: %d runs, %d cut while par2 wrote, %d as without the cut\n",
              c.name, runsWanted, cut, repaired);
  std::fflush(stdout);
  EXPECT_GT(cut, 0) << "no kill came while par2 wrote";
}

INSTANTIATE_TEST_SUITE_P(Cuts, RepairTakenUpProgram, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TakenUpCase> &info) {
                           return std::string(info.param.name);
                         });

} // namespace repair_taken_up
