#include "PostProcessTestSupport.h"
#include "foundation/JobQueue.h"
#include "postprocess/ExtractionPlacements.h"
#include "postprocess/PlayerCommand.h"
#include "postprocess/TNZBPlaythread.h"
#include "support/RarCorpus.h"
#include "support/RarWriter.h"
#include "support/TestWaits.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <thread>

namespace {

using Naming = RarFixtureOptions::Naming;

QByteArray video(int size) {
  QByteArray out(size, '\0');
  for (int i = 0; i < size; ++i) {
    out[i] = char((i * 31 + 7) % 251);
  }
  return out;
}

template <typename F> bool waitUntil(F &&condition, int ms = 15000) {
  const QDeadlineTimer deadline(testWaitMs(ms));
  while (!deadline.hasExpired()) {
    if (condition()) {
      return true;
    }
    QThread::msleep(10);
  }
  return condition();
}

class PlayThreadFixture : public ::testing::Test {
protected:
  void SetUp() override {
    QDir().mkpath(m_dir.filePath("staging"));
    QDir().mkpath(m_dir.filePath("dl"));
  }
  // Writes the set in the staging folder; returns the volume names.
  QStringList makeSet(int size, qint64 volumeSize, Naming naming = Naming::PartN) {
    RarFixtureOptions o;
    o.naming = naming;
    o.volumeDataSize = volumeSize;
    const QStringList paths = RarWriter::write(
        m_dir.filePath("staging/movie"), {{"movie.mkv", video(size)}, {"movie.nfo", "nfo"}}, o);
    QStringList names;
    for (const QString &p : paths) {
      names << QFileInfo(p).fileName();
    }
    return names;
  }
  // "Decodes" a volume: it appears at once, complete, as the decoder's rename does.
  void arrive(const QString &name) {
    const QString tmp = m_dir.filePath("dl/." + name + ".tmp");
    ASSERT_TRUE(QFile::copy(m_dir.filePath("staging/" + name), tmp));
    ASSERT_TRUE(QFile::rename(tmp, m_dir.filePath("dl/" + name)));
  }
  QString dl(const QString &name) const { return m_dir.filePath("dl/" + name); }

  QTemporaryDir m_dir;
  JobQueue<PlayQueueEntry> m_queue;
};

TEST_F(PlayThreadFixture, PlayerStartsAfterTheFirstVolumeAndExtractionFollowsTheVolumes) {
  const QStringList volumes = makeSet(20000, 6000);
  ASSERT_EQ(volumes.size(), 4);
  const QString player = m_dir.filePath("player");
  ASSERT_TRUE(
      writeScript(player, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n"));
  arrive(volumes[0]);
  m_queue.push({dl(volumes[0])});
  PlaySettings settings;
  settings.PathToPlayerExe = '"' + player + "\" --fullscreen \"%N\" --title=%n";
  settings.DeleteRarsAfterExtract = true;
  TNZBPlaythread thread("", settings, m_queue);

  ASSERT_TRUE(waitUntil([&] { return thread.playerStarted(); }));
  // The video's start is out before the second volume exists.
  EXPECT_FALSE(QFileInfo::exists(dl(volumes[1])));
  EXPECT_GT(QFileInfo(dl("movie.mkv")).size(), 0);
  ASSERT_TRUE(waitUntil([&] { return QFileInfo(player + ".args").size() > 0; }));
  EXPECT_EQ(fileBytesOrMissing(player + ".args"),
            ("--fullscreen\n" + dl("movie.mkv") + "\n--title=movie.mkv\n").toUtf8());

  for (int i = 1; i < volumes.size(); ++i) {
    QThread::msleep(30);
    arrive(volumes[i]);
    thread.resume();
  }
  ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(dl("movie.nfo")) && thread.idle(); }));
  EXPECT_FALSE(thread.aborted());
  EXPECT_EQ(fileBytesOrMissing(dl("movie.mkv")), video(20000));
  for (const QString &v : volumes) {
    EXPECT_FALSE(QFileInfo::exists(dl(v))) << v.toStdString(); // deleted after the whole set
  }
}

