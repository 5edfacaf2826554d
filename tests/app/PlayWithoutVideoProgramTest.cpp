// Play on a collection whose RAR set holds no video, in the running program:
// the set is fetched from the loopback news server and extracted as it
// arrives, and when nothing in it can be played a box says so, naming the
// set's first volume; the player is never started.
#include "MessageBoxes.h"
#include "ProgramFixture.h"
#include "engine/nzb/NzbImportEntry.h"
#include "engine/queue/QueueModel.h"
#include "engine/ui/DownTree.h"
#include "engine/ui/DownloadQueueView.h"
#include "foundation/LangConsts.h"
#include "foundation/TextFormat.h"
#include "support/NewsServerProcess.h"
#include "support/RarFixtures.h"
#include "support/SamplePosting.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>

namespace {

class PlayWithoutVideo : public ProgramFixture {
protected:
  void TearDown() override { closeMessageBoxes(); }
};

TEST_F(PlayWithoutVideo, PlaySaysTheSetHoldsNoVideo) {
  const QString staging = home.filePath("staging");
  QDir().mkpath(staging);
  // Two volumes holding a text and a picture: nothing a player is for.
  const QStringList volumes = RarWriter::write(
      staging + "/papers",
      {{"notes.txt", RarFixtureNoise(30'000, 3)}, {"cover.jpg", RarFixtureNoise(30'000, 4)}},
      RarSetOptions(RarFixtureOptions::Format::Rar4, RarFixtureOptions::Naming::PartN, 40'000));
  ASSERT_EQ(volumes.size(), 2);
  SamplePosting posting(home.filePath("posting"), ReadyFilesLayout("papers", volumes));
  QString error;
  ASSERT_TRUE(posting.build(&error)) << qPrintable(error);
  if (!posting.hasPar2()) {
    GTEST_SKIP() << "par2 is not installed";
  }
  const QString player = home.filePath("player");
  QFile script(player);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("#!/bin/sh\ntouch \"$0.ran\"\n");
  script.close();
  script.setPermissions(script.permissions() | QFile::ExeOwner);

  NewsServerProcess server;
  server.addSpool(posting.spoolFolder());
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  writeServers(server.port(), {2});
  writeSettings("[NZBPlay]\r\nPathToPlayerExe=" + player.toUtf8() +
                " %N\r\n[UIMisc]\r\nLanguage=en\r\n");
  start();
  Options.Delete = false;
  runtime->engine().importEntry()->QueueOneNzb(posting.nzbPath(), QString(), QString());
  QueueModel &queue = runtime->engine().queue();
  ASSERT_TRUE(spinUntil(
      [&] {
        return queue.collectionCount() == 1 &&
               queue.collection(0)->childCount() == int(posting.files().size());
      },
      10000));

  window->queueView()->tree()->selectNodes({queue.collection(0)});
  QAction *play = window->queueView()->action(QStringLiteral("dq_playbutton"));
  ASSERT_NE(play, nullptr);
  ASSERT_TRUE(play->isEnabled());
  play->trigger();
  ASSERT_TRUE(queue.collection(0)->NZBPlay);
  action("mtb_connect_button")->trigger();

  const QString expected =
      FormatText(LangText(LangConst::play_no_video), {QStringLiteral("papers.part1.rar")});
  EXPECT_TRUE(spinUntil([&] { return shownMessageBoxTexts().contains(expected); }, 30000))
      << qPrintable(shownMessageBoxTexts().join(" | ")) << "\n"
      << qPrintable(todaysLog());
  EXPECT_FALSE(QFileInfo::exists(player + ".ran"));
}

} // namespace
