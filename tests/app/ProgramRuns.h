#pragma once

#include "ProgramFiles.h"
#include "ProgramHome.h"
#include "support/NewsServerProcess.h"
#include "support/Par2Corpus.h"
#include "support/SamplePosting.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>
#include <vector>

// Runs of the real program side by side over the PAR2 corpus (made by the
// real par2): each run with a loopback news server and a home of its own,
// below one temporary folder.
class ProgramRuns : public ::testing::Test {
protected:
  explicit ProgramRuns(int recoveryBlocks = testsupport::Par2Corpus::RecoveryBlocks,
                       int volumes = 5)
      : corpus(recoveryBlocks, volumes) {}

  void SetUp() override {
    if (!testsupport::Par2ProgramAvailable()) {
      GTEST_SKIP() << "par2 is not installed";
    }
    ASSERT_TRUE(folder.isValid());
    QString error;
    ASSERT_TRUE(corpus.build(folder.filePath("corpus"), &error)) << qPrintable(error);
  }

  // The next run: a news server of its own serving spool with those faults
  // (one worker thread), and a home "run-N"; the caller writes its settings
  // and starts it.
  struct Run {
    ProgramHome &home;
    quint16 port;
  };
  Run addRun(const QString &spool, const QStringList &faults = {}) {
    auto server = std::make_unique<NewsServerProcess>();
    server->addSpool(spool);
    server->addArguments({"--threads", "1"});
    for (const QString &fault : faults) {
      server->addFault(fault);
    }
    EXPECT_TRUE(server->start()) << qPrintable(server->errorString());
    servers.push_back(std::move(server));
    runs.push_back(
        std::make_unique<ProgramHome>(folder.filePath(QStringLiteral("run-%1").arg(runs.size()))));
    return {*runs.back(), servers.back()->port()};
  }

  // The corpus posted with that damage into folder/<name>-spool, its NZB as
  // folder/<name>.nzb (the NZB's path; empty when it failed).
  QString writePosting(const QString &name, testsupport::Par2Damage damage) {
    const QString nzb = folder.filePath(name + QStringLiteral(".nzb"));
    QString error;
    const bool written = testsupport::WritePar2Posting(
        corpus.posting(damage), folder.filePath(name + QStringLiteral("-spool")), nzb,
        SamplePosting::Group, &error);
    EXPECT_TRUE(written) << qPrintable(error);
    return written ? nzb : QString();
  }

  // The home's next start with a news server of its own at full speed on
  // spool: "/connect /quitwhendone" ends with exit 0, one "Download
  // complete" and every data file of the corpus whole.
  void expectWholeAtTheNextStart(ProgramHome &home, const QString &spool) {
    NewsServerProcess fast;
    fast.addSpool(spool);
    ASSERT_TRUE(fast.start()) << qPrintable(fast.errorString());
    ASSERT_TRUE(home.writeServers(fast.port(), {4}).isEmpty());
    ProgramProcess &program = home.process();
    ASSERT_TRUE(home.start({"/connect", "/quitwhendone"}));
    ASSERT_TRUE(program.waitForExit(120000)) << qPrintable(program.output());
    const QString log = home.log();
    EXPECT_EQ(program.exitCode(), 0) << qPrintable(program.output()) << qPrintable(log);
    EXPECT_EQ(log.count(QLatin1String("Download complete")), 1) << qPrintable(log);
    for (const QString &name : corpus.dataNames()) {
      EXPECT_EQ(fileBytes(findFile(home.downloads(), name)), corpus.original(name))
          << qPrintable(name) << "\n"
          << qPrintable(log);
    }
  }

  QTemporaryDir folder;
  testsupport::Par2Corpus corpus;
  std::vector<std::unique_ptr<NewsServerProcess>> servers;
  std::vector<std::unique_ptr<ProgramHome>> runs;
};