TEST_F(PlayThreadFixture, WakeUpsRightAfterEachVolumeAreNeverLost) {
  const QStringList volumes = makeSet(60000, 2500, Naming::OldStyle);
  ASSERT_GT(volumes.size(), 20);
  std::atomic<int> started{0};
  arrive(volumes[0]);
  m_queue.push({dl(volumes[0])});
  TNZBPlaythread thread("", {}, m_queue, [&](const QString &, const QString &, QString *) {
    ++started;
    return true;
  });
  // Each volume is followed at once by its wake-up, racing the thread's check.
  std::thread producer([&] {
    for (int i = 1; i < volumes.size(); ++i) {
      arrive(volumes[i]);
      thread.resume();
    }
  });
  producer.join();
  ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(dl("movie.nfo")) && thread.idle(); }));
  EXPECT_EQ(fileBytesOrMissing(dl("movie.mkv")), video(60000));
  EXPECT_EQ(started, 1);
  for (const QString &v : volumes) {
    EXPECT_TRUE(QFileInfo::exists(dl(v))); // deletion is off
  }
}

TEST_F(PlayThreadFixture, StopEndsTheWaitForAVolumeAndJoins) {
  const QStringList volumes = makeSet(20000, 6000);
  arrive(volumes[0]);
  m_queue.push({dl(volumes[0])});
  PlaySettings settings;
  settings.DeleteRarsAfterExtract = true;
  auto thread = std::make_unique<TNZBPlaythread>(
      "", settings, m_queue, [](const QString &, const QString &, QString *) { return true; });
  ASSERT_TRUE(waitUntil([&] { return thread->playerStarted(); }));
  thread->stop();
  EXPECT_TRUE(thread->aborted());
  thread.reset();
  EXPECT_TRUE(QFileInfo::exists(dl(volumes[0]))); // nothing deleted after an aborted run
}

TEST_F(PlayThreadFixture, SingleVolumeStartsThePlayerAfterExtractionAndExistingFileAborts) {
  makeSet(5000, 0);
  arrive("movie.rar");
  ASSERT_TRUE(writeFileBytes(dl("movie.nfo"), "mine"));
  m_queue.push({dl("movie.rar")});
  QString played;
  TNZBPlaythread thread("", {}, m_queue, [&](const QString &, const QString &media, QString *) {
    played = media;
    return true;
  });
  ASSERT_TRUE(waitUntil([&] { return thread.aborted() && thread.idle(); }));
  EXPECT_EQ(fileBytesOrMissing(dl("movie.nfo")), "mine");
  EXPECT_TRUE(played.isEmpty()); // aborted: the player is not started at the end

  QFile::remove(dl("movie.nfo"));
  QFile::remove(dl("movie.mkv"));
  m_queue.push({dl("movie.rar")});
  thread.resume();
  ASSERT_TRUE(waitUntil([&] { return thread.playerStarted() && thread.idle(); }));
  EXPECT_FALSE(thread.aborted());
  EXPECT_EQ(played, dl("movie.mkv"));
  EXPECT_EQ(fileBytesOrMissing(dl("movie.mkv")), video(5000));
}

