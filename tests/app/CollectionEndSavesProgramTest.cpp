// Many small collections without archives through the real program: each
// collection's post-processing asks for one save of the queue (before its
// extraction step, which may move or delete its files), not three; the state
// file alone records the set's first reading and the step's end, and the
// queue saver writes the queue's own changes after it. Every file comes out
// whole, and every collection ends with "Download complete".
#include "ProgramFiles.h"
#include "ProgramHome.h"
#include "ServedPosting.h"
#include "support/NewsServerProcess.h"
#include "support/Par2Corpus.h"
#include "support/SamplePosting.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

constexpr int Collections = 4;

TSampleLayout collectionLayout(int number) {
  TSampleLayout layout;
  layout.Sizes = {300'000, 200'000};
  layout.PartSize = 100'000;
  layout.FirstSeed = 40'000'000 + quint64(number) * 10;
  layout.BaseName = QStringLiteral("saves-c%1").arg(number);
  layout.MessageIdPrefix = layout.BaseName + QLatin1Char('.');
  layout.Par2Options = {QStringLiteral("-r5"), QStringLiteral("-n1"), QStringLiteral("-s20000")};
  return layout;
}

TEST(CollectionEndSavesProgram, EachCollectionAsksForOneSaveOfTheQueue) {
  if (!testsupport::Par2ProgramAvailable()) {
    GTEST_SKIP() << "par2 is not installed";
  }
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  NewsServerProcess server;
  std::vector<std::unique_ptr<SamplePosting>> postings;
  QStringList args{"/connect"};
  for (int c = 1; c <= Collections; ++c) {
    postings.push_back(std::make_unique<SamplePosting>(
        folder.filePath(QStringLiteral("posting-%1").arg(c)), collectionLayout(c)));
    QString error;
    ASSERT_TRUE(postings.back()->build(&error)) << qPrintable(error);
    ASSERT_TRUE(postings.back()->hasPar2());
    servePosting(server, *postings.back());
    args << postings.back()->nzbPath();
  }
  args << "/quitwhendone";
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  ProgramHome home(folder.filePath("home"));
  ASSERT_TRUE(home.writeServers(server.port(), {4}).isEmpty());
  ASSERT_TRUE(home.writeSettings().isEmpty());
  home.setPhaseLog(true);
  ASSERT_TRUE(home.start(args));
  ProgramProcess &program = home.process();
  ASSERT_TRUE(program.waitForExit(120000)) << qPrintable(program.output());
  const QString log = home.log();
  EXPECT_EQ(program.exitCode(), 0) << qPrintable(program.output()) << qPrintable(log);
  EXPECT_EQ(log.count(QLatin1String("Download complete")), Collections) << qPrintable(log);

  const QByteArray phases = fileBytes(home.filePath("phases.log"));
  EXPECT_EQ(phases.count("postprocess-queue-save"), Collections) << phases.constData();
  for (const auto &posting : postings) {
    for (const TSampleFile &f : posting->files()) {
      if (f.recoveryVolume || f.name.endsWith(QLatin1String(".par2"))) {
        continue;
      }
      EXPECT_EQ(fileBytes(findFile(home.downloads(), f.name)),
                fileBytes(posting->sourceFolder() + QLatin1Char('/') + f.name))
          << qPrintable(f.name);
    }
  }
}

} // namespace
