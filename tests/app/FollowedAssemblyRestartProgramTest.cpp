// With the article cache on, a file is assembled while it downloads, and
// the parts written into its work file are recorded beside its part files.
// A close or a kill -9 at any moment keeps the work file and the record: the
// next start goes on after the recorded parts, so the news server serves
// none of them again, and a file the program had already finished under its
// name when it was killed (the queue not yet saved with it) is taken as the
// download's own, never dropped as someone else's ("Skipping file"). Every
// run ends with the file whole, one "Download complete" and exit 0.
#include "FollowedPosting.h"
#include "ProgramFiles.h"
#include "ProgramHome.h"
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

// The stop: the signal, and when it comes (the share of the file's articles
// served, or 0 for the moment the file is renamed to its name).
struct TStop {
  int Signal;
  int PercentServed;
};

// The parts the record of followed.bin (in the home's part folders) names
// as in its work file.
int recordedParts(const QString &home) {
  int parts = 0;
  QDirIterator it(home, {QStringLiteral("part.assembled")}, QDir::Files | QDir::Hidden,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile record(it.next());
    if (!record.open(QIODevice::ReadOnly))
      continue;
    const QList<QByteArray> lines = record.readAll().split('\n');
    // The first line names the file (Base64): "Z1 work encoding name safe-name size".
    if (QByteArray::fromBase64(lines.front().split(' ').value(4)) != "followed.bin")
      continue;
    for (const QByteArray &line : lines)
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
  if (!testsupport::Par2ProgramAvailable()) {
    GTEST_SKIP() << "par2 is not installed";
  }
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
    const ::testing::TestResult &result =
        *::testing::UnitTest::GetInstance()->current_test_info()->result();
    const int partsBefore = result.total_part_count();
    twice += std::max(0, runOnce(stop));
    failed += result.total_part_count() > partsBefore ? 1 : 0;
  }
  std::printf("follow shape %s: runs %d, failed %d, articles fetched twice %d\n",
              ::testing::UnitTest::GetInstance()->current_test_info()->name(), runs, failed, twice);
}

int FollowedAssemblyRestartProgram::runOnce(const TStop &stop) {
  QTemporaryDir folder;
  EXPECT_TRUE(folder.isValid());
  FollowedPosting posting;
  QString error;
  if (!posting.write(folder.path(), &error)) {
    ADD_FAILURE() << qPrintable(error);
    return -1;
  }
  NewsServerProcess server;
  // 4 connections at 20 KB/s each: the download takes about 15 s.
  posting.serve(server, 20'000);
  if (!server.start()) {
    ADD_FAILURE() << qPrintable(server.errorString());
    return -1;
  }
  const QString nzb = posting.nzbPath();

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
  if (!(home.start({"/connect", nzb}))) {
    ADD_FAILURE() << "failed: ";
    return -1;
  }
  const int parts = FollowedPosting::Parts;
  if (stop.PercentServed > 0) {
    if (!(spinUntil(
            [&] {
              return FollowedPosting::servedParts(server) * 100 >= stop.PercentServed * parts;
            },
            60000))) {
      ADD_FAILURE() << "the download did not get there: " << qPrintable(program.output())
                    << qPrintable(home.log());
      return -1;
    }
  } else {
    if (!spinUntil([&] { return !findFile(home.downloads(), "followed.bin").isEmpty(); }, 60000)) {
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
  // The articles the first start fetched twice (none but a repair's).
  const QStringList twiceBefore = server.servedTwice();
  EXPECT_EQ(twiceBefore, QStringList()) << "before the restart";
  QSet<QString> inWorkFile;
  for (int n = 1; n <= recorded; ++n)
    inWorkFile.insert(FollowedPosting::partId(n));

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
  EXPECT_EQ(fileBytes(findFile(home.downloads(), QStringLiteral("followed.bin"))),
            posting.original())
      << qPrintable(log);

  // Nothing the work file held is fetched again; a close lets go of at most
  // the articles its connections were receiving, a kill -9 also of those
  // only in memory.
  const QStringList twice = server.servedTwice();
  for (const QString &id : twice)
    EXPECT_FALSE(inWorkFile.contains(id)) << qPrintable(id) << " was in the work file\n"
                                          << qPrintable(log);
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
