// With the article cache on, a file is assembled while it downloads, and
// the parts written into its work file are recorded beside its part files.
// A close or a kill -9 at any moment keeps the work file and the record: the
// next start goes on after the recorded parts, so the news server serves
// none of them again, and a file the program had already finished under its
// name when it was killed (the queue not yet saved with it) is taken as the
// download's own, never dropped as someone else's ("Skipping file"). Every
// run ends with the file whole, one "Download complete" and exit 0.
#include "ProgramFiles.h"
#include "ProgramHome.h"
#include "support/GeneratedPosting.h"
#include "support/NewsServerProcess.h"
#include "support/TestWaits.h"

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

// The stop: the signal, and when it comes (the share of the articles served,
// or 0 for the moment the first file is renamed to its name).
struct TStop {
  int Signal;
  int PercentServed;
};

// The parts the record in a home's part folders names as in a work file.
int recordedParts(const QString &home) {
  int parts = 0;
  QDirIterator it(home, {QStringLiteral("part.assembled")}, QDir::Files | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile record(it.next());
    if (!record.open(QIODevice::ReadOnly))
      continue;
    for (const QByteArray &line : record.readAll().split('\n'))
      if (line.startsWith("P "))
        parts = std::max(parts, line.split(' ').value(1).toInt());
  }
  return parts;
}

class FollowedAssemblyRestartProgram : public ::testing::TestWithParam<TStop> {
protected:
  // One run stopped as Stop says and started again; the articles fetched
  // twice.
  int runOnce(const TStop &Stop);
};

// CI runs each shape once; scripts/stress-followed-restart.sh runs
// ZENDRIK_FOLLOW_RUNS of each, the later ones at random moments.
TEST_P(FollowedAssemblyRestartProgram, TheNextStartFetchesNothingTheWorkFileHeld) {
  bool ok = false;
  const int runs = std::max(1, qEnvironmentVariableIntValue("ZENDRIK_FOLLOW_RUNS", &ok));
  int twice = 0;
  int failed = 0;
  for (int run = 0; run < runs; ++run) {
    TStop stop = GetParam();
    if (run > 0 && stop.PercentServed > 0)
      stop.PercentServed = 5 + int(QRandomGenerator::global()->bounded(91));
    SCOPED_TRACE(
        QStringLiteral("run %1, stopped at %2 %").arg(run).arg(stop.PercentServed).toStdString());
    twice += runOnce(stop);
    failed += HasFailure() ? 1 : 0;
  }
  std::printf("follow shape %s: runs %d, failed %d, articles fetched twice %d\n",
              ::testing::UnitTest::GetInstance()->current_test_info()->name(), runs, failed, twice);
}

