#include "BuildPaths.h"
#include "MainTimerFakes.h"
#include "engine/QueueTestSupport.h"
#include "engine/decode/ArticleCache.h"
#include "engine/decode/TDecoderThread.h"
#include "engine/nntp/ConnectionControl.h"
#include "engine/nzb/TImportnzbThread.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueStore.h"
#include "engine/queue/TaskHandout.h"
#include "foundation/AppPaths.h"
#include "foundation/Crc32.h"
#include "foundation/DisplayFormats.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "postprocess/DroppedPar2Job.h"
#include "postprocess/Par2StateFile.h"
#include "postprocess/PostProcessIndication.h"
#include "postprocess/TPar2.h"
#include "postprocess/TPar2thread.h"
#include "shell/MainTimer.h"
#include "shell/RuntimeRemoteHost.h"
#include "shell/StatusBlocks.h"
#include "shell/ZendrikRuntime.h"
#include "stats/SqliteDatabase.h"
#include "stats/StatsRecorder.h"
#include "support/LoopbackServers.h"
#include "support/PrivateHome.h"
#include "support/TestFiles.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QString todaysLog() {
  const QStringList logs = QDir(DataDir + "log").entryList({"*.log"}, QDir::Files);
  return logs.isEmpty() ? QString() : QString::fromUtf8(fileBytes(DataDir + "log/" + logs.first()));
}

// A program folder and a home of the test's own; the runtime on fake time.
class RuntimeFixture : public ::testing::Test {
protected:
  RuntimeFixture() { Options.Close = false; }
  ~RuntimeFixture() override { runtime.reset(); }

  ZendrikRuntime &make(const QString &programFolder) {
    runtime = std::make_unique<ZendrikRuntime>(programFolder);
    runtime->setClock(&clock);
    runtime->setStandbyBlocker(&standby);
    runtime->setShutdownRounds(300);
    return *runtime;
  }

  QTemporaryDir program;
  PrivateHome home;
  ManualClock clock;
  FakeStandby standby;
  std::unique_ptr<ZendrikRuntime> runtime;
};

TEST_F(RuntimeFixture, StartsAndStopsInItsOrder) {
  ZendrikRuntime &rt = make(program.path());
  ASSERT_TRUE(rt.startUp());
  EXPECT_EQ(DataDir, home.dataFolder() + "/");
  EXPECT_FALSE(ProgramFolderIsDataFolder);
  for (const char *folder : {"misc", "queue", "log"}) {
    EXPECT_TRUE(QFileInfo(DataDir + folder).isDir()) << folder;
  }
  // The databases are there and this start is counted.
  ASSERT_TRUE(rt.stats().waitForWrites());
  {
    SqliteDatabase db(DataDir + "misc/misc_stat.zdk", SqliteDatabase::OpenMode::ExistingOnly);
    SqliteStatement startups = db.prepare("SELECT total_zendrik_startups FROM main");
    ASSERT_TRUE(startups.step());
    EXPECT_EQ(startups.columnInt64(0), 1);
  }
  EXPECT_TRUE(QFile::exists(DataDir + "misc/speed_history.zdk"));
  EXPECT_TRUE(QFile::exists(DataDir + "misc/dwnld_history.zdk"));

  rt.windowShown();
  EXPECT_TRUE(rt.StartupDone);
  EXPECT_TRUE(QFileInfo(Options.DownloadDir).isDir()) << qPrintable(Options.DownloadDir);
  EXPECT_TRUE(Options.DownloadDir.startsWith(home.filePath("home") + "/Downloads/holvane-usenet"));
  EXPECT_TRUE(QFileInfo(Options.NZBDir).isDir());
  rt.windowShown(); // later showings do nothing

  // The start-up timer turns into the main timer.
  spinUntil([&] { return rt.mainTimer().LastTick != 0; }, 2000);
  EXPECT_EQ(rt.mainTimer().LastTick, clock.tickCount());

  EXPECT_TRUE(rt.mayClose());
  EXPECT_FALSE(rt.mayClose()); // a second close is refused
  rt.shutDown();
  EXPECT_TRUE(rt.ShutdownDone);
  EXPECT_TRUE(QFile::exists(DataDir + "misc/config.zdk"));
  EXPECT_TRUE(QFile::exists(DataDir + "queue/queue.idx"));
  EXPECT_TRUE(QFile::exists(DataDir + "misc/dhistory.zdk"));
  const QString log = todaysLog();
  EXPECT_TRUE(log.contains("[Main] Zendrik Holvane Usenet 0.39.23 [2017-04-05] started."));
  EXPECT_TRUE(log.contains("[Main] Zendrik Holvane Usenet 0.39.23 [2017-04-05] closed."));
  EXPECT_LT(log.indexOf("started."), log.indexOf("closed."));

  // Nothing restarts work once the shut-down began.
  rt.setConnected(true);
  EXPECT_FALSE(rt.connected());
  rt.processcmdlineparametars({"zendrik", "/connect"});
  EXPECT_FALSE(rt.connected());
}

