// Archives of the RAR corpus posted on the loopback news server with their
// PAR2 set and fetched by the real program (zendrik /connect NZB
// /quitwhendone): a good archive comes out byte for byte, its volumes and
// PAR2 files deleted as the settings say, and the run exits 0; a bad one is
// reported on standard error and in the log, keeps its volumes and PAR2
// files, and the run does not exit 0. Encrypted sets take the password of
// the NZB and end in seconds.
#include "ProgramFixture.h"
#include "engine/archive/UnrarProgram.h"
#include "support/NewsServerProcess.h"
#include "support/RarCorpus.h"
#include "support/SamplePosting.h"

#include <QElapsedTimer>

namespace {

struct PostingCase {
  const char *corpusCase;
  const char *nzbPassword; // nullptr: the case's own
};

const PostingCase Cases[] = {
    {"rar5-encrypted-headers", nullptr}, // took over a minute and extracted nothing
    {"rar4-encrypted", nullptr},
    {"rar4-links", nullptr}, // a link beside ordinary files: none came out
    {"rar5-sfx", nullptr},   // not taken for an archive
    {"rar5-volumes-part0001", nullptr},
    {"bad-wrong-size", nullptr}, // logged as extracted while nothing came out, volumes deleted
    {"bad-wrong-password", nullptr},
    {"bad-link-outside", nullptr},
};

class RarPostingProgram : public ProgramFixture, public ::testing::WithParamInterface<int> {};

TEST_P(RarPostingProgram, VerdictAndVolumesFollowTheExtraction) {
  if (UnrarProgram::installed().isEmpty()) {
    GTEST_SKIP() << "RARLAB's unrar is not installed";
  }
  const PostingCase &pc = Cases[GetParam()];
  RarCorpusCase corpusCase;
  for (const RarCorpusCase &c : LoadRarCorpus()) {
    if (c.name == QLatin1String(pc.corpusCase)) {
      corpusCase = c;
    }
  }
  ASSERT_FALSE(corpusCase.name.isEmpty()) << pc.corpusCase;
  TSampleLayout layout;
  layout.Sizes = {};
  layout.BaseName = "posting";
  for (const QString &v : corpusCase.volumes()) {
    layout.ReadyFiles << corpusCase.folder + '/' + v;
  }
  layout.Par2Options = {"-r10", "-n1", "-s4096"};
  SamplePosting posting(home.filePath("posting"), layout);
  QString error;
  ASSERT_TRUE(posting.build(&error)) << qPrintable(error);
  if (!posting.hasPar2()) {
    GTEST_SKIP() << "par2 is not installed";
  }
  // The password as an NZB gives it.
  QFile nzb(posting.nzbPath());
  ASSERT_TRUE(nzb.open(QIODevice::ReadOnly));
  QByteArray text = nzb.readAll();
  nzb.close();
  const QString password = pc.nzbPassword ? QString(pc.nzbPassword) : corpusCase.password;
  if (!password.isEmpty()) {
    const qsizetype at = text.indexOf('>', text.indexOf("<nzb ")) + 1;
    text.insert(at, "\n<head><meta type=\"password\">" + password.toUtf8() + "</meta></head>");
    ASSERT_TRUE(nzb.open(QIODevice::WriteOnly | QIODevice::Truncate));
    nzb.write(text);
    nzb.close();
  }

  NewsServerProcess server;
  server.addSpool(posting.spoolFolder());
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  writeServers(server.port(), {2});
  writeSettings("[PAR2]\r\nDeleteSmallPAR2file=1\r\n[Unrar]\r\nDeleteUnraredFiles=1\r\n");
  QElapsedTimer took;
  took.start();
  const TProgramRun run = runProgram({"/connect", posting.nzbPath(), "/quitwhendone"}, 90000);
  const QString log = todaysLog(home.dataFolder());
  ASSERT_TRUE(run.finished) << qPrintable(log);
  EXPECT_LT(took.elapsed(), 45000) << "the run took long";

  const QStringList left = filesBelow(downloads());
  bool volumesLeft = false;
  for (const QString &v : corpusCase.volumes()) {
    volumesLeft = volumesLeft || left.contains(v);
  }
  const bool par2Left = left.contains("posting.par2");
  // Where the extraction went: found by the first file it must give.
  QString firstPath;
  for (const RarCorpusExpect &e : corpusCase.expected) {
    if (firstPath.isEmpty() && e.kind == RarCorpusExpect::File) {
      firstPath = e.path;
    }
  }
  const QString firstOut =
      firstPath.isEmpty() ? QString() : findFile(downloads(), QFileInfo(firstPath).fileName());
  if (corpusCase.good) {
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.err) << qPrintable(log);
    ASSERT_FALSE(firstOut.isEmpty()) << qPrintable(left.join(", ")) << qPrintable(log);
    QString root = QFileInfo(firstOut).absolutePath();
    for (int depth = int(firstPath.count('/')); depth > 0; --depth) {
      root = QFileInfo(root).absolutePath();
    }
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
    if (QLatin1String(pc.corpusCase) == QLatin1String("bad-wrong-password")) {
      EXPECT_TRUE(log.contains("Missing password!")) << qPrintable(log);
    }
  }
  EXPECT_FALSE(log.contains(password.isEmpty() ? QStringLiteral("\x01") : password))
      << "the password was logged";
}

INSTANTIATE_TEST_SUITE_P(Corpus, RarPostingProgram, ::testing::Range(0, int(std::size(Cases))),
                         [](const ::testing::TestParamInfo<int> &info) {
                           QString name = QString::fromLatin1(Cases[info.param].corpusCase);
                           name.replace('-', '_');
                           return name.toStdString();
                         });

} // namespace
