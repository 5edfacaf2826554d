// The real program (zendrik /connect NZB /quitwhendone) killed with SIGKILL
// at a random moment of one post-processing step, then started again with
// /connect /quitwhendone: the second start must end the work as a run
// without the kill does (for an archive down to the files it leaves). The steps: just after
// further recovery volumes were resumed, during par2's repair, during
// unrar's extraction, while the state file is written during the download
// (files decoded before the kill are decoded again at the next start), and
// while the extracted entries are moved into place with the volumes kept.
// The moment is found through the program's phase log (ZENDRIK_PHASE_LOG),
// the delay after it drawn at random.
//
// And the full disk: the repair or extraction stopped by a small disk waits
// for its step, the full disk named on standard error, and the next start
// with room again takes it up.
//
// Whatever stopped the first start, the collection is reported exactly once
// over both starts: one "Download complete" in the log, one row in the
// download history with the final verdict (a close writes none while the
// verdict is open), as the run without the kill.
//
// Each shape runs ZENDRIK_KILL_RUNS times (1 by default; the stress script
// scripts/stress-postprocess-kill.sh runs many), stopped by SIGKILL or, as
// its mode says, by SIGTERM (a normal close); the stress script sets the
// mode of every shape (ZENDRIK_KILL_SIGNAL=kill|term), the article cache
// (ZENDRIK_KILL_CACHE=1) and the server's pace (ZENDRIK_KILL_PACE_MS, per
// article). Each prints its figures as "kill shape NAME MODE: N runs, M
// killed in the step, K gave the verdict of the run without the kill".
#include "HistoryNames.h"
#include "ProgramFiles.h"
#include "ProgramRuns.h"
#include "engine/archive/UnrarProgram.h"
#include "support/SamplePosting.h"
#include "support/TestFiles.h"
#include "support/TestWaits.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using testsupport::Par2Damage;

enum class Posting {
  Repairable, // a data file a byte short; recovery volumes paused in the queue
  // Articles of data files never posted: decoded without all their parts,
  // the collection's history row waits for the repair.
  PartsMissing,
  Archive,   // RAR volumes with their PAR2 set, extracted and deleted
  ManyFiles, // RAR volumes of many small files with their PAR2 set, kept
};

struct KillShape {
  const char *name;
  Posting posting;
  const char *after;    // the phase log's event that must come first; empty: none
  const char *phase;    // the event after which the kill comes
  int maxDelayMs;       // the kill comes at a random moment this long after it
  int par2LateMs = 0;   // the PAR2 files' articles come this late
  int signal = SIGKILL; // what stops the first start (unless the mode says)
};

bool isArchive(Posting posting) {
  return posting != Posting::Repairable && posting != Posting::PartsMissing;
}

// The volumes stay after their extraction (volume deletion off).
bool keepsVolumes(Posting posting) {
  return posting == Posting::ManyFiles;
}

const KillShape Shapes[] = {
    {"after_the_unpause", Posting::Repairable, "", "postprocess-unpaused", 20},
    {"in_par2", Posting::Repairable, "", "postprocess-repair-begin", 400},
    // After the repair, as the set without archives takes its extraction
    // step (recorded as still to extract): its clean-up comes at the next
    // start.
    {"after_par2", Posting::Repairable, "postprocess-repair-begin", "postprocess-extract-begin", 0},
    {"in_the_extraction", Posting::Archive, "", "postprocess-extract-begin", 250},
    // The state file written while the volumes are still being decoded (as
    // the set, posted late, is first read), once the queue holds the
    // collection, just before the queue is written again: files decoded
    // since its last save are decoded again at the next start, and they are
    // still the download's own, deleted after the extraction like the rest.
    {"while_saving", Posting::Archive, "queue-saved", "postprocess-state-save", 40, 1500},
    // The extracted entries moved from unrar's private folder into place.
    {"while_placing", Posting::ManyFiles, "", "unrar-placing", 8},
    // Files decoded without all their parts: the history row names them
    // until the repair, which the next start does.
    {"parts_missing", Posting::PartsMissing, "", "postprocess-unpaused", 20},
    // A normal close: the history row waits for the verdict, which the next
    // start gives after its repair; the extraction cut by the close is taken
    // up, announced once it ended.
    {"after_the_unpause", Posting::Repairable, "", "postprocess-unpaused", 20, 0, SIGTERM},
    // The row written at the close said "incomplete", and the repair of the
    // next start left it so: the row waits for the verdict.
    {"parts_missing", Posting::PartsMissing, "", "postprocess-unpaused", 20, 0, SIGTERM},
    {"in_the_extraction", Posting::Archive, "", "postprocess-extract-begin", 250, 0, SIGTERM},
    // Closed as the entries are moved into place: an archive that came out
    // whole before the close is not extracted a second time beside them.
    {"while_placing", Posting::ManyFiles, "", "unrar-placing", 8, 0, SIGTERM},
};

