#pragma once

#include "ProgramHome.h"
#include "support/NewsServerProcess.h"
#include "support/Par2Corpus.h"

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

  QTemporaryDir folder;
  testsupport::Par2Corpus corpus;
  std::vector<std::unique_ptr<NewsServerProcess>> servers;
  std::vector<std::unique_ptr<ProgramHome>> runs;
};
