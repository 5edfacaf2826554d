// Play while downloading in the running program: a RAR set with a video
// posted on the loopback news server, the player a small script that writes
// down its arguments. The import's play option and the queue's Play button
// start it; removing the collection and the shut-down end a play thread that
// waits for a volume; a player that cannot start is said so.
#include "ProgramFixture.h"
#include "engine/nzb/NzbImportEntry.h"
#include "engine/queue/QueueModel.h"
#include "engine/ui/DownTree.h"
#include "engine/ui/DownloadQueueView.h"
#include "postprocess/NzbPlayControl.h"
#include "support/NewsServerProcess.h"
#include "support/RarFixtures.h"
#include "support/SamplePosting.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMessageBox>

namespace {

// The video is exactly four times VolumeSize, 160,000 / 40,000 = 4. SetUp, the loop over part
// names, the stalled volume 4 and the wait for 3 * VolumeSize all rest on that ratio, so change
// the two sizes together.
constexpr qint64 VideoSize = 160'000;
constexpr qint64 VolumeSize = 40'000; // four volumes, one article each

// SetUp only prepares files on disk. A test calls startWith() before it touches runtime, window or
// the queue, then imported() before the helpers that dereference collection().
class PlayWhileDownloading : public ProgramFixture {
protected:
  // The RAR set "movie.part1.rar" .. "movie.part4.rar" holding movie.mkv,
  // its PAR2 set, and the player script.
  void SetUp() override {
    const QString staging = home.filePath("staging");
    QDir().mkpath(staging);
    // Kept in memory so that a test can compare the extracted file with it byte for byte.
    m_video = RarFixtureNoise(VideoSize, 7);
    m_volumes = RarWriter::write(staging + "/movie", {{"movie.mkv", m_video}},
                                 RarSetOptions(RarFixtureOptions::Format::Rar4,
                                               RarFixtureOptions::Naming::PartN, VolumeSize));
    ASSERT_EQ(m_volumes.size(), 4);
    m_posting = std::make_unique<SamplePosting>(
        home.filePath("posting"), ReadyFilesLayout("movie", m_volumes, {"-r10", "-n2", "-s4096"}));
    QString error;
    ASSERT_TRUE(m_posting->build(&error)) << qPrintable(error);
    // The skip returns from SetUp before the player script is written; GoogleTest then leaves the
    // test body out.
    if (!m_posting->hasPar2()) {
      GTEST_SKIP() << "par2 is not installed";
    }
    m_player = home.filePath("player");
    QFile script(m_player);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Each argument goes on a line of its own into a side file, which is then renamed. A rename
    // within one folder is atomic, so playerArguments() sees either no file or the whole list, not
    // half a line.
    script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.tmp\"\n"
                 "mv \"$0.tmp\" \"$0.args\"\n");
    script.close();
    // A newly written file is not executable, and the program could not start it as a player
    // without this bit.
    script.setPermissions(script.permissions() | QFile::ExeOwner);
  }

  // The server, the settings with the player command, the program. The
  // volume numbered stalledVolume never arrives: the server sends a few
  // bytes of it and then nothing.
  void startWith(const QString &playerCommand, int stalledVolume = 0) {
    m_server.addSpool(m_posting->spoolFolder());
    // Volumes count from 1, so the default 0 means that nothing stalls. For 4 the rule names
    // file.4.1, and as a volume is a single article, holding that one back withholds the whole
    // volume.
    if (stalledVolume > 0) {
      m_server.addFault(
          QStringLiteral("stall id=file.%1.1@zendrik.test bytes=40").arg(stalledVolume));
    }
    // The order matters: the port is read from the running server, and the server list and
    // settings must be on disk before start() brings the program up.
    ASSERT_TRUE(m_server.start()) << qPrintable(m_server.errorString());
    writeServers(m_server.port(), {2});
    writeSettings("[NZBPlay]\r\nPathToPlayerExe=" + playerCommand.toUtf8() + "\r\n");
    start();
    Options.Delete = false; // no delete question
  }