// The signal of the run: the stress script's mode, else the shape's.
int stopSignal(const KillShape &shape) {
  const QByteArray mode = qgetenv("ZENDRIK_KILL_SIGNAL");
  return mode == "term" ? SIGTERM : mode == "kill" ? SIGKILL : shape.signal;
}

const char *signalName(int signal) {
  return signal == SIGTERM ? "SIGTERM" : "SIGKILL";
}

std::string shapeName(const ::testing::TestParamInfo<KillShape> &info) {
  return std::string(info.param.name) + (info.param.signal == SIGTERM ? "_closed" : "");
}

// What a home's runs reported, counted in its log and its download
// history, and the files they left.
struct Reports {
  int downloadComplete = 0;
  int unrarComplete = 0;
  QStringList history; // the download history's rows, newest first
  QStringList files;   // below the download folder, sorted
};

Reports reportsIn(ProgramHome &home) {
  const QString log = home.log();
  return {int(log.count("Download complete")), int(log.count("Unrar complete")),
          historyNames(home.dataFolder()), filesBelow(home.downloads())};
}

int runsPerShape() {
  bool ok = false;
  const int runs = qEnvironmentVariableIntValue("ZENDRIK_KILL_RUNS", &ok);
  return ok && runs > 0 ? runs : 1;
}

// Words of random letters, the same for the same seed: text that packs to
// about half its size and that unrar takes a moment to unpack.
QByteArray wordsText(int bytes, quint32 seed) {
  static const char Letters[] = "etaoinshrdlucmfw";
  QRandomGenerator random(seed);
  QByteArray out;
  out.reserve(bytes + 16);
  while (out.size() < bytes) {
    for (int n = random.bounded(2, 10); n > 0; --n) {
      out += Letters[random.bounded(16)];
    }
    out += random.bounded(12) == 0 ? '\n' : ' ';
  }
  return out;
}

// Processes (par2, unrar) still running with an argument below folder.
QStringList toolsWorkingIn(const QString &folder) {
  QStringList found;
  QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
  while (it.hasNext()) {
    const QString dir = it.next();
    bool number = false;
    QFileInfo(dir).fileName().toLongLong(&number);
    QFile cmdline(dir + QStringLiteral("/cmdline"));
    if (!number || !cmdline.open(QIODevice::ReadOnly)) {
      continue;
    }
    const QByteArray args = cmdline.readAll();
    if (args.contains(folder.toUtf8()) &&
        !args.startsWith(ProgramProcess::programPath().toUtf8())) {
      found << QString::fromUtf8(args).replace(QChar(0), QChar(' '));
    }
  }
  return found;
}

class PostProcessKillProgram : public ProgramRuns, public ::testing::WithParamInterface<KillShape> {
protected:
  PostProcessKillProgram() : ProgramRuns(100, 7) {}

  void SetUp() override {
    ProgramRuns::SetUp();
    if (IsSkipped() || HasFatalFailure()) {
      return;
    }
    if (isArchive(GetParam().posting)) {
      if (UnrarProgram::installed().isEmpty() ||
          QStandardPaths::findExecutable(QStringLiteral("rar")).isEmpty()) {
        GTEST_SKIP() << "RARLAB's rar and unrar are needed";
      }
      if (GetParam().posting == Posting::ManyFiles) {
        makeArchivePosting(ManyFilesCount, 24 * 1024);
      } else {
        makeArchivePosting(1, 12 * 1024 * 1024);
      }
    } else {
      makeRepairablePosting(GetParam().posting == Posting::PartsMissing
                                ? Par2Damage::ArticlesMissing
                                : Par2Damage::FirstByteRemoved);
    }
  }

  void makeRepairablePosting(Par2Damage damage) {
    nzb = folder.filePath("repairable.nzb");
    spool = folder.filePath("repairable-spool");
    QString error;
    ASSERT_TRUE(testsupport::WritePar2Posting(corpus.posting(damage), spool, nzb,
                                              SamplePosting::Group, &error))
        << qPrintable(error);
  }

  static constexpr int ManyFilesCount = 300;

