// Every archive of the RAR corpus posted on the loopback news server with its
// PAR2 set and fetched by the real program (zendrik /connect NZB
// /quitwhendone): a good archive comes out byte for byte, its volumes and
// PAR2 files deleted as the settings say, and the run exits 0; a bad one is
// reported on standard error and in the log, keeps its volumes and PAR2
// files, and the run does not exit 0. Encrypted sets take the password of
// the NZB and end in seconds; a missing or wrong password fails with
// "Missing password!", never asked for.
#include "ProgramFixture.h"
#include "engine/archive/UnrarProgram.h"
#include "support/NewsServerProcess.h"
#include "support/RarCorpus.h"
#include "support/SamplePosting.h"
#include "support/TestWaits.h"

#include <QElapsedTimer>

#include <functional>

namespace {

// Every case but the empty archive: no article can carry a file of no
// bytes, so it cannot be posted (its extraction is in RarCorpus.*).
QStringList corpusNames() {
  QStringList names;
  for (const RarCorpusCase &c : LoadRarCorpus()) {
    if (c.name != QLatin1String("bad-empty")) {
      names << c.name;
    }
  }
  return names;
}

const QStringList Cases = corpusNames();

bool passwordCase(const QString &name) {
  return name == QLatin1String("bad-no-password") || name.startsWith("bad-wrong-password");
}

RarCorpusCase corpusCaseNamed(const QString &name) {
  for (const RarCorpusCase &c : LoadRarCorpus()) {
    if (c.name == name) {
      return c;
    }
  }
  return {};
}

class RarPosting : public ProgramFixture {
protected:
  struct Posted {
    TProgramRun run;
    QString log;
    qint64 tookMs = 0;
  };

  // Posts the case's volumes with a PAR2 set (the password, when it has
  // one, in the NZB's meta) and runs the program on it; `beforeRun` sees
  // the download folder first.
  void post(const RarCorpusCase &corpusCase, Posted &out,
            const std::function<void()> &beforeRun = {}) {
    QStringList volumes;
    for (const QString &v : corpusCase.volumes()) {
      volumes << corpusCase.folder + '/' + v;
    }
    SamplePosting posting(home.filePath("posting"), ReadyFilesLayout("posting", volumes));
    QString error;
    ASSERT_TRUE(posting.build(&error)) << qPrintable(error);
    if (!posting.hasPar2()) {
      GTEST_SKIP() << "par2 is not installed";
    }
    QFile nzb(posting.nzbPath());
    ASSERT_TRUE(nzb.open(QIODevice::ReadOnly));
    QByteArray text = nzb.readAll();
    nzb.close();
    if (!corpusCase.password.isEmpty()) {
      const qsizetype at = text.indexOf('>', text.indexOf("<nzb ")) + 1;
      text.insert(at, "\n<head><meta type=\"password\">" + corpusCase.password.toUtf8() +
                          "</meta></head>");
      ASSERT_TRUE(nzb.open(QIODevice::WriteOnly | QIODevice::Truncate));
      nzb.write(text);
      nzb.close();
    }
    server.addSpool(posting.spoolFolder());
    ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
    writeServers(server.port(), {2});
    writeSettings("[PAR2]\r\nDeleteSmallPAR2file=1\r\n[Unrar]\r\nDeleteUnraredFiles=1\r\n");
    if (beforeRun) {
      beforeRun();
    }
    QElapsedTimer took;
    took.start();
    out.run = runProgram({"/connect", posting.nzbPath(), "/quitwhendone"}, 90000);
    out.tookMs = took.elapsed();
    out.log = todaysLog(home.dataFolder());
  }

  // Where the extraction went: found by the first file it must give; empty
  // when it is not there.
  QString extractionRoot(const RarCorpusCase &corpusCase) const {
    for (const RarCorpusExpect &e : corpusCase.expected) {
      if (e.kind != RarCorpusExpect::File) {
        continue;
      }
      const QString out = findFile(downloads(), QFileInfo(e.path).fileName());
      QString root = out.isEmpty() ? QString() : QFileInfo(out).absolutePath();
      for (int depth = int(e.path.count('/')); depth > 0 && !root.isEmpty(); --depth) {
        root = QFileInfo(root).absolutePath();
      }
      return root;
    }
    return {};
  }