TEST_F(RuntimeFixture, DataFolderIsTheProgramFolderOnlyWithAWritableMiscFolder) {
  struct Case {
    const char *name;
    std::function<void(const QString &program)> prepare;
    bool portable;
  };
  const Case cases[] = {
      {"no misc folder", [](const QString &) {}, false},
      {"misc folder", [](const QString &p) { QDir(p).mkdir("misc"); }, true},
      {"misc is a file",
       [](const QString &p) {
         QFile f(p + "/misc");
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
       },
       false},
  };
  for (const Case &c : cases) {
    QTemporaryDir folder;
    c.prepare(folder.path());
    Options = TOptions();
    ZendrikRuntime &rt = make(folder.path());
    ASSERT_TRUE(rt.startUp()) << c.name;
    EXPECT_EQ(ProgramFolderIsDataFolder, c.portable) << c.name;
    const QString expected =
        c.portable ? QDir(folder.path()).canonicalPath() : QDir(home.dataFolder()).canonicalPath();
    EXPECT_EQ(QDir(DataDir).canonicalPath(), expected) << c.name;
    EXPECT_TRUE(QFileInfo(DataDir + "misc").isDir()) << c.name;
    rt.terminate();
    runtime.reset();
  }
}

TEST_F(RuntimeFixture, ShutDownStopsEveryThreadAndSavesCachedArticlesFirst) {
  ZendrikRuntime &rt = make(program.path());
  ASSERT_TRUE(rt.startUp());
  rt.windowShown();
  ASSERT_TRUE(rt.engine().decoder()->isRunning());
  ASSERT_TRUE(rt.par2Thread()->isRunning());

  // A file whose three parts are done, two of them still in the article
  // cache; the part file of part 2 cannot be written.
  QueueTreeNode *coll = queuetest::addCollection(rt.engine().queue(), "cached", 1, 3);
  QueueTreeNode *file = coll->child(0);
  for (int p = 0; p < 3; ++p) {
    rt.engine().queue().SetPartState(file, p, PartDone);
  }
  coll->Dirty = true; // as the import leaves it: saved at the shut-down
  const QString id = file->Id;
  rt.engine().cache().setPartFileWriter(
      [](const QString &path, const QByteArray &data, QString *error) {
        if (path.endsWith("part.2")) {
          *error = "disk full";
          return false;
        }
        return WritePartFile(path, data, error);
      });
  for (int part : {1, 2}) {
    QByteArray body = "=ybegin line=128 size=4 name=x\r\nabcd\r\n=yend size=4\r\n";
    rt.engine().cache().AddToArticleCache(Options.TempDir, id, part, std::move(body), 1 << 20);
  }

  rt.terminate();
  rt.engine().cache().setPartFileWriter(WritePartFile);
  EXPECT_FALSE(rt.engine().decoder()->isRunning());
  EXPECT_FALSE(rt.par2Thread()->isRunning());
  EXPECT_TRUE(rt.engine().connections().ConnectionsStopped);
  EXPECT_TRUE(rt.engine().importThread()->isDone());
  EXPECT_TRUE(rt.engine().decoder()->isDone());
  for (const TDecoderThread *decoder : rt.engine().decoders())
    EXPECT_TRUE(decoder->isDone());
  EXPECT_TRUE(rt.par2Thread()->isDone());
  EXPECT_EQ(rt.engine().cache().entryCount(), 0);
  EXPECT_TRUE(QFile::exists(CachedPartFilePath(Options.TempDir, id, 1)));

  // The saved queue fetches the lost part again; nothing else changed.
  QueueModel saved;
  QueueStore(saved).downloadtreeLoad(DataDir + "queue", Options.TempDir);
  ASSERT_EQ(saved.collectionCount(), 1);
  const QueueTreeNode *again = saved.collection(0)->child(0);
  const char states[] = {PartDone, PartWaiting, PartDone};
  EXPECT_EQ(again->PartStates, QByteArray(states, 3));
}