  // The name of the archive's file number n of count.
  static QString textName(int n, int count) {
    return count == 1 ? QStringLiteral("words.txt")
                      : QStringLiteral("words-%1.txt").arg(n, 3, 10, QChar('0'));
  }

  // Text in count files of the size, in RAR volumes made by the real rar,
  // posted with a PAR2 set of its own.
  void makeArchivePosting(int count, int bytes) {
    const QString source = folder.filePath("source");
    QDir().mkpath(source);
    QStringList names;
    for (int n = 0; n < count; ++n) {
      names << textName(n, count);
      texts << wordsText(bytes, quint32(17 + n));
      QFile file(source + '/' + names.last());
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(texts.last());
    }
    const QString volumes = folder.filePath("volumes");
    QDir().mkpath(volumes);
    QProcess rar;
    rar.setWorkingDirectory(source);
    rar.start("rar",
              QStringList{"a", "-idq", "-m3", "-v1000k", "-ep1", volumes + "/words.rar"} + names);
    ASSERT_TRUE(rar.waitForFinished(testWaitMs(120000)));
    ASSERT_EQ(rar.exitCode(), 0) << rar.readAllStandardError().constData();
    QStringList files;
    for (const QString &name : QDir(volumes).entryList(QDir::Files, QDir::Name)) {
      files << volumes + '/' + name;
    }
    ASSERT_GT(files.size(), 3);
    archive = std::make_unique<SamplePosting>(
        folder.filePath("posting"), ReadyFilesLayout("posting", files, {"-r5", "-n1", "-s65536"}));
    QString error;
    ASSERT_TRUE(archive->build(&error)) << qPrintable(error);
    nzb = archive->nzbPath();
    spool = archive->spoolFolder();
  }

  // The server's rules that make the PAR2 files' articles late.
  QStringList lateRules() const {
    QStringList rules;
    // The stress script's pace: every article this late.
    const int pace = qEnvironmentVariableIntValue("ZENDRIK_KILL_PACE_MS");
    if (pace > 0) {
      rules << QStringLiteral("delay ms=%1").arg(pace);
    }
    const int late = GetParam().par2LateMs;
    const QString text = QString::fromUtf8(fileBytes(nzb));
    static const QRegularExpression segment(QStringLiteral("<segment [^>]*>([^<]+)</segment>"));
    for (const QString &file : text.split(QStringLiteral("</file>"))) {
      static const QRegularExpression par2(QStringLiteral("subject=\"[^\"]*\\.par2"));
      if (late <= 0 || !par2.match(file).hasMatch()) {
        continue;
      }
      for (auto it = segment.globalMatch(file); it.hasNext();) {
        rules << QStringLiteral("delay ms=%1 id=%2").arg(late).arg(it.next().captured(1));
      }
    }
    return rules;
  }

  // The next run's home with its server, settings and phase log.
  ProgramHome &prepareRun(const QByteArray &extraSettings = {}) {
    const Run run = addRun(spool, lateRules());
    EXPECT_TRUE(run.home.writeServers(run.port, {2}).isEmpty());
    const QByteArray deleteVolumes = keepsVolumes(GetParam().posting) ? "0" : "1";
    const QByteArray cache = qgetenv("ZENDRIK_KILL_CACHE") == "1" ? "50000000" : "0";
    EXPECT_TRUE(run.home
                    .writeSettings("[PAR2]\r\nDeleteSmallPAR2file=1\r\n"
                                   "[Unrar]\r\nDeleteUnraredFiles=" +
                                   deleteVolumes + "\r\n[Basic]\r\nArticleCacheSize=" + cache +
                                   "\r\n" + extraSettings)
                    .isEmpty());
    return run.home;
  }