// On a busy machine the post-processing of a playing collection may extract
// its set before the play thread gets to it. The video it put into place is
// played as it is; a user's file of the same name and bytes stops the play.
TEST_F(PlayThreadFixture, AVideoPostProcessingExtractedFirstIsPlayedButAUsersFileIsNot) {
  makeSet(5000, 0);
  struct Case {
    const char *name;
    bool recorded;
  };
  for (const Case c : {Case{"extracted by post-processing", true}, Case{"the user's", false}}) {
    SCOPED_TRACE(c.name);
    QFile::remove(dl("movie.mkv"));
    QFile::remove(dl("movie.nfo"));
    QFile::remove(dl("movie.rar"));
    arrive("movie.rar");
    const QString placements = m_dir.filePath("placed.zdk");
    ExtractionPlacements placed(c.recorded ? placements : QString(), dl("movie.rar"));
    for (const auto &[name, bytes] : {std::pair{"movie.mkv", video(5000)}, {"movie.nfo", "nfo"}}) {
      const QString staged = m_dir.filePath(QStringLiteral("staged-") + name);
      ASSERT_TRUE(writeFileBytes(staged, bytes));
      placed.Record(staged, dl(name));
      ASSERT_TRUE(QFile::rename(staged, dl(name)));
    }
    placed.Forget();

    m_queue.push({dl("movie.rar")});
    PlaySettings settings;
    settings.PlacementsFile = placements;
    QString played;
    {
      TNZBPlaythread thread("", settings, m_queue,
                            [&](const QString &, const QString &media, QString *) {
                              played = media;
                              return true;
                            });
      ASSERT_TRUE(waitUntil([&] {
        return (c.recorded ? thread.playerStarted() : thread.aborted()) && thread.idle();
      }));
      EXPECT_EQ(thread.aborted(), !c.recorded);
    }
    EXPECT_EQ(played, c.recorded ? dl("movie.mkv") : QString());
    EXPECT_EQ(fileBytesOrMissing(dl("movie.mkv")), video(5000));
  }
}

// A set without a video that post-processing extracted first is said to
// hold none, as after the play thread's own extraction; a user's file in the
// way still stops the play without a verdict.
TEST_F(PlayThreadFixture, ASetWithoutVideoPostProcessingExtractedFirstIsSaidToHoldNone) {
  const QStringList paths = RarWriter::write(m_dir.filePath("staging/papers"),
                                             {{"notes.txt", video(3000)}}, RarFixtureOptions());
  ASSERT_EQ(paths.size(), 1);
  const QString volume = QFileInfo(paths.first()).fileName();
  for (const bool recorded : {true, false}) {
    SCOPED_TRACE(recorded ? "extracted by post-processing" : "the user's");
    QFile::remove(dl("notes.txt"));
    QFile::remove(dl(volume));
    arrive(volume);
    const QString placements = m_dir.filePath("placed.zdk");
    ExtractionPlacements placed(recorded ? placements : QString(), dl(volume));
    ASSERT_TRUE(writeFileBytes(m_dir.filePath("staged"), video(3000)));
    placed.Record(m_dir.filePath("staged"), dl("notes.txt"));
    ASSERT_TRUE(QFile::rename(m_dir.filePath("staged"), dl("notes.txt")));
    placed.Forget();

    m_queue.push({dl(volume)});
    PlaySettings settings;
    settings.PlacementsFile = placements;
    std::atomic<int> noVideo{0};
    {
      TNZBPlaythread thread(
          "", settings, m_queue, [](const QString &, const QString &, QString *) { return true; },
          [&](const QString &) { ++noVideo; });
      ASSERT_TRUE(
          waitUntil([&] { return (recorded ? noVideo > 0 : thread.aborted()) && thread.idle(); }));
      EXPECT_FALSE(thread.playerStarted());
    }
    EXPECT_EQ(noVideo, recorded ? 1 : 0);
  }
}