  NewsServerProcess server;
};

class RarPostingProgram : public RarPosting, public ::testing::WithParamInterface<int> {};

TEST_P(RarPostingProgram, VerdictAndVolumesFollowTheExtraction) {
  if (UnrarProgram::installed().isEmpty()) {
    GTEST_SKIP() << "RARLAB's unrar is not installed";
  }
  const QString name = Cases.value(GetParam());
  const RarCorpusCase corpusCase = corpusCaseNamed(name);
  ASSERT_FALSE(corpusCase.name.isEmpty()) << qPrintable(name);
  const QString password = corpusCase.password;
  Posted posted;
  post(corpusCase, posted);
  if (HasFatalFailure() || IsSkipped()) {
    return;
  }
  const TProgramRun &run = posted.run;
  const QString &log = posted.log;
  ASSERT_TRUE(run.finished) << qPrintable(log);
  EXPECT_LT(posted.tookMs, testWaitMs(45000)) << "the run took long";

  const QStringList left = filesBelow(downloads());
  bool volumesLeft = false;
  for (const QString &v : corpusCase.volumes()) {
    volumesLeft = volumesLeft || left.contains(v);
  }
  const bool par2Left = left.contains("posting.par2");
  if (corpusCase.good) {
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err) << qPrintable(log);
    const QString root = extractionRoot(corpusCase);
    ASSERT_FALSE(root.isEmpty()) << qPrintable(left.join(", ")) << qPrintable(log);
    EXPECT_EQ(CheckRarCorpusOutput(corpusCase, root), QString()) << qPrintable(log);
    EXPECT_FALSE(volumesLeft) << qPrintable(left.join(", "));
    EXPECT_FALSE(par2Left) << qPrintable(left.join(", "));
    EXPECT_TRUE(log.contains("unrar finished")) << qPrintable(log);
    EXPECT_FALSE(log.contains("unrar failed")) << qPrintable(log);
  } else {
    EXPECT_NE(run.exitCode, 0) << qPrintable(log);
    EXPECT_TRUE(run.err.contains("could not be extracted")) << qPrintable(run.err);
    EXPECT_TRUE(log.contains("unrar failed")) << qPrintable(log);
    EXPECT_FALSE(log.contains("unrar finished")) << qPrintable(log);
    for (const QString &v : corpusCase.volumes()) {
      EXPECT_TRUE(left.contains(v)) << qPrintable(v) << " deleted after a failed extraction";
    }
    EXPECT_TRUE(par2Left) << qPrintable(left.join(", "));
    if (passwordCase(name)) {
      EXPECT_TRUE(log.contains("Missing password!")) << qPrintable(log);
    }
  }
  EXPECT_FALSE(log.contains(password.isEmpty() ? QStringLiteral("\x01") : password))
      << "the password was logged";
}

// The log's post-processing lines say what happened: a PAR2 check that
// passes says so before the extraction, and "Unrar complete" is said (with
// no tray to show it, in the log) only where a RAR set was extracted, never
// for a collection that has none.
TEST_F(RarPosting, ThePassingCheckIsLoggedAndUnrarCompleteOnlyForARarSet) {
  if (UnrarProgram::installed().isEmpty()) {
    GTEST_SKIP() << "RARLAB's unrar is not installed";
  }
  // With a RAR set: a good corpus case.
  Posted rar;
  for (const RarCorpusCase &c : LoadRarCorpus()) {
    if (c.good && c.password.isEmpty() && c.name != QLatin1String("bad-empty")) {
      post(c, rar);
      break;
    }
  }
  if (HasFatalFailure() || IsSkipped()) {
    return;
  }
  ASSERT_TRUE(rar.run.finished) << qPrintable(rar.log);
  EXPECT_TRUE(rar.log.contains("posting.par2 Par2 check passed")) << qPrintable(rar.log);
  EXPECT_TRUE(rar.log.contains("Unrar complete: posting")) << qPrintable(rar.log);
  EXPECT_EQ(rar.log.count("Par2 check passed"), 1) << qPrintable(rar.log);
  EXPECT_LT(rar.log.indexOf("Par2 check passed"), rar.log.indexOf("unrar started"));

  // Without one: generated files under a PAR2 set, on a server of its own.
  // (A fresh data folder: the first run's queue and log gone.)
  server.stop();
  QDir(downloads()).removeRecursively();
  QDir(home.dataFolder()).removeRecursively();
  QDir().mkpath(misc());
  writeSettings("[PAR2]\r\nDeleteSmallPAR2file=1\r\n[Unrar]\r\nDeleteUnraredFiles=1\r\n");
  TSampleLayout layout;
  layout.BaseName = QStringLiteral("plain");
  SamplePosting plain(home.filePath("plain"), layout);
  QString error;
  ASSERT_TRUE(plain.build(&error)) << qPrintable(error);
  NewsServerProcess other;
  other.addSpool(plain.spoolFolder());
  ASSERT_TRUE(other.start()) << qPrintable(other.errorString());
  writeServers(other.port(), {2});
  const TProgramRun run = runProgram({"/connect", plain.nzbPath(), "/quitwhendone"}, 90000);
  const QString log = todaysLog(home.dataFolder());
  ASSERT_TRUE(run.finished) << qPrintable(log);
  EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err) << qPrintable(log);
  EXPECT_EQ(log.count("plain.par2 Par2 check passed"), 1) << qPrintable(log);
  EXPECT_FALSE(log.contains("Unrar complete")) << qPrintable(log);
}