  // True when what the second start left is the uninterrupted run's result
  // (its reports as `uninterrupted` counted them); each difference is
  // reported.
  bool sameAsUninterrupted(ProgramHome &home, int exitCode, const Reports &uninterrupted) {
    const QString log = home.log();
    const QString output = home.process().output();
    bool same = true;
    auto expect = [&](bool holds, const QString &what) {
      if (!holds) {
        ADD_FAILURE() << qPrintable(what) << "\n" << qPrintable(output) << qPrintable(log);
        same = false;
      }
    };
    expect(exitCode == 0, QStringLiteral("the second start exited %1").arg(exitCode));
    expect(!log.contains("cannot be repaired"), "a set was called beyond repair");
    expect(!output.contains("Not done") && !output.contains("Damaged"), "a set was not done");
    const QStringList leftovers = namesBelowStartingWith(home.downloads(), ".zendrik-");
    expect(leftovers.isEmpty(), "left behind: " + leftovers.join(", "));
    if (!isArchive(GetParam().posting)) {
      for (const QString &name : corpus.dataNames()) {
        QFile file(findFile(home.downloads(), name));
        expect(file.open(QIODevice::ReadOnly) && file.readAll() == corpus.original(name),
               name + " is not the original");
      }
    } else {
      for (int n = 0; n < texts.size(); ++n) {
        const QString name = textName(n, int(texts.size()));
        QFile file(findFile(home.downloads(), name));
        expect(file.open(QIODevice::ReadOnly) && file.readAll() == texts[n],
               name + " was not extracted whole");
      }
      const QStringList left = filesBelow(home.downloads());
      expect(keepsVolumes(GetParam().posting) || left.filter(".rar").isEmpty(),
             "volumes kept: " + left.join(", "));
    }
    // Reported exactly once over both starts, as without the kill: one
    // "Download complete", one history row with the final verdict; and the
    // download leaves the same files.
    const Reports reports = reportsIn(home);
    expect(reports.files == uninterrupted.files,
           "left: " + reports.files.join(", ") +
               "\nwithout the kill: " + uninterrupted.files.join(", "));
    expect(reports.downloadComplete == 1 &&
               reports.downloadComplete == uninterrupted.downloadComplete,
           QStringLiteral("\"Download complete\" %1 times, %2 without the kill")
               .arg(reports.downloadComplete)
               .arg(uninterrupted.downloadComplete));
    expect(reports.history.size() == 1 && reports.history == uninterrupted.history,
           QStringLiteral("history rows: %1; without the kill: %2")
               .arg(reports.history.join(" | "), uninterrupted.history.join(" | ")));
    expect(reports.unrarComplete == uninterrupted.unrarComplete,
           QStringLiteral("\"Unrar complete\" %1 times, %2 without the kill")
               .arg(reports.unrarComplete)
               .arg(uninterrupted.unrarComplete));
    const QStringList tools = toolsWorkingIn(home.downloads());
    expect(tools.isEmpty(), "still running: " + tools.join("; "));
    return same;
  }

  QString nzb;
  QString spool;
  QList<QByteArray> texts; // of the archive's files
  std::unique_ptr<SamplePosting> archive;
};

TEST_P(PostProcessKillProgram, ASecondStartFinishesTheWorkAsARunWithoutTheKill) {
  const KillShape &shape = GetParam();
  const int signal = stopSignal(shape);
  const int runsWanted = runsPerShape();
  const quint32 seed = QRandomGenerator::global()->generate();
  QRandomGenerator random(seed);
  // The run without the kill, for what it reports.
  ProgramHome &control = prepareRun();
  ASSERT_TRUE(control.start({"/connect", nzb, "/quitwhendone"}));
  ASSERT_TRUE(control.process().waitForExit(180000)) << qPrintable(control.log());
  const Reports uninterrupted = reportsIn(control);
  ASSERT_TRUE(sameAsUninterrupted(control, control.process().exitCode(), uninterrupted));

  int killed = 0;
  int matched = 0;
  for (int i = 0; i < runsWanted; ++i) {
    SCOPED_TRACE(QStringLiteral("run %1, seed %2").arg(i).arg(seed).toStdString());
    ProgramHome &home = prepareRun();
    home.setPhaseLog(true);
    ASSERT_TRUE(home.start({"/connect", nzb, "/quitwhendone"}));
    const bool inStep = home.waitForPhase(shape.after, shape.phase, 120000);
    if (inStep) {
      QThread::usleep(ulong(random.bounded(shape.maxDelayMs * 1000 + 1)));
      killed += home.process().running() ? 1 : 0;
      if (signal == SIGTERM) {
        ASSERT_TRUE(home.process().terminate(120000));
        // A close writes no row while the verdict is open; the row it may
        // write is the final one.
        const QStringList closed = historyNames(home.dataFolder());
        EXPECT_TRUE(closed.isEmpty() || closed == uninterrupted.history)
            << "the close wrote: " << qPrintable(closed.join(" | "));
      } else {
        home.process().kill();
      }
    } else {
      ASSERT_TRUE(home.process().waitForExit(120000));
    }
    home.setPhaseLog(false);
    const qsizetype logBefore = home.log().size();
    ASSERT_TRUE(home.start({"/connect", "/quitwhendone"}));
    ASSERT_TRUE(home.process().waitForExit(180000)) << qPrintable(home.log());
    matched += sameAsUninterrupted(home, home.process().exitCode(), uninterrupted) ? 1 : 0;
    // The start that announced the collection names its folder at the end.
    if (home.log().mid(logBefore).contains("Download complete")) {
      EXPECT_TRUE(home.process().output().contains("Downloaded: "))
          << qPrintable(home.process().output());
    }
  }
  std::printf("kill shape %s %s: %d runs, %d killed in the step, %d gave the verdict of the run "
              "without the kill\n",
              shape.name, signalName(signal), runsWanted, killed, matched);
  // The kill must land in the step, or the shape tests nothing.
  EXPECT_GT(killed, 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, PostProcessKillProgram, ::testing::ValuesIn(Shapes), shapeName);

} // namespace