TEST_F(RuntimeFixture, BrokenStatisticsDatabasesNeverStallTheMainTimer) {
  ZendrikRuntime &rt = make(program.path());
  int errorBoxes = 0;
  rt.setErrorBox([&](const QString &) { ++errorBoxes; });
  ASSERT_TRUE(rt.startUp());
  rt.windowShown();
  rt.finishStartUp();
  Options.SpeedAndBytes = true;
  // The speed history is damaged, the totals are locked by another program.
  {
    QFile damaged(DataDir + "misc/speed_history.zdk");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write(QByteArray(4096, 'x'));
  }
  SqliteDatabase locker(DataDir + "misc/misc_stat.zdk", SqliteDatabase::OpenMode::ExistingOnly);
  locker.exec("BEGIN EXCLUSIVE;");
  LogQueue.clear();

  for (int tick = 0; tick < 20 * 120; ++tick) { // 20 minutes
    rt.engine().Downloads.BytesSinceTick.add(5000);
    clock.advance(500);
    rt.mainTimer().OnMaintimer();
  }
  EXPECT_EQ(rt.mainTimer().MinuteTicks, 20u);
  EXPECT_EQ(rt.mainTimer().LastTick, clock.tickCount());
  EXPECT_EQ(errorBoxes, 0); // logged, no box every minute
  rt.stats().waitForWrites();
  locker.rollback();
  rt.terminate();
  const QString log = todaysLog();
  EXPECT_TRUE(log.contains("Speed history row not saved")) << qPrintable(log.right(2000));
  EXPECT_TRUE(log.contains("Statistics totals not saved")) << qPrintable(log.right(2000));
}

TEST_F(RuntimeFixture, WritableMiscBesideTheProgramMakesItPortable) {
  ASSERT_TRUE(QDir(program.path()).mkdir("misc"));
  ZendrikRuntime &rt = make(program.path());
  ASSERT_TRUE(rt.startUp());
  EXPECT_EQ(QDir(DataDir).canonicalPath(), QDir(program.path()).canonicalPath());
  EXPECT_TRUE(ProgramFolderIsDataFolder);
  rt.windowShown();
  EXPECT_EQ(Options.DownloadDir, QDir::cleanPath(program.filePath("download")) + "/");
  rt.terminate();
  EXPECT_TRUE(QFile::exists(program.filePath("misc/misc_stat.zdk")));
}

TEST_F(RuntimeFixture, SecondStartCountsAgainAndKeepsSettings) {
  {
    ZendrikRuntime &rt = make(program.path());
    ASSERT_TRUE(rt.startUp());
    Options.LowFreeSpace = 1234;
    rt.terminate();
  }
  Options = TOptions();
  ZendrikRuntime &rt = make(program.path());
  ASSERT_TRUE(rt.startUp());
  EXPECT_EQ(Options.LowFreeSpace, 1234);
  ASSERT_TRUE(rt.stats().waitForWrites());
  SqliteDatabase db(DataDir + "misc/misc_stat.zdk", SqliteDatabase::OpenMode::ExistingOnly);
  SqliteStatement startups = db.prepare("SELECT total_zendrik_startups FROM main");
  ASSERT_TRUE(startups.step());
  EXPECT_EQ(startups.columnInt64(0), 2);
  rt.terminate();
}

