// The running program repairs damaged postings of the PAR2 corpus served by
// the loopback news server: a file whose data is shifted by a byte (every
// block found, one place off: not intact, yet no recovery block needed), and
// that with a byte less at the start of another file and an article of the
// third gone. It fetches only the paused recovery volumes the repair needs,
// repairs with the real par2 program, cleans up, and ends with every file as
// it was before the damage.
#include "ProgramFixture.h"
#include "support/NewsServerProcess.h"
#include "support/Par2Corpus.h"

#include <QDirIterator>

namespace {

using testsupport::Par2Corpus;
using testsupport::Par2Damage;

struct DamageCase {
  const char *name;
  // The damage beyond the inserted byte at the start of the third file.
  void (*more)(testsupport::Par2PostedFile &f);
};

const DamageCase Cases[] = {
    {"ShiftedByAByte", [](testsupport::Par2PostedFile &) {}},
    {"ShiftedFilesAndALostArticle",
     [](testsupport::Par2PostedFile &f) {
       if (f.name == QLatin1String("corpus.part1.bin")) {
         f.posted.remove(0, 1);
       } else if (f.name == QLatin1String("corpus.part2.bin")) {
         f.missingArticles << 3;
       }
     }},
};

class DamagedPostingProgram : public ProgramFixture, public ::testing::WithParamInterface<int> {};

TEST_P(DamagedPostingProgram, IsRepairedAndCleanedUp) {
  if (!testsupport::Par2ProgramAvailable()) {
    GTEST_SKIP() << "par2 is not installed";
  }
  Par2Corpus corpus;
  QString error;
  ASSERT_TRUE(corpus.build(home.filePath("corpus"), &error)) << qPrintable(error);
  QList<testsupport::Par2PostedFile> posting = corpus.posting(Par2Damage::ByteInsertedAtStart);
  for (testsupport::Par2PostedFile &f : posting) {
    Cases[GetParam()].more(f);
  }
  const QString group = QStringLiteral("alt.binaries.zendrik.test");
  const QString nzb = home.filePath("corpus.nzb");
  ASSERT_TRUE(testsupport::WritePar2Posting(posting, home.filePath("spool"), nzb, group, &error))
      << qPrintable(error);

  NewsServerProcess server;
  server.addSpool(home.filePath("spool"));
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  writeServers(server.port(), {4});
  writeSettings();
  start();
  bool closeAsked = false;
  QObject::connect(runtime.get(), &ZendrikRuntime::closeRequested, [&] { closeAsked = true; });
  runtime->processcmdlineparametars({"zendrik", nzb, "/connect", "/quitwhendone"});
  ASSERT_TRUE(spinUntil([&] { return closeAsked; }, 60000)) << qPrintable(todaysLog());
  EXPECT_TRUE(window->close());

  const QString log = todaysLog();
  for (const QString &name : corpus.dataNames()) {
    const QString path = findFile(downloads(), name);
    ASSERT_FALSE(path.isEmpty()) << qPrintable(name) << "\n" << qPrintable(log);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == corpus.original(name)) << qPrintable(name);
  }
  EXPECT_TRUE(log.contains("Par2 repair successful")) << qPrintable(log);
  EXPECT_FALSE(log.contains("cannot be repaired")) << qPrintable(log);
  // Nothing of the repair stays: no backups, no used volumes, no work file.
  for (const QString &name : filesBelow(downloads())) {
    EXPECT_TRUE(corpus.dataNames().contains(name) || name == corpus.indexName())
        << qPrintable(name) << "\n"
        << qPrintable(log);
  }
}

INSTANTIATE_TEST_SUITE_P(Postings, DamagedPostingProgram, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int> &info) {
                           return std::string(Cases[info.param].name);
                         });

} // namespace