  QueueModel &queue() { return runtime->engine().queue(); }
  // Null unless the queue holds exactly one collection, so a test that has not waited for
  // imported() must check the result.
  QueueTreeNode *collection() {
    return queue().collectionCount() == 1 ? queue().collection(0) : nullptr;
  }
  // Waits for the full number of files, not just for the collection to appear, so that a test does
  // not act on a half-filled queue.
  bool imported() {
    const int files = int(m_posting->files().size()); // the volumes and the PAR2 set
    return spinUntil([&] { return collection() && collection()->childCount() == files; }, 10000);
  }
  QString media() { return QDir::cleanPath(collection()->DownloadDir + "/movie.mkv"); }
  // A missing file and an empty one both give an empty string, which playerRan() takes as "not
  // yet".
  QString playerArguments() {
    QFile file(m_player + ".args");
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  bool playerRan() {
    return spinUntil([&] { return !playerArguments().isEmpty(); }, 20000);
  }

  // Row 0 is the wanted collection only because the tests import a single one.
  void selectCollection() {
    DownTree *tree = window->queueView()->tree();
    const QModelIndex row = tree->model()->index(0, 0);
    tree->selectionModel()->select(row,
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tree->setCurrentIndex(row);
  }
  QAction *queueAction(const char *name) {
    return window->queueView()->action(QString::fromLatin1(name));
  }

  // Imported with the play option, downloading, the player started: the
  // first three volumes are out and the thread waits for the fourth.
  void playUntilTheLastVolumeIsAwaited() {
    // A fatal assertion returns only from the function it stands in. This wrapper passes a failure
    // in startWith() on to here, and the callers wrap this helper for the same reason.
    ASSERT_NO_FATAL_FAILURE(startWith(m_player + " %N", 4));
    runtime->engine().importEntry()->QueueOneNzb(m_posting->nzbPath(), "n", QString());
    ASSERT_TRUE(imported());
    action("mtb_connect_button")->trigger();
    ASSERT_TRUE(playerRan()) << qPrintable(todaysLog());
    ASSERT_NE(runtime->play().PlayThread(), nullptr);
    const QString video = media();
    // 3 * 40,000 = 120,000 bytes is what the first three volumes hold; the last 40,000 cannot come
    // while volume 4 stalls, so the thread still has work and must not be idle.
    ASSERT_TRUE(spinUntil([&] { return QFileInfo(video).size() >= 3 * VolumeSize; }, 20000));
    EXPECT_FALSE(runtime->play().PlayThread()->idle());
  }

  QStringList fileOrder() {
    QStringList names;
    for (int i = 0; i < collection()->childCount(); ++i) {
      names << collection()->child(i)->Name;
    }
    return names;
  }

  QByteArray m_video;
  QStringList m_volumes;
  std::unique_ptr<SamplePosting> m_posting;
  // The script derives its output names from its own path, so its arguments end up in this path
  // plus ".args".
  QString m_player;
  NewsServerProcess m_server;
};

TEST_F(PlayWhileDownloading, ImportOptionPlaysTheVideoWhileItsVolumesArrive) {
  startWith(m_player + " %N");
  // The "n" asks for play; the Play button test passes an empty string here and expects NZBPlay to
  // be false.
  runtime->engine().importEntry()->QueueOneNzb(m_posting->nzbPath(), "n", QString());
  ASSERT_TRUE(imported());
  EXPECT_TRUE(collection()->NZBPlay);
  EXPECT_TRUE(queue().NZBPlayActive);
  // The volumes are fetched in their order.
  const QStringList order = fileOrder();
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(order[i].contains(QStringLiteral("movie.part%1.rar").arg(i + 1)))
        << qPrintable(order.join(", "));
  }

  // Taken now because media() dereferences collection(), which imported() has just shown to be
  // there.
  const QString video = media();
  action("mtb_connect_button")->trigger();
  ASSERT_TRUE(playerRan()) << qPrintable(todaysLog());
  EXPECT_EQ(playerArguments(), video + "\n");
  // The player may start before the file is complete, so the content is polled until it equals the
  // original.
  ASSERT_TRUE(spinUntil(
      [&] {
        QFile file(video);
        return file.open(QIODevice::ReadOnly) && file.readAll() == m_video;
      },
      20000))
      << QFileInfo(video).size() << " bytes\n"
      << qPrintable(todaysLog());
}

TEST_F(PlayWhileDownloading, PlayButtonMarksTheSelectedCollectionAndAgainUnmarksIt) {
  startWith('"' + m_player + '"');
  runtime->engine().importEntry()->QueueOneNzb(m_posting->nzbPath(), QString(), QString());
  ASSERT_TRUE(imported());
  EXPECT_FALSE(collection()->NZBPlay);
  selectCollection();
  QAction *play = queueAction("dq_playbutton");
  ASSERT_NE(play, nullptr);
  ASSERT_TRUE(play->isEnabled());

  // On, off, on again: with a single collection the queue's NZBPlayActive must follow that
  // collection's mark, and the last press leaves it marked for the download below.
  play->trigger();
  EXPECT_TRUE(collection()->NZBPlay);
  EXPECT_TRUE(queue().NZBPlayActive);
  EXPECT_TRUE(fileOrder().first().contains("movie.part1.rar"))
      << qPrintable(fileOrder().join(", "));
  play->trigger();
  EXPECT_FALSE(collection()->NZBPlay);
  EXPECT_FALSE(queue().NZBPlayActive);
  play->trigger();
  ASSERT_TRUE(collection()->NZBPlay);

  const QString video = media();
  action("mtb_connect_button")->trigger();
  ASSERT_TRUE(playerRan()) << qPrintable(todaysLog());
  EXPECT_EQ(playerArguments(), video + "\n"); // a program alone gets the path
}

TEST_F(PlayWhileDownloading, RemovingTheCollectionEndsAThreadWaitingForAVolume) {
  ASSERT_NO_FATAL_FAILURE(playUntilTheLastVolumeIsAwaited());
  NzbPlayControl &play = runtime->play();
  selectCollection();
  queueAction("DQ_deletemenuitem")->trigger();
  EXPECT_EQ(queue().collectionCount(), 0);
  EXPECT_FALSE(queue().NZBPlayActive);
  // The control lets go of the thread at once, but the thread may need a moment to finish; until
  // then EndingThreads() counts it, hence the polling.
  EXPECT_EQ(play.PlayThread(), nullptr);
  EXPECT_TRUE(spinUntil([&] { return play.EndingThreads() == 0; }, 5000));
}

TEST_F(PlayWhileDownloading, ShutDownEndsAThreadWaitingForAVolume) {
  ASSERT_NO_FATAL_FAILURE(playUntilTheLastVolumeIsAwaited());
  // Nothing is polled after this, unlike after a removal: the thread must have ended by the time
  // close() returns.
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(runtime->ShutdownDone);
  EXPECT_EQ(runtime->play().PlayThread(), nullptr);
  EXPECT_EQ(runtime->play().EndingThreads(), 0); // the close road waited for it
  EXPECT_FALSE(todaysLog().contains("Threads did not end in time"));
}

TEST_F(PlayWhileDownloading, APlayerThatCannotStartIsSaidInAWindowAndTheLog) {
  startWith(home.filePath("no-such-player") + " %N");
  QStringList warnings;
  // Connected before the download begins, so that the first warning cannot be missed.
  QObject::connect(window, &TZendrikMainForm::warningShown,
                   [&](const QString &text) { warnings << text; });
  runtime->engine().importEntry()->QueueOneNzb(m_posting->nzbPath(), "n", QString());
  ASSERT_TRUE(imported());
  const QString video = media();
  action("mtb_connect_button")->trigger();
  ASSERT_TRUE(spinUntil([&] { return !warnings.isEmpty(); }, 20000)) << qPrintable(todaysLog());
  EXPECT_TRUE(warnings.first().contains("The player could not be started for " + video))
      << qPrintable(warnings.first());
  bool boxShown = false;
  // The box must be visible and carry the same text as the signal; a hidden dialog of that name
  // does not count.
  for (QMessageBox *box : window->findChildren<QMessageBox *>("DeferredWarningDialog")) {
    boxShown = boxShown || (box->isVisible() && box->text() == warnings.first());
  }
  EXPECT_TRUE(boxShown);
  runtime->terminate();
  EXPECT_TRUE(todaysLog().contains("[NZBPlayer] The player could not be started for " + video +
                                   ": the program " + home.filePath("no-such-player") +
                                   " was not found"))
      << qPrintable(todaysLog());
}

} // namespace
