// With the article cache on, a file is assembled while it downloads. A pause
// of the file or its collection longer than the decoder waits for a followed
// download frees the decoder's thread; the work file and the record of the
// parts in it stay, so that after the unpause the assembly goes on after
// them: the news server serves no article twice, and the file comes out
// whole.
#include "FollowedPosting.h"
#include "ProgramFixture.h"
#include "engine/queue/QueueModel.h"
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
  if (!testsupport::Par2ProgramAvailable()) {
    GTEST_SKIP() << "par2 is not installed";
  }
  FollowedPosting posting;
  QString error;
  ASSERT_TRUE(posting.write(home.filePath("posting"), &error)) << qPrintable(error);
  NewsServerProcess server;
  // 4 connections at 20 KB/s each: the download takes about 15 s.
  posting.serve(server, 20'000);
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  writeServers(server.port(), {4});
  writeSettings("[Basic]\r\nArticleCacheSize=50000000\r\n");
  start();
  const QString nzb = posting.nzbPath();
  runtime->processcmdlineparametars({"zendrik", nzb, "/connect"});
  QueueModel &queue = runtime->engine().queue();
  ASSERT_TRUE(spinUntil([&] { return queue.collectionCount() == 1; }, 10000));

  const int parts = FollowedPosting::Parts;
  // The moments (articles served) and what is paused: the collection, the
  // file, the collection once most of the file is in.
  struct Pause {
    int servedParts;
    bool wholeCollection;
  };
  const Pause pauses[] = {{parts / 4, true}, {parts / 2, false}, {parts * 9 / 10, true}};
  for (const Pause &pause : pauses) {
    SCOPED_TRACE(pause.servedParts);
    ASSERT_TRUE(spinUntil([&] { return FollowedPosting::servedParts(server) >= pause.servedParts; },
                          60000));
    ASSERT_EQ(queue.collectionCount(), 1);
    QueueTreeNode *coll = queue.collection(0);
    QueueTreeNode *followed = nullptr;
    for (int f = 0; f < coll->childCount(); ++f)
      if (coll->child(f)->Name.contains(QStringLiteral("followed.bin")))
        followed = coll->child(f);
    ASSERT_NE(followed, nullptr);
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
  // The file decoded and checked: its parts leave the queue.
  ASSERT_TRUE(spinUntil(
      [&] {
        return queue.collectionCount() == 0 ||
               fileBytesOrMissing(findFile(downloads(), QStringLiteral("followed.bin"))) ==
                   posting.original();
      },
      60000));
  EXPECT_EQ(fileBytes(findFile(downloads(), QStringLiteral("followed.bin"))), posting.original());
  EXPECT_EQ(FollowedPosting::servedParts(server), parts);
  EXPECT_EQ(server.servedTwice(), QStringList()) << "fetched twice";
}

} // namespace