// A volume that lay in the download folder already, the same bytes as the
// one posted (the user's own copy), is taken as the download's file; the
// extraction's clean-up deletes the other volumes and leaves that one as it
// was.
TEST_F(RarPosting, AFileThatWasThereBeforeIsNeverDeletedByTheCleanUp) {
  if (UnrarProgram::installed().isEmpty()) {
    GTEST_SKIP() << "RARLAB's unrar is not installed";
  }
  const RarCorpusCase corpusCase = corpusCaseNamed("rar5-volumes-part");
  const QStringList volumes = corpusCase.volumes();
  ASSERT_EQ(volumes.size(), 4);
  const QString own = downloads() + "/posting/" + volumes[1];
  Posted posted;
  post(corpusCase, posted, [&] {
    QDir().mkpath(QFileInfo(own).absolutePath());
    ASSERT_TRUE(QFile::copy(corpusCase.folder + '/' + volumes[1], own));
  });
  if (HasFatalFailure() || IsSkipped()) {
    return;
  }
  ASSERT_TRUE(posted.run.finished) << qPrintable(posted.log);
  EXPECT_EQ(posted.run.exitCode, 0) << qPrintable(posted.run.err) << qPrintable(posted.log);
  EXPECT_EQ(CheckRarCorpusOutput(corpusCase, QFileInfo(own).absolutePath()), QString())
      << qPrintable(posted.log);
  const QStringList left = filesBelow(downloads());
  EXPECT_TRUE(QFileInfo::exists(own)) << qPrintable(left.join(", ")) << qPrintable(posted.log);
  for (const QString &v : {volumes[0], volumes[2], volumes[3]}) {
    EXPECT_FALSE(left.contains(v)) << qPrintable(left.join(", "));
  }
  // No second copy under another name either.
  EXPECT_EQ(left.filter(QFileInfo(volumes[1]).completeBaseName()).size(), 1)
      << qPrintable(left.join(", "));
}

// Archives of the corpus as they may come: cut short just after a header
// (unrar extracts what the headers before the cut list and warns
// "Unexpected end of archive", exit 1), or cut into plain pieces by a split
// tool (name.001, name.002, ...: no RAR volumes, and PPMd data that only
// RARLAB's unrar reads right).
struct ReshapedCase {
  const char *name;
  const char *from; // the corpus case
  qint64 cutAt;     // bytes kept of the archive; 0: all
  qint64 pieceSize; // plain pieces of this size; 0: one file
};
const ReshapedCase Reshaped[] = {
    {"cut_after_the_first_file", "rar5-compressed", 24062, 0},
    {"cut_before_a_folder", "rar5-compressed", 28465, 0},
    {"cut_inside_ppmd_data", "rar4-ppmd", 2092, 0},
    {"raw_split_ppmd", "rar4-ppmd", 0, 2000},
    {"raw_split_rar5", "rar5-compressed", 0, 10000},
};

