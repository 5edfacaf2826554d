// A setting of play-while-downloading changed at OK reaches the play thread
// that is extracting a set: the deletion of the volumes, ticked while the
// thread waits for the set's next volume, deletes them at the set's end.
#include "SetupFixture.h"
#include "engine/QueueTestSupport.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueTreeNode.h"
#include "postprocess/NzbPlayControl.h"
#include "support/RarFixtures.h"

#include <QFileInfo>

namespace {

using SetupReachesPlayThread = SetupFixture;

TEST_F(SetupReachesPlayThread, DeletingTheVolumesTickedWhileASetPlaysDeletesItsVolumes) {
  startProgram();
  ASSERT_FALSE(Options.DeleteRarsAfterExtract);
  // A player that only says it ran, never the desktop's own.
  const QString player = home.filePath("player");
  {
    QFile script(player);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ntouch \"$0.ran\"\n");
  }
  ASSERT_TRUE(
      QFile::setPermissions(player, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  Options.PathToPlayerExe = '"' + player + "\" \"%N\"";

  const QString folder = downloads() + "/movie";
  QDir().mkpath(folder);
  const QStringList volumes = RarWriter::write(
      folder + "/movie", {{"movie.mkv", QByteArray(7000, 'v')}},
      RarSetOptions(RarFixtureOptions::Format::Rar4, RarFixtureOptions::Naming::PartN, 3000));
  ASSERT_EQ(volumes.size(), 3);
  const QString heldBack = home.filePath("held-back.rar");
  ASSERT_TRUE(QFile::rename(volumes[1], heldBack)); // still downloading

  QueueModel &queue = runtime->engine().queue();
  QueueTreeNode *collection = queuetest::addCollection(queue, "movie", 0, 1);
  collection->DownloadDir = folder + '/';
  for (const QString &v : volumes) {
    queue.AppendFile(collection, queuetest::makeFile(QFileInfo(v).fileName(), 1));
  }
  NzbPlayControl &play = runtime->play();
  play.dq_playbuttonClick(collection);
  ASSERT_NE(play.PlayThread(), nullptr);
  // Playing from the first volume, waiting for the second.
  ASSERT_TRUE(spinUntil([&] { return play.PlayThread()->playerStarted(); }, 15000));
  EXPECT_FALSE(play.PlayThread()->idle());

  SetupDialog *dialog = openSetup();
  control<QAbstractButton>(dialog, "nzbplayerdeleterarscheckbox")->setChecked(true);
  ASSERT_TRUE(dialog->setup_okbuttonClick()) << qPrintable(dialog->lastErrors().join('\n'));
  settle();
  ASSERT_TRUE(Options.DeleteRarsAfterExtract);

  ASSERT_TRUE(QFile::rename(heldBack, volumes[1]));
  play.PlayArchive(collection, volumes[1], false);
  ASSERT_TRUE(spinUntil(
      [&] { return play.PlayThread()->idle() && QFileInfo(folder + "/movie.mkv").size() == 7000; },
      15000));
  EXPECT_FALSE(play.PlayThread()->aborted());
  for (const QString &v : volumes) {
    EXPECT_FALSE(QFileInfo::exists(v)) << qPrintable(v);
  }
}

} // namespace