int FollowedAssemblyRestartProgram::runOnce(const TStop &stop) {
  QTemporaryDir folder;
  EXPECT_TRUE(folder.isValid());
  testsupport::GeneratedPosting posting;
  posting.seed = 57;
  posting.fileSize = 73 * 100'000 - 40'000;
  posting.partSize = 100'000;
  posting.name = "followed.bin";
  NewsServerProcess server;
  server.setCountServed(true);
  server.addPosting(posting, QStringLiteral("alt.binaries.zendrik.test"));
  // 4 connections at 250 KB/s each: the download takes about 7 s.
  server.addFault(QStringLiteral("slow rate=250000"));
  if (!(server.start())) {
    ADD_FAILURE() << "failed: " << qPrintable(server.errorString());
    return -1;
  }
  const QString nzb = folder.filePath("followed.nzb");
  if (!(writeFileBytes(nzb, QByteArray::fromStdString(testsupport::generatedNzb(
                                {posting}, "alt.binaries.zendrik.test"))))) {
    ADD_FAILURE() << "failed: ";
    return -1;
  }

  ProgramHome home(folder.filePath("home"));
  if (!(home.writeServers(server.port(), {4}).isEmpty())) {
    ADD_FAILURE() << "failed: ";
    return -1;
  }
  if (!(home.writeSettings("[UIMisc]\r\nLanguage=en\r\n"
                           "[Basic]\r\nArticleCacheSize=50000000\r\n")
            .isEmpty())) {
    ADD_FAILURE() << "failed: ";
    return -1;
  }
  ProgramProcess &program = home.process();
  home.setPhaseLog(true);
  if (!(home.start({"/connect", nzb}))) {
    ADD_FAILURE() << "failed: ";
    return -1;
  }
  const int parts = int(posting.partCount());
  if (stop.PercentServed > 0) {
    if (!(spinUntil(
            [&] { return server.servedCounts().size() * 100 >= stop.PercentServed * parts; },
            60000))) {
      ADD_FAILURE() << "failed: " << qPrintable(program.output());
      return -1;
    }
  } else {
    if (!(home.waitForPhase("article-received", "file-assembled", 60000))) {
      ADD_FAILURE() << "failed: " << qPrintable(program.output());
      return -1;
    }
  }
  const bool killed = stop.Signal == SIGKILL && program.running();
  if (program.running()) {
    if (!(program.terminate(60000, stop.Signal))) {
      ADD_FAILURE() << "failed: " << qPrintable(program.output());
      return -1;
    }
  }
  if (!killed) {
    EXPECT_EQ(program.exitCode(), 0) << qPrintable(program.output());
  }
  const int recorded = recordedParts(folder.filePath("home"));
  QSet<QString> inWorkFile;
  for (int n = 1; n <= recorded; ++n)
    inWorkFile.insert(QString::fromStdString(posting.messageId(std::uint32_t(n))));

  home.setPhaseLog(false);
  if (!(home.start({"/connect", "/quitwhendone"}))) {
    ADD_FAILURE() << "failed: ";
    return -1;
  }
  if (!(program.waitForExit(120000))) {
    ADD_FAILURE() << "failed: " << qPrintable(program.output());
    return -1;
  }
  const QString log = home.log();
  EXPECT_EQ(program.exitCode(), 0) << qPrintable(program.output()) << qPrintable(log);
  EXPECT_EQ(log.count(QLatin1String("Download complete")), 1) << qPrintable(log);
  EXPECT_FALSE(log.contains(QLatin1String("Skipping file"))) << qPrintable(log);
  const std::vector<std::uint8_t> original =
      testsupport::generatedBytes(posting.seed, 0, size_t(posting.fileSize));
  EXPECT_EQ(fileBytes(findFile(home.downloads(), QStringLiteral("followed.bin"))),
            QByteArray(reinterpret_cast<const char *>(original.data()), qsizetype(original.size())))
      << qPrintable(log);

  // Nothing the work file held is fetched again; a close lets go of at most
  // the articles its connections were receiving, a kill -9 also of those
  // only in memory.
  const QStringList twice = server.servedTwice();
  for (const QString &id : twice)
    EXPECT_FALSE(inWorkFile.contains(id)) << qPrintable(id) << " was in the work file";
  if (stop.Signal == SIGTERM)
    EXPECT_LE(twice.size(), 4) << qPrintable(twice.join(' '));
  return int(twice.size());
}

INSTANTIATE_TEST_SUITE_P(Stops, FollowedAssemblyRestartProgram,
                         ::testing::Values(TStop{SIGKILL, 30}, TStop{SIGTERM, 60},
                                           TStop{SIGKILL, 90}, TStop{SIGKILL, 0}),
                         [](const ::testing::TestParamInfo<TStop> &info) {
                           const std::string how = info.param.Signal == SIGKILL ? "Kill" : "Close";
                           return info.param.PercentServed > 0
                                      ? how + "At" + std::to_string(info.param.PercentServed) +
                                            "Percent"
                                      : how + "OnceTheFileIsRenamed";
                         });

} // namespace