// The post-processing of a playing collection extracts its set too and then
// deletes the volumes. A volume the main thread handed on (at the thread's
// start, or at its decode) is read through its private name however late the
// play thread runs: deleted at once, it is still played whole.
TEST_F(PlayThreadFixture, VolumesDeletedRightAfterTheirDecodeAreStillReadWhole) {
  if (PlaySettings().UnrarPath.isEmpty()) {
    GTEST_SKIP() << "RARLAB's unrar is not installed";
  }
  for (const bool allBeforeTheThreadLooks : {true, false}) {
    SCOPED_TRACE(allBeforeTheThreadLooks ? "every volume deleted before the thread looks"
                                         : "each volume deleted right after its decode");
    QDir(m_dir.filePath("dl")).removeRecursively();
    QDir().mkpath(m_dir.filePath("dl"));
    const QStringList volumes = makeSet(20000, 6000);
    ASSERT_EQ(volumes.size(), 4);
    TNZBPlaythread thread("", {}, m_queue,
                          [](const QString &, const QString &, QString *) { return true; });
    if (allBeforeTheThreadLooks) {
      for (const QString &v : volumes) {
        arrive(v);
      }
      thread.keepVolumesOf(dl(volumes[0]));
      for (const QString &v : volumes) {
        ASSERT_TRUE(QFile::remove(dl(v)));
      }
      m_queue.push({dl(volumes[0])});
      thread.resume();
    } else {
      arrive(volumes[0]);
      thread.keepVolumesOf(dl(volumes[0]));
      m_queue.push({dl(volumes[0])});
      thread.resume();
      for (int i = 1; i < volumes.size(); ++i) {
        arrive(volumes[i]);
        thread.volumeArrived();
        ASSERT_TRUE(QFile::remove(dl(volumes[i])));
      }
    }
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(dl("movie.nfo")) && thread.idle(); }))
        << QFileInfo(dl("movie.mkv")).size() << " bytes";
    EXPECT_FALSE(thread.aborted());
    EXPECT_EQ(fileBytesOrMissing(dl("movie.mkv")), video(20000));
    // The private names went with the set.
    EXPECT_EQ(QDir(m_dir.filePath("dl"))
                  .entryList({".zendrik-play-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
  }
}

TEST(PlayerCommand, SplitsTheCommandIntoProgramAndArguments) {
  struct Case {
    const char *command;
    const char *program;
    QStringList arguments;
  };
  const QString media = "/dl/My Movie/film.mkv";
  const Case cases[] = {
      {"", "xdg-open", {media}},
      {"/usr/bin/mpv", "/usr/bin/mpv", {media}},
      {"\"/opt/my player/play\"", "/opt/my player/play", {media}},
      {"/usr/bin/mpv %N", "/usr/bin/mpv", {media}},
      {"\"/opt/my player/play\" --fs %N", "/opt/my player/play", {"--fs", media}},
      {"vlc --meta-title=%n \"%N\"", "vlc", {"--meta-title=film.mkv", media}},
      {"\"/opt/unclosed %N", "/opt/unclosed", {media}},
  };
  for (const Case &c : cases) {
    const PlayerCommand p = PlayerCommand::forMedia(c.command, media);
    EXPECT_EQ(p.program, QString(c.program)) << c.command;
    EXPECT_EQ(p.arguments, c.arguments) << c.command;
  }
}

TEST(PlayerCommand, APlayerThatCannotStartSaysWhy) {
  QTemporaryDir dir;
  const QString media = dir.filePath("film.mkv");
  ASSERT_TRUE(writeFileBytes(media, QByteArray(64, 'x'))); // no video by its content
  const QString plain = dir.filePath("plain");
  ASSERT_TRUE(writeFileBytes(plain, "#!/bin/sh\n")); // not executable
  struct Case {
    QString command;
    const char *reason;
  };
  const Case cases[] = {
      {dir.filePath("missing/player"), "was not found"},
      {"zendrik-no-such-player %N", "was not found"},
      {plain, "is not executable"},
      {dir.path(), "is not executable"},
      {"", "is no video"},
  };
  for (const Case &c : cases) {
    QString error;
    EXPECT_FALSE(StartPlayer(c.command, media, &error)) << qPrintable(c.command);
    EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << qPrintable(c.command + ": " + error);
  }
}

} // namespace