// The reshaped case's files in folder, as a corpus case that expects what
// its source gives (a cut archive is not good).
RarCorpusCase reshape(const ReshapedCase &shape, const QString &folder) {
  RarCorpusCase out = corpusCaseNamed(shape.from);
  QFile source(out.folder + '/' + out.firstVolume);
  if (!source.open(QIODevice::ReadOnly) || !QDir().mkpath(folder)) {
    return {};
  }
  QByteArray bytes = source.readAll();
  out.name = shape.name;
  out.folder = folder;
  out.good = shape.cutAt == 0;
  if (shape.cutAt > 0) {
    bytes.truncate(shape.cutAt);
  }
  QList<QByteArray> pieces{bytes};
  if (shape.pieceSize > 0) {
    pieces.clear();
    for (qsizetype at = 0; at < bytes.size(); at += shape.pieceSize) {
      pieces << bytes.mid(at, shape.pieceSize);
    }
  }
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    const QString name = shape.pieceSize > 0
                             ? QStringLiteral("set.rar.%1").arg(i + 1, 3, 10, QLatin1Char('0'))
                             : QStringLiteral("set.rar");
    QFile piece(folder + '/' + name);
    if (!piece.open(QIODevice::WriteOnly) || piece.write(pieces[i]) != pieces[i].size()) {
      return {};
    }
    if (i == 0) {
      out.firstVolume = name;
    }
  }
  return out;
}

class ReshapedRarPosting : public RarPosting, public ::testing::WithParamInterface<ReshapedCase> {};

// A cut archive fails the set and keeps its volumes, whatever came out of
// it; the pieces of a plain split come out whole through unrar.
TEST_P(ReshapedRarPosting, UnrarsWarningFailsTheSetAndPlainPiecesComeOutWhole) {
  if (UnrarProgram::installed().isEmpty()) {
    GTEST_SKIP() << "RARLAB's unrar is not installed";
  }
  const RarCorpusCase corpusCase = reshape(GetParam(), home.filePath("reshaped"));
  ASSERT_FALSE(corpusCase.name.isEmpty());
  Posted posted;
  post(corpusCase, posted);
  if (HasFatalFailure() || IsSkipped()) {
    return;
  }
  const QString &log = posted.log;
  ASSERT_TRUE(posted.run.finished) << qPrintable(log);
  const QStringList left = filesBelow(downloads());
  if (corpusCase.good) {
    EXPECT_EQ(posted.run.exitCode, 0) << qPrintable(posted.run.err) << qPrintable(log);
    const QString root = extractionRoot(corpusCase);
    ASSERT_FALSE(root.isEmpty()) << qPrintable(left.join(", ")) << qPrintable(log);
    EXPECT_EQ(CheckRarCorpusOutput(corpusCase, root), QString()) << qPrintable(log);
    EXPECT_TRUE(log.contains("unrar finished")) << qPrintable(log);
    EXPECT_FALSE(log.contains("CRC")) << qPrintable(log);
    // RARLAB's unrar read them, not the fallback.
    EXPECT_TRUE(log.contains(QStringLiteral("set.rar.001: %1 plain pieces joined for unrar")
                                 .arg(corpusCase.volumes().size())))
        << qPrintable(log);
    for (const QString &v : corpusCase.volumes()) {
      EXPECT_FALSE(left.contains(v)) << qPrintable(v) << " kept after a good extraction";
    }
  } else {
    EXPECT_NE(posted.run.exitCode, 0) << qPrintable(log);
    EXPECT_TRUE(posted.run.err.contains("could not be extracted")) << qPrintable(posted.run.err);
    EXPECT_TRUE(log.contains("unrar failed")) << qPrintable(log);
    EXPECT_FALSE(log.contains("unrar finished")) << qPrintable(log);
    for (const QString &v : corpusCase.volumes()) {
      EXPECT_TRUE(left.contains(v)) << qPrintable(v) << " deleted after a failed extraction";
    }
    EXPECT_TRUE(left.contains("posting.par2")) << qPrintable(left.join(", "));
  }
  // No joined copy or private folder is left behind.
  const QStringList leftovers = namesBelowStartingWith(downloads(), ".zendrik-");
  EXPECT_TRUE(leftovers.isEmpty()) << qPrintable(leftovers.join(", "));
}

INSTANTIATE_TEST_SUITE_P(Shapes, ReshapedRarPosting, ::testing::ValuesIn(Reshaped),
                         [](const ::testing::TestParamInfo<ReshapedCase> &info) {
                           return std::string(info.param.name);
                         });

INSTANTIATE_TEST_SUITE_P(Corpus, RarPostingProgram, ::testing::Range(0, int(Cases.size())),
                         [](const ::testing::TestParamInfo<int> &info) {
                           QString name = Cases.value(info.param);
                           name.replace('-', '_');
                           return name.toStdString();
                         });

} // namespace
