// With the article cache on, a file is assembled while it downloads. A pause
// of the file or its collection longer than the decoder waits for a followed
// download frees the decoder's thread; the work file and the record of the
// parts in it stay, so that after the unpause the assembly goes on after
// them: the news server serves no article twice, and the file comes out
// whole.
#include "ProgramFixture.h"
#include "engine/queue/QueueModel.h"
#include "support/GeneratedPosting.h"
#include "support/NewsServerProcess.h"
#include "support/TestWaits.h"

#include <QFile>
#include <QThread>

namespace {

using FollowedAssemblyPause = ProgramFixture;

// The decoder gives a followed file up after 3 s without a download going
// on, and the queue looks once a second: a pause of this length crosses it.
constexpr int PauseMs = 5000;

TEST_F(FollowedAssemblyPause, APausedDownloadFetchesNoArticleTwice) {
  testsupport::GeneratedPosting posting;
  posting.seed = 59;
  posting.fileSize = 73 * 100'000 - 40'000;
  posting.partSize = 100'000;
  posting.name = "followed.bin";
  NewsServerProcess server;
  server.setCountServed(true);
  server.addPosting(posting, QStringLiteral("alt.binaries.zendrik.test"));
  // 4 connections at 200 KB/s each: the download takes about 9 s.
  server.addFault(QStringLiteral("slow rate=200000"));
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  writeServers(server.port(), {4});
  writeSettings("[Basic]\r\nArticleCacheSize=50000000\r\n");
  start();
  const QString nzb = home.filePath("followed.nzb");
  QFile file(nzb);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(
      QByteArray::fromStdString(testsupport::generatedNzb({posting}, "alt.binaries.zendrik.test")));
  file.close();
  runtime->processcmdlineparametars({"zendrik", nzb, "/connect"});
  QueueModel &queue = runtime->engine().queue();
  ASSERT_TRUE(spinUntil([&] { return queue.collectionCount() == 1; }, 10000));

  const int parts = int(posting.partCount());
  // The moments (articles served) and what is paused: the collection, the
  // file, the collection once most of the file is in.
  struct Pause {
    int servedParts;
    bool wholeCollection;
  };
  const Pause pauses[] = {{parts / 4, true}, {parts / 2, false}, {parts * 9 / 10, true}};
  for (const Pause &pause : pauses) {
    SCOPED_TRACE(pause.servedParts);
    ASSERT_TRUE(
        spinUntil([&] { return server.servedCounts().size() >= pause.servedParts; }, 60000));
    ASSERT_EQ(queue.collectionCount(), 1);
    QueueTreeNode *coll = queue.collection(0);
    QueueTreeNode *followed = coll->child(0);
    if (pause.wholeCollection) {
      queue.PauseResumeCollection(coll, false, true);
    } else {
      queue.PauseFile(followed);
    }
    QTest::qWait(PauseMs);
    if (pause.wholeCollection) {
      queue.PauseResumeCollection(coll, false, false);
    } else {
      queue.ResumeFile(followed);
    }
  }
  ASSERT_TRUE(spinUntil([&] { return queue.collectionCount() == 0; }, 60000));
  const std::vector<std::uint8_t> original =
      testsupport::generatedBytes(posting.seed, 0, size_t(posting.fileSize));
  EXPECT_EQ(
      fileBytes(findFile(downloads(), QString::fromStdString(posting.fileName()))),
      QByteArray(reinterpret_cast<const char *>(original.data()), qsizetype(original.size())));
  EXPECT_EQ(server.servedCounts().size(), parts);
  EXPECT_EQ(server.servedTwice(), QStringList()) << "fetched twice";
}

} // namespace