TEST_F(RuntimeFixture, ShutDownServesSynchronisedCallsAndBoundsItsWait) {
  ZendrikRuntime &rt = make(program.path());
  std::thread decoder;
  bool served = false;
  std::atomic<bool> decoderDone = false;
  // A thread that, told to stop, first makes a synchronised call to the main
  // thread and only then ends.
  rt.addThread({[] {},
                [&] {
                  decoder = std::thread([&] {
                    QMetaObject::invokeMethod(
                        &rt, [&] { served = true; }, Qt::BlockingQueuedConnection);
                    decoderDone = true;
                  });
                },
                [&] { return decoderDone.load(); }});
  // A post-processing thread that never ends.
  rt.addThread({[] {}, [] {}, [] { return false; }});
  ASSERT_TRUE(rt.startUp());
  rt.setShutdownRounds(50);
  QElapsedTimer took;
  took.start();
  rt.terminate();
  decoder.join();
  EXPECT_TRUE(served);
  EXPECT_TRUE(rt.ShutdownDone);
  EXPECT_LT(took.elapsed(), testWaitMs(5000));
}

// The shut-down waits for the post-processing thread only so long: a job
// that never ends (a PAR2 file that is a pipe nobody writes) holds the exit
// no longer than the rounds of the wait. The state is saved after each job,
// so the set of the SFV file checked before it comes back at the next start.
TEST_F(RuntimeFixture, ShutDownWaitIsBoundedAndTheStateIsSavedAfterEachJob) {
  ZendrikRuntime &rt = make(program.path());
  ASSERT_TRUE(rt.startUp());
  QTemporaryDir files;
  const QByteArray data(5000, 'z');
  QFile a(files.filePath("a.bin"));
  ASSERT_TRUE(a.open(QIODevice::WriteOnly) && a.write(data) == data.size());
  a.close();
  QFile sfv(files.filePath("check.sfv"));
  ASSERT_TRUE(sfv.open(QIODevice::WriteOnly));
  sfv.write("a.bin " + QByteArray::number(UpdateCRC32(0, data.constData(), data.size()), 16) +
            "\r\n");
  sfv.close();
  const QByteArray pipe = QFile::encodeName(files.filePath("stuck.par2"));
  ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
  rt.par2Queues().Par2Jobs.push(DroppedPar2Job(files.filePath("check.sfv")));
  rt.par2Queues().Par2Jobs.push(DroppedPar2Job(files.filePath("stuck.par2")));
  rt.setShutdownRounds(300);
  QElapsedTimer took;
  took.start();
  rt.terminate();
  EXPECT_LT(took.elapsed(), testWaitMs(20000));
  EXPECT_TRUE(rt.ShutdownDone);
  EXPECT_FALSE(rt.par2Thread()->isDone()); // still reading the pipe
  const QString state = DataDir + "misc/par2info.zdk";
  ASSERT_TRUE(QFile::exists(state));
  std::vector<std::unique_ptr<TPar2>> sets;
  ASSERT_TRUE(ReadPar2InfoFile(state, sets));
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_TRUE(sets.front()->IsSfv);
  // The pipe ends, and the name becomes an empty file for any later look:
  // the thread ends its job and itself.
  const QByteArray moved = pipe + ".fifo";
  ASSERT_EQ(::rename(pipe.constData(), moved.constData()), 0);
  writeFileOrFail(QString::fromLocal8Bit(pipe), QByteArray());
  const int writer = ::open(moved.constData(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ::close(writer);
  EXPECT_TRUE(spinUntil([&] { return rt.par2Thread()->isDone(); }, 20000));
  EXPECT_TRUE(rt.par2Thread()->wait(testWaitMs(5000)));
}

TEST_F(RuntimeFixture, CommandLineBeforeFirstShowWaitsForIt) {
  ZendrikRuntime &rt = make(program.path());
  ASSERT_TRUE(rt.startUp());
  rt.queueCommandLine({"other-instance", "/pause"});
  EXPECT_FALSE(rt.pauseDown());
  EXPECT_EQ(rt.PendingCommandLines, QStringList{"/pause"});
  rt.windowShown();
  EXPECT_TRUE(rt.pauseDown());
  EXPECT_TRUE(rt.PendingCommandLines.isEmpty());
  rt.terminate();
}

// The scheduler's minute check presses Connect as the user does: with no
// server set it says so and stays disconnected, and once the shut-down
// began it connects nothing.
TEST_F(RuntimeFixture, SchedulerConnectsThroughTheButtonsGuards) {
  ZendrikRuntime &rt = make(program.path());
  QStringList boxes;
  rt.setErrorBox([&](const QString &text) { boxes << text; });
  ASSERT_TRUE(rt.startUp());
  rt.windowShown();
  rt.finishStartUp();
  for (auto &day : Options.WeekSchedule) {
    day.fill(7);
  }
  Servers.clear();
  rt.schedulerchecking();
  EXPECT_FALSE(rt.connected());
  EXPECT_EQ(boxes, QStringList{LangText(LangConst::main_noservers)});

  AppendLoopbackGroup(Servers, 1, 1); // nothing listens: the worker only tries
  rt.ShuttingDown = true;
  rt.schedulerchecking();
  EXPECT_FALSE(rt.connected());
  rt.ShuttingDown = false;
  rt.schedulerchecking();
  EXPECT_TRUE(rt.connected());
  rt.terminate();
  Servers.clear();
}

TEST_F(RuntimeFixture, SchedulerLeavesThePauseOfARepairOrOfTheUserAlone) {
  ZendrikRuntime &rt = make(program.path());
  ASSERT_TRUE(rt.startUp());
  rt.windowShown();
  rt.finishStartUp();
  AppendLoopbackGroup(Servers, 1, 1); // nothing listens: the worker only tries
  const auto minutes = [&](int n) {
    for (int tick = 0; tick < n * 120; ++tick) {
      clock.advance(500);
      rt.mainTimer().OnMaintimer();
    }
  };
  for (auto &day : Options.WeekSchedule) {
    day.fill(7);
  }
  rt.mainTimer().mtb_scheduler_buttonClick(true);
  EXPECT_TRUE(rt.connected());

  // A repair holds the pause: the minute checks leave it down.
  TPostProcessIndication repair(&rt);
  repair.PauseDownloads();
  ASSERT_TRUE(rt.pauseDown());
  minutes(3);
  EXPECT_EQ(rt.mainTimer().MinuteTicks, 3u);
  EXPECT_TRUE(rt.pauseDown());
  // Its end gives the button back as it was.
  repair.RestoreDownloads();
  EXPECT_FALSE(rt.pauseDown());

  // A Pause pressed by hand stays down, minute after minute.
  rt.pauseByHand(true);
  minutes(2);
  EXPECT_TRUE(rt.pauseDown());
  rt.pauseByHand(false);
  EXPECT_FALSE(rt.pauseDown());

  // A pause that nothing holds is released at the next minute.
  rt.setPauseDown(true);
  minutes(1);
  EXPECT_FALSE(rt.pauseDown());

  // The check takes the hour from the injected clock.
  for (auto &day : Options.WeekSchedule) {
    day.fill(0);
  }
  Options
      .WeekSchedule[size_t(clock.now().date().dayOfWeek() - 1)][size_t(clock.now().time().hour())] =
      3;
  minutes(1);
  EXPECT_TRUE(rt.connected());
  EXPECT_EQ(rt.engine().connections().AppliedSpeedLevel, 3);
  rt.terminate();
  Servers.clear();
}

TEST(CommandLineItems, SwitchesPrefixesAndPaths) {
  const QList<TCommandLineItem> items =
      parseCommandLine({"zendrik", "/CONNECT", "-mi", "/p:/tmp/a.nzb", "/fp:/tmp/b.nzb",
                        "/tmp/c.nzb", "", "/quitwhendone", "/Unpause"});
  ASSERT_EQ(items.size(), 6);
  EXPECT_EQ(items[0].kind, TCommandLineItem::Connect);
  EXPECT_EQ(items[1].path, "/tmp/a.nzb");
  EXPECT_EQ(items[1].jobOptions, "p");
  EXPECT_EQ(items[2].jobOptions, "fp");
  EXPECT_EQ(items[3].kind, TCommandLineItem::Nzb);
  EXPECT_EQ(items[3].jobOptions, "");
  EXPECT_EQ(items[4].kind, TCommandLineItem::QuitWhenDone);
  EXPECT_EQ(items[5].kind, TCommandLineItem::Unpause);
}

TEST_F(RuntimeFixture, QueueAgesAreRefreshedEveryAgeingTimeWhileTheQueueTabIsShown) {
  ZendrikRuntime &rt = make(program.path());
  ASSERT_TRUE(rt.startUp());
  rt.windowShown();
  rt.finishStartUp();
  Options.Ageing = true;
  Options.Ageingtime = 10;
  Options.DetailedLog = true;
  QueueTreeNode *c = queuetest::addCollection(rt.engine().queue(), "Old", 1, 1);
  c->PostDate = 46000.5; // December 2025
  const auto minutes = [&](int n) {
    for (int tick = 0; tick < n * 120; ++tick) {
      clock.advance(500);
      rt.mainTimer().OnMaintimer();
    }
  };
  struct Step {
    bool queueTab;
    int minutes;
    bool refreshed;
  };
  const Step steps[] = {
      {true, 1, true},    // never refreshed: the first minute does
      {true, 9, false},   // within the ageing time
      {true, 1, true},    // its tenth minute
      {false, 20, false}, // another tab is shown
      {true, 1, true},    // back on the queue: the next minute
  };
  int step = 0;
  for (const Step &s : steps) {
    SCOPED_TRACE(step++);
    c->AgeText = "stale";
    rt.QueueTabActive = s.queueTab;
    minutes(s.minutes);
    EXPECT_EQ(c->AgeText != "stale", s.refreshed) << qPrintable(c->AgeText);
  }
  rt.terminate();
  EXPECT_TRUE(todaysLog().contains("Download queue list ageing done in"));
}

} // namespace

namespace {

// The remote client's collection ETA and size speak the loaded language, as
// the status bar does: in German a day is "T", not the English "d".
TEST_F(RuntimeFixture, TheRemoteStatusBlockWritesTheCollectionsEtaInTheLoadedLanguage) {
  ZendrikRuntime &rt = make(program.path());
  ASSERT_TRUE(rt.startUp());
  LanguageManager.setProgramFolder(QStringLiteral(ZENDRIK_SOURCE_DIR));
  QString errors;
  ASSERT_TRUE(LoadLanguageTexts(LanguageManager, QStringLiteral("de"), &errors))
      << qPrintable(errors);
  TCollectionInProgress &collection = rt.engine().handout().CollectionInProgress;
  collection.Name = QStringLiteral("Long.Posting");
  collection.Remaining = 200'000'000'000; // 200,000 s at 1 MB/s: over two days
  rt.mainTimer().Speed.CurrentSpeed = 1'000'000;
  StatusBlocks blocks(home.dataFolder());
  const TStatusBlockFields fields = RuntimeRemoteHost(rt, blocks).fields(2);
  const QString days = LangText(LangConst::str_datetime_days);
  EXPECT_EQ(days, QStringLiteral("T"));
  EXPECT_EQ(fields.CollectionEta, FormatDuration(200'000, DurationTextsOfLanguage()));
  EXPECT_TRUE(fields.CollectionEta.startsWith(QStringLiteral("2") + days))
      << qPrintable(fields.CollectionEta);
  LoadLanguageTexts(LanguageManager, QStringLiteral("en"), &errors); // the next tests' texts
  LanguageManager.setProgramFolder(QString());
}

} // namespace