namespace {

// The download folder on a small disk of its own (a tmpfs mounted here),
// unmounted when done.
class SmallDisk {
public:
  SmallDisk(const QString &folder, const QString &size) : m_folder(folder) {
    m_mounted =
        QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=" + size, "tmpfs", folder}) == 0;
  }
  ~SmallDisk() {
    if (m_mounted) {
      QProcess::execute("umount", {"-l", m_folder});
    }
  }
  bool mounted() const { return m_mounted; }
  bool grow(const QString &size) {
    return QProcess::execute("mount", {"-o", "remount,size=" + size, m_folder}) == 0;
  }

private:
  QString m_folder;
  bool m_mounted = false;
};

class PostProcessFullDisk : public PostProcessKillProgram {};

// The download fits on the disk, the step after it does not (what the
// volumes unpack to; the repaired file that par2 writes beside the damaged
// one): the set waits for its step with the full disk named, its files kept,
// and the next start, with room again, takes the step up.
TEST_P(PostProcessFullDisk, TheFullDiskIsNamedAndTheNextStartTakesTheStepUp) {
  const bool extraction = isArchive(GetParam().posting);
  if (::geteuid() != 0) {
    GTEST_SKIP() << "mounting a small disk needs root";
  }
  // Downloading goes on whatever the room left; only the step meets the
  // full disk.
  const QByteArray anyRoom = "[Basic]\r\nLowFreeSpace=0\r\n";
  // The run with room enough, for what it reports.
  ProgramHome &control = prepareRun(anyRoom);
  ASSERT_TRUE(control.start({"/connect", nzb, "/quitwhendone"}));
  ASSERT_TRUE(control.process().waitForExit(180000)) << qPrintable(control.log());
  const Reports withRoom = reportsIn(control);
  ProgramHome &home = prepareRun(anyRoom);
  SmallDisk disk(home.downloads(), extraction ? "10m" : "600k");
  if (!disk.mounted()) {
    GTEST_SKIP() << "no tmpfs could be mounted here";
  }
  ASSERT_TRUE(home.start({"/connect", nzb, "/quitwhendone"}));
  ASSERT_TRUE(home.process().waitForExit(180000)) << qPrintable(home.log());
  const QString output = home.process().output();
  const QString log = home.log();
  EXPECT_NE(home.process().exitCode(), 0) << qPrintable(output);
  // Standard error names the full disk, not only the log.
  EXPECT_TRUE(output.contains("No space left on device")) << qPrintable(output);
  EXPECT_FALSE((output + log).contains("Inappropriate ioctl")) << qPrintable(log);
  EXPECT_FALSE(log.contains("unrar finished") || log.contains("Par2 repair successful"))
      << qPrintable(log);
  // The verdict waits for room: nothing is reported yet.
  EXPECT_FALSE(log.contains("Download complete")) << qPrintable(log);
  EXPECT_EQ(historyNames(home.dataFolder()), QStringList());
  if (extraction) {
    const QStringList kept = filesBelow(home.downloads()).filter(".rar");
    EXPECT_EQ(kept.size(), QDir(folder.filePath("volumes")).entryList(QDir::Files).size())
        << qPrintable(kept.join(", "));
  }

  ASSERT_TRUE(disk.grow("64m"));
  ASSERT_TRUE(home.start({"/connect", "/quitwhendone"}));
  ASSERT_TRUE(home.process().waitForExit(180000)) << qPrintable(home.log());
  EXPECT_TRUE(sameAsUninterrupted(home, home.process().exitCode(), withRoom));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PostProcessFullDisk,
    ::testing::Values(KillShape{"in_the_extraction", Posting::Archive, "", "", 0},
                      KillShape{"in_par2", Posting::Repairable, "", "", 0}),
    [](const ::testing::TestParamInfo<KillShape> &info) { return std::string(info.param.name); });

} // namespace