// Encrypted sets of the RAR corpus (data or headers, RAR4 and RAR5), the
// password from the collection: the player is started once the first bytes
// of the video are out, never on a file not there yet. With unrar that is
// while the later volumes are still missing; the fallback extracts a RAR5
// set with encrypted data once it is whole, and neither a set whose headers
// are encrypted (lsar cannot list it before every volume is there) nor an
// encrypted RAR4 set (unar cannot read RAR4's AES data): there playing is
// given up.
struct EncryptedPlayCase {
  const char *name;
  enum Fallback { Plays, GivesUpWhileIncomplete, FailsWhenWhole } fallback;
};
const EncryptedPlayCase EncryptedPlayCases[] = {
    {"rar5-play-encrypted", EncryptedPlayCase::Plays},
    {"rar5-play-encrypted-headers", EncryptedPlayCase::GivesUpWhileIncomplete},
    {"rar4-play-encrypted", EncryptedPlayCase::FailsWhenWhole},
    {"rar4-play-encrypted-headers", EncryptedPlayCase::GivesUpWhileIncomplete},
};

class EncryptedPlay : public PlayThreadFixture,
                      public ::testing::WithParamInterface<std::tuple<EncryptedPlayCase, bool>> {};

TEST_P(EncryptedPlay, PlayerStartsOnceTheVideoHasBytes) {
  const auto [playCase, withUnrar] = GetParam();
  const char *caseName = playCase.name;
  PlaySettings settings;
  if (withUnrar && settings.UnrarPath.isEmpty()) {
    GTEST_SKIP() << "RARLAB's unrar is not installed";
  }
  if (!withUnrar) {
    settings.UnrarPath.clear();
  }
  RarCorpusCase corpusCase;
  for (const RarCorpusCase &c : LoadRarCorpus()) {
    if (c.name == QLatin1String(caseName)) {
      corpusCase = c;
    }
  }
  const QStringList volumes = corpusCase.volumes();
  ASSERT_GE(volumes.size(), 3) << caseName;
  for (const QString &v : volumes) {
    ASSERT_TRUE(QFile::copy(corpusCase.folder + '/' + v, m_dir.filePath("staging/" + v)));
  }
  std::atomic<qint64> sizeAtStart{-1};
  std::atomic<int> starts{0};
  arrive(volumes[0]);
  m_queue.push({dl(volumes[0])});
  TNZBPlaythread thread(corpusCase.password, settings, m_queue,
                        [&](const QString &, const QString &media, QString *) {
                          sizeAtStart = QFileInfo(media).size();
                          ++starts;
                          return true;
                        });
  if (withUnrar) {
    ASSERT_TRUE(waitUntil([&] { return thread.playerStarted(); })) << caseName;
    EXPECT_FALSE(QFileInfo::exists(dl(volumes[1])));
  } else if (playCase.fallback == EncryptedPlayCase::GivesUpWhileIncomplete) {
    ASSERT_TRUE(waitUntil([&] { return thread.aborted(); })) << caseName;
  } else {
    QThread::msleep(300);
  }
  for (int i = 1; i < volumes.size(); ++i) {
    arrive(volumes[i]);
    thread.resume();
  }
  ASSERT_TRUE(waitUntil([&] { return thread.idle(); })) << caseName;
  const bool plays = withUnrar || playCase.fallback == EncryptedPlayCase::Plays;
  EXPECT_EQ(thread.aborted(), !plays) << caseName;
  EXPECT_EQ(thread.playerStarted(), plays) << caseName;
  if (plays) {
    EXPECT_EQ(CheckRarCorpusOutput(corpusCase, m_dir.filePath("dl")), QString()) << caseName;
  }
  EXPECT_EQ(starts, plays ? 1 : 0) << caseName;
  if (starts > 0) {
    EXPECT_GT(sizeAtStart, 0) << caseName << ": started on a file without bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, EncryptedPlay,
    ::testing::Combine(::testing::ValuesIn(EncryptedPlayCases), ::testing::Bool()),
    [](const auto &info) {
      QString name = QString::fromLatin1(std::get<0>(info.param).name);
      name.replace('-', '_');
      return (name + (std::get<1>(info.param) ? "_unrar" : "_fallback")).toStdString();
    });
