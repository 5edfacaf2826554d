// With "delete the NZB after its import" on, the NZB file goes only once the
// saved queue holds what it brought, a plain NZB and a ZIP archive holding
// it (unpacked first) alike: a kill -9 the moment the file is gone leaves
// the download in the queue, and the next start ends it whole, with
// "Download complete" and exit 0, in every run.
#include "ProgramRuns.h"
#include "support/ArchiveFixtures.h"
#include "support/TestWaits.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using testsupport::Par2Damage;

enum class Packing { None, Zip };

struct ImportedFile {
  const char *name; // the file given on the command line
  Packing packing;  // how the NZB is packed in it
};

void PrintTo(const ImportedFile &c, std::ostream *os) {
  *os << c.name;
}

class ImportedNzbKillProgram : public ProgramRuns,
                               public ::testing::WithParamInterface<ImportedFile> {};

TEST_P(ImportedNzbKillProgram, AKillTheMomentTheNzbIsDeletedLosesNothing) {
  const QString nzb = writePosting("clean", Par2Damage::None);
  ASSERT_FALSE(nzb.isEmpty());
  const QString spool = folder.filePath("clean-spool");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(QStringLiteral("round %1").arg(round).toStdString());
    // The server sends 60 KB/s per connection: the download outlasts the
    // kill.
    const Run run = addRun(spool, {QStringLiteral("slow rate=60000")});
    ASSERT_TRUE(run.home.writeServers(run.port, {4}).isEmpty());
    ASSERT_TRUE(run.home
                    .writeSettings("[UIMisc]\r\nLanguage=en\r\n"
                                   "[Basic]\r\nDeleteNZBAfterImport=1\r\n")
                    .isEmpty());
    const QString imported = run.home.filePath(QLatin1String(GetParam().name));
    switch (GetParam().packing) {
    case Packing::None:
      ASSERT_TRUE(QFile::copy(nzb, imported));
      break;
    case Packing::Zip:
      ASSERT_TRUE(writeZipFixture(imported, {{"imported.nzb", fileBytes(nzb)}}));
      break;
    }
    ProgramProcess &program = run.home.process();
    ASSERT_TRUE(run.home.start({"/connect", imported}));
    QElapsedTimer waited;
    waited.start();
    while (QFile::exists(imported) && program.running() && waited.elapsed() < testWaitMs(60000)) {
      program.output(); // keeps the pipes from filling up
      QThread::usleep(200);
    }
    ASSERT_FALSE(QFile::exists(imported)) << qPrintable(run.home.log());
    ASSERT_TRUE(program.running()) << qPrintable(program.output());
    program.kill();

    servers.back()->stop();
    expectWholeAtTheNextStart(run.home, spool);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ImportedNzbKillProgram,
                         ::testing::Values(ImportedFile{"imported.nzb", Packing::None},
                                           ImportedFile{"imported.zip", Packing::Zip}),
                         [](const auto &info) {
                           return std::string(info.param.packing == Packing::Zip ? "Zipped"
                                                                                 : "Plain");
                         });

} // namespace
