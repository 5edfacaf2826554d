// A RAR posting checked by an SFV file alone (no PAR2 set), made at test
// time by the real rar and fetched by the program (its runtime and real
// workers, /connect NZB, the question about the missing PAR2 data answered
// Ignore, then /quitwhendone) from the loopback news server: its report
// waits for the SFV check and the extraction as one with a PAR2 set does.
// Whole, the run says "Download complete" once, after "Unrar complete", and
// exits 0; with a volume whose bytes are not those the SFV file names, it
// never says "Download complete", names the damaged set and exits 3.
#include "ProgramFixture.h"
#include "engine/archive/UnrarProgram.h"
#include "shell/ui/CollectionQuestionBox.h"
#include "support/ArticleEncoder.h"
#include "support/NewsServerProcess.h"
#include "support/Par2Corpus.h"
#include "support/RarVolumeSet.h"
#include "support/SamplePosting.h"

#include <QAbstractButton>
#include <QTest>

namespace {

struct SfvCase {
  const char *name;
  bool spoiled; // the second volume posted with one byte changed
};

const SfvCase Cases[] = {{"Whole", false}, {"SpoiledMember", true}};

class SfvPostingProgram : public ProgramFixture, public ::testing::WithParamInterface<SfvCase> {
protected:
  NewsServerProcess server;
};

TEST_P(SfvPostingProgram, TheReportFollowsTheCheckAndTheExtraction) {
  if (!testsupport::RarProgramAvailable() || UnrarProgram::installed().isEmpty()) {
    GTEST_SKIP() << "rar or RARLAB's unrar is not installed";
  }
  const SfvCase &sfvCase = GetParam();
  testsupport::RarVolumeSetSpec spec;
  spec.baseName = QStringLiteral("sfvonly");
  spec.volumeKB = 64;
  spec.dataSize = 2 * 64 * 1024 + 5000;
  QString error;
  const QStringList volumes = testsupport::MakeRarVolumeSet(home.filePath("rar"), spec, &error);
  ASSERT_GE(volumes.size(), 3) << qPrintable(error);

  QList<testsupport::Par2PostedFile> files;
  QByteArray sfv = "; made by rar and a test\r\n";
  for (const QString &path : volumes) {
    QFile volume(path);
    ASSERT_TRUE(volume.open(QIODevice::ReadOnly));
    testsupport::Par2PostedFile f;
    f.name = QFileInfo(path).fileName();
    f.original = f.posted = volume.readAll();
    f.dataFile = true;
    sfv += f.name.toUtf8() + ' ' + CrcHex(Crc32Of(f.original)) + "\r\n";
    files << f;
  }
  if (sfvCase.spoiled) {
    files[1].posted[1000] = char(files[1].posted[1000] ^ 0x5a);
  }
  testsupport::Par2PostedFile index;
  index.name = spec.baseName + QStringLiteral(".sfv");
  index.original = index.posted = sfv;
  files << index;
  const QString spool = home.filePath("spool");
  const QString nzb = home.filePath("sfvonly.nzb");
  ASSERT_TRUE(testsupport::WritePar2Posting(files, spool, nzb, SamplePosting::Group, &error))
      << qPrintable(error);
  server.addSpool(spool);
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  writeServers(server.port(), {2});
  writeSettings();

  start();
  bool closeAsked = false;
  QObject::connect(runtime.get(), &ZendrikRuntime::closeRequested, [&] { closeAsked = true; });
  runtime->processcmdlineparametars({"zendrik", nzb, "/connect"});
  // Without PAR2 data the collection is paused at its import and asked
  // about; Ignore lets it download, and /quitwhendone comes after the
  // answer (an unanswered question ends such a run at once).
  ASSERT_TRUE(spinUntil(
      [&] {
        for (CollectionQuestionBox *box : window->findChildren<CollectionQuestionBox *>()) {
          if (box->isVisible()) {
            QTest::mouseClick(box->button(QMessageBox::Ignore), Qt::LeftButton);
            return true;
          }
        }
        return false;
      },
      10000));
  runtime->processcmdlineparametars({"zendrik", "/quitwhendone"});
  ASSERT_TRUE(spinUntil([&] { return closeAsked; }, 60000)) << qPrintable(todaysLog());
  const QString log = todaysLog();
  const QString report = runtime->ExitReport.join("\n");
  if (!sfvCase.spoiled) {
    EXPECT_EQ(runtime->ExitStatus, 0) << qPrintable(report) << qPrintable(log);
    EXPECT_EQ(log.count("Download complete"), 1) << qPrintable(log);
    const qsizetype unrar = log.indexOf("Unrar complete");
    ASSERT_GE(unrar, 0) << qPrintable(log);
    EXPECT_GT(log.indexOf("Download complete"), unrar) << qPrintable(log);
    EXPECT_EQ(QFileInfo(findFile(downloads(), spec.baseName + ".bin")).size(), spec.dataSize);
  } else {
    EXPECT_EQ(runtime->ExitStatus, 3) << qPrintable(report) << qPrintable(log);
    EXPECT_FALSE(log.contains("Download complete")) << qPrintable(log);
    EXPECT_TRUE(report.contains("Damaged: set \"" + spec.baseName)) << qPrintable(report);
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, SfvPostingProgram, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<SfvCase> &info) {
                           return std::string(info.param.name);
                         });

} // namespace
