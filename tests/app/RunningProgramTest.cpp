// The running program as main() wires it, against the project's loopback
// news server: downloads through the real workers, decoder and
// post-processing (with a PAR2 repair), the close road of the real window,
// its buttons and menus, and the start-up actions at the first showing.
#include "ProgramFixture.h"
#include "ServedPosting.h"
#include "engine/decode/TDecoderThread.h"
#include "engine/nntp/ConnectionControl.h"
#include "engine/nzb/NzbImportEntry.h"
#include "engine/nzb/TImportnzbThread.h"
#include "engine/queue/QueueModel.h"
#include "engine/ui/ThreadRowsModel.h"
#include "engine/ui/ThreadTree.h"
#include "foundation/Options.h"
#include "postprocess/TPar2RowModel.h"
#include "postprocess/TPar2thread.h"
#include "shell/MainTimer.h"
#include "shell/ui/CollectionQuestionBox.h"
#include "support/GeneratedFiles.h"
#include "support/NewsServerProcess.h"
#include "support/SamplePosting.h"
#include "support/TestWaits.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QDirIterator>
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <QTreeView>

namespace {

::testing::AssertionResult built(SamplePosting &posting) {
  QString error;
  if (posting.build(&error)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << qPrintable(error);
}

bool writeStaleFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write("from an earlier run") > 0;
}

using RunningProgram = ProgramFixture;

TEST_F(RunningProgram, DownloadsRepairsWithPar2AndClosesWhenDone) {
  SamplePosting posting(home.filePath("posting"));
  ASSERT_TRUE(built(posting));
  if (!posting.hasPar2()) {
    GTEST_SKIP() << "par2 is not installed";
  }
  NewsServerProcess server;
  // One article is gone: the file is decoded with a hole, the PAR2 set asks
  // for a recovery volume and the par2 program repairs the file.
  servePosting(server, posting, {QString::fromStdString(posting.postings()[2].messageId(3))});
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  writeServers(server.port(), {4});
  writeSettings();
  start();
  bool closeAsked = false;
  QObject::connect(runtime.get(), &ZendrikRuntime::closeRequested, [&] { closeAsked = true; });
  // The fetched volume is on its way while the damaged file is checked: the
  // collection is never judged beyond repair.
  int damagedPauses = 0;
  QObject::connect(&runtime->engine().queue(), &QueueModel::damagedCollectionPaused,
                   [&] { ++damagedPauses; });

  runtime->processcmdlineparametars({"zendrik", posting.nzbPath(), "/connect", "/quitwhendone"});
  EXPECT_TRUE(action("mtb_connect_button")->isChecked());
  // The connection list shows the four workers.
  EXPECT_TRUE(spinUntil([&] { return wiring->connectionList()->model()->rowCount() == 4; }, 5000));
  ASSERT_TRUE(spinUntil([&] { return closeAsked; }, 25000));

  for (const TSampleFile &f : posting.files()) {
    const QString path = findFile(downloads(), f.name);
    if (f.recoveryVolume) {
      continue; // fetched for the repair, then deleted with the set
    }
    ASSERT_FALSE(path.isEmpty()) << qPrintable(f.name);
    EXPECT_EQ(fileCrc(path), f.crc32) << qPrintable(f.name);
    EXPECT_EQ(QFileInfo(path).size(), f.size) << qPrintable(f.name);
  }
  EXPECT_GE(runtime->par2Rows().SetRowCount(), 1);
  ASSERT_NE(wiring->par2List(), nullptr);
  EXPECT_GE(wiring->par2List()->model()->rowCount(), 1); // the PAR2 tab shows the set

  // The window's close takes the close road: everything stops, is saved.
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(runtime->ShutdownDone);
  EXPECT_EQ(runtime->engine().connections().count(), 0);
  EXPECT_FALSE(runtime->engine().decoder()->isRunning());
  EXPECT_FALSE(runtime->par2Thread()->isRunning());
  EXPECT_FALSE(runtime->engine().importThread()->isRunning());
  EXPECT_TRUE(QFile::exists(DataDir + "queue/queue.idx"));
  EXPECT_TRUE(QFile::exists(DataDir + "misc/par2info.zdk"));
  const QString log = todaysLog();
  EXPECT_TRUE(log.contains("needs 5 more blocks") || log.contains("more blocks"))
      << qPrintable(log);
  EXPECT_TRUE(log.contains("Par2 repair successful")) << qPrintable(log);
  EXPECT_EQ(damagedPauses, 0);
  EXPECT_FALSE(log.contains("Refund request")) << qPrintable(log);
}

// With the main timer's tick out of reach, /quitwhendone still ends the run:
// results are taken as the workers queue them, and the end of the work is
// looked at when the decoder and the post-processing go idle, not at a tick.
TEST_F(RunningProgram, QuitWhenDoneWaitsForNoTick) {
  SamplePosting posting(home.filePath("posting"));
  ASSERT_TRUE(built(posting));
  NewsServerProcess server;
  servePosting(server, posting);
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  writeServers(server.port(), {4});
  writeSettings();
  start([](ZendrikRuntime &rt) { rt.setMainTimerInterval(3'600'000); });
  bool closeAsked = false;
  QObject::connect(runtime.get(), &ZendrikRuntime::closeRequested, [&] { closeAsked = true; });
  runtime->processcmdlineparametars({"zendrik", posting.nzbPath(), "/connect", "/quitwhendone"});
  ASSERT_TRUE(spinUntil([&] { return closeAsked; }, 25000)) << "no close without a tick";
  for (const TSampleFile &f : posting.files()) {
    if (f.recoveryVolume) {
      continue;
    }
    const QString path = findFile(downloads(), f.name);
    ASSERT_FALSE(path.isEmpty()) << qPrintable(f.name);
    EXPECT_EQ(fileCrc(path), f.crc32) << qPrintable(f.name);
  }
  EXPECT_FALSE(runtime->engine().queue().HasPartsLeft());
  EXPECT_TRUE(window->close());
}

// An NZB queued as the explorer, a drop or the watched folder queue it, not
// through the command line: /quitwhendone waits for its import even while
// the import thread has taken it from the queue and is still reading it.
TEST_F(RunningProgram, QuitWhenDoneWaitsForAnImportUnderWay) {
  const QString nzb = home.filePath("large.nzb");
  {
    QFile file(nzb);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray text =
        "<?xml version=\"1.0\"?>\n<nzb xmlns=\"http://www.newzbin.com/DTD/2003/nzb\">\n";
    for (int f = 1; f <= 400; ++f) {
      text += "<file poster=\"p@zendrik.test\" date=\"1700000000\" subject=\"large [" +
              QByteArray::number(f) + "/400] - &quot;large.part" + QByteArray::number(f) +
              ".rar&quot; yEnc (1/100)\"><groups><group>alt.binaries.test</group></groups>"
              "<segments>";
      for (int n = 1; n <= 100; ++n) {
        text += "<segment bytes=\"10000\" number=\"" + QByteArray::number(n) + "\">" +
                QByteArray::number(f) + "." + QByteArray::number(n) + "@zendrik.test</segment>";
      }
      text += "</segments></file>\n";
    }
    file.write(text + "</nzb>\n");
  }
  writeSettings();
  start([](ZendrikRuntime &rt) { rt.setMainTimerInterval(5); });
  int collectionsAtClose = -1;
  QObject::connect(runtime.get(), &ZendrikRuntime::closeRequested,
                   [&] { collectionsAtClose = runtime->engine().queue().collectionCount(); });
  // Paused: once imported nothing is left to do, so the run ends at once.
  runtime->engine().importEntry()->ImportFiles({nzb}, true, false);
  runtime->processcmdlineparametars({"zendrik", "/quitwhendone"});
  ASSERT_TRUE(spinUntil([&] { return collectionsAtClose >= 0; }, 20000));
  EXPECT_EQ(collectionsAtClose, 1) << "the run ended before its NZB was imported";
}

TEST_F(RunningProgram, CloseRoadRunsOnceAndASecondCloseIsIgnored) {
  writeServers(1, {2});
  writeSettings();
  bool secondCloseAccepted = true;
  // Told to stop during the shut-down, this thread asks the window to close
  // once more.
  start([&](ZendrikRuntime &rt) {
    rt.addThread({{},
                  [&] {
                    QCloseEvent again;
                    QCoreApplication::sendEvent(window, &again);
                    secondCloseAccepted = again.isAccepted();
                  },
                  {}});
  });

  EXPECT_TRUE(window->close());
  EXPECT_FALSE(secondCloseAccepted);
  EXPECT_TRUE(runtime->ShutdownDone);
  EXPECT_FALSE(window->isVisible());
  for (const char *file : {"misc/config.zdk", "queue/queue.idx", "misc/dhistory.zdk"}) {
    EXPECT_TRUE(QFile::exists(DataDir + file)) << file;
  }
  // Nothing restarts work once the shut-down began.
  action("mtb_connect_button")->trigger();
  EXPECT_FALSE(runtime->connected());
  EXPECT_EQ(runtime->engine().connections().count(), 0);
}

// With SavePAR2info off the sets' state file of an earlier run goes at the
// close, so a later start with the setting on finds no stale sets.
TEST_F(RunningProgram, CloseDiscardsTheSetsStateFileWhenNotKept) {
  writeSettings("[PAR2]\r\nSavePAR2info=0\r\n");
  const QString stateFile = misc() + "/par2info.zdk";
  ASSERT_TRUE(writeStaleFile(stateFile));
  start();
  ASSERT_FALSE(Options.SavePAR2info);
  EXPECT_TRUE(QFile::exists(stateFile)); // read by nobody, kept until the close
  EXPECT_TRUE(window->close());
  EXPECT_TRUE(runtime->ShutdownDone);
  EXPECT_FALSE(QFile::exists(stateFile));
}

TEST_F(RunningProgram, CloseToTrayKeepsRunningUntilTheTraysExit) {
  writeSettings("[Basic]\r\nMinimizeToTrayOnClose=1\r\n");
  start();
  ASSERT_TRUE(Options.MinimizeToTrayOnClose);
  EXPECT_FALSE(window->close());
  EXPECT_FALSE(runtime->ShutdownDone);
  action("Tray_exit")->trigger();
  EXPECT_TRUE(runtime->ShutdownDone);
}

TEST_F(RunningProgram, ButtonsAndMenusDriveTheRuntimeAndShowItsState) {
  NewsServerProcess server;
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  writeServers(server.port(), {2});
  writeSettings("[Connection]\r\nMaxSpeed=1000\r\n");
  start();

  struct Toggle {
    const char *button;
    std::function<bool()> state;
  };
  const Toggle toggles[] = {
      {"mtb_pause_button", [&] { return runtime->pauseDown(); }},
      {"mtb_shutdown_button", [&] { return runtime->ShutdownButtonDown; }},
      {"mtb_connect_button", [&] { return runtime->connected(); }},
      {"mtb_scheduler_button", [&] { return runtime->schedulerDown(); }},
  };
  for (const Toggle &t : toggles) {
    action(t.button)->trigger();
    EXPECT_TRUE(t.state()) << t.button;
    action(t.button)->trigger();
    EXPECT_FALSE(t.state()) << t.button;
  }

  // The scheduler connected (every hour at level 10 by default); released,
  // it stays connected.
  EXPECT_TRUE(runtime->connected());
  action("mtb_connect_button")->trigger();
  EXPECT_FALSE(runtime->connected());

  // The runtime's own changes show on the buttons without running them.
  runtime->processcmdlineparametars({"zendrik", "/connect", "/pause"});
  EXPECT_EQ(runtime->engine().connections().count(), 2);
  EXPECT_TRUE(action("mtb_connect_button")->isChecked());
  EXPECT_TRUE(action("mtb_pause_button")->isChecked());
  EXPECT_EQ(runtime->engine().connections().count(), 2);

  // A speed menu item sets the user's level; the panel shows the limit.
  action("tray_50")->trigger();
  EXPECT_EQ(runtime->engine().connections().AppliedSpeedLevel, 5);
  EXPECT_EQ(runtime->globalSpeedLimit(), 500'000);
  EXPECT_EQ(window->statusPanel("msb_speedlimit")->text(), runtime->speedLimitText());
  EXPECT_NE(runtime->speedLimitText(), "No limit");
}

TEST_F(RunningProgram, FirstShowingRunsTheStartupActions) {
  NewsServerProcess server;
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  // Two groups: the provider account is the first server's login.
  writeServers(server.port(), {2, 1}, "someone", "secret");
  writeSettings("[Startup]\r\nConnect=1\r\nPause=1\r\nScheduler=1\r\nShutdown=1\r\n"
                "SpeedLimit=12\r\n[Connection]\r\nMaxSpeed=1000\r\n");
  start();
  EXPECT_EQ(runtime->AccountUser, "someone");
  EXPECT_TRUE(runtime->connected());
  EXPECT_EQ(runtime->engine().connections().count(), 3);
  EXPECT_TRUE(runtime->pauseDown());
  EXPECT_TRUE(runtime->schedulerDown());
  EXPECT_TRUE(runtime->ShutdownButtonDown);
  EXPECT_EQ(Options.SpeedLimit, 9); // 12 is stored back as 9: level 1, 10 %
  EXPECT_EQ(runtime->engine().connections().AppliedSpeedLevel, 1);
  for (const char *button :
       {"mtb_connect_button", "mtb_pause_button", "mtb_scheduler_button", "mtb_shutdown_button"}) {
    EXPECT_TRUE(action(button)->isChecked()) << button;
  }
  runtime->terminate();
  EXPECT_EQ(runtime->engine().connections().count(), 0);
}

// The real program from outside with "/quitwhendone": a run that leaves a
// collection paused or a set damaged says so on standard error and ends
// with a non-zero status; a run that got everything ends with 0.
TEST_F(RunningProgram, QuitWhenDoneSaysWhatWasLeftUndoneAndExitsNonZero) {
  SamplePosting posting(home.filePath("posting"));
  ASSERT_TRUE(built(posting));
  if (!posting.hasPar2()) {
    GTEST_SKIP() << "par2 is not installed";
  }
  const auto article = [&](int file, int part) {
    return QString::fromStdString(posting.postings()[size_t(file)].messageId(part));
  };
  // The same files without their PAR2 set.
  const QString plainNzb = home.filePath("plain.nzb");
  ASSERT_TRUE(testsupport::writeGeneratedNzb(plainNzb, posting.postings()));

  struct Case {
    const char *name;
    QString nzb;
    QStringList missing; // articles the server answers with 430
    int exitStatus;
    QStringList said; // on standard error
    QString logged;   // in the log file
  };
  const Case cases[] = {
      {"PAR2 index answers 430",
       posting.nzbPath(),
       {QStringLiteral("par2.1.1@zendrik.test")},
       2,
       {"Not done: collection \"zendrik-demo\" waits for an answer (paused: its PAR2 index file "
        "could not be downloaded)."},
       "Collection \"zendrik-demo\" paused: its PAR2 index file could not be downloaded."},
      {"no PAR2 set",
       plainNzb,
       {},
       2,
       {"Not done: collection \"plain\" waits for an answer (paused: it has no PAR2 data)."},
       "Collection \"plain\" paused: it has no PAR2 data."},
      {"set beyond repair, a file missing",
       posting.nzbPath(),
       {article(3, 1), article(3, 2), article(2, 2), article(2, 5)},
       3,
       {"Damaged: set \"zendrik-demo.par2\"", "missing files: zendrik-demo.part4.bin",
        "damaged files: zendrik-demo.part3.bin ("},
       {}},
      {"repaired", posting.nzbPath(), {article(2, 3)}, 0, {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QDir(home.dataFolder()).removeRecursively();
    QDir(downloads()).removeRecursively();
    QDir().mkpath(misc());
    NewsServerProcess server;
    servePosting(server, posting, c.missing);
    ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
    writeServers(server.port(), {4});
    writeSettings();

    const TProgramRun run = runProgram({c.nzb, "/connect", "/quitwhendone"}, 60000);
    ASSERT_TRUE(run.finished) << qPrintable(run.err);
    EXPECT_EQ(run.exitCode, c.exitStatus) << qPrintable(run.err);
    for (const QString &text : c.said) {
      EXPECT_TRUE(run.err.contains(text)) << qPrintable(text) << "\n" << qPrintable(run.err);
    }
    const QString log = todaysLog(home.dataFolder());
    EXPECT_TRUE(log.contains(c.logged)) << qPrintable(log.right(3000));
    if (c.exitStatus == 0) {
      EXPECT_FALSE(run.err.contains("Not done")) << qPrintable(run.err);
      EXPECT_FALSE(run.err.contains("Damaged")) << qPrintable(run.err);
      for (const TSampleFile &f : posting.files()) {
        if (!f.recoveryVolume) {
          EXPECT_EQ(fileCrc(findFile(downloads(), f.name)), f.crc32) << qPrintable(f.name);
        }
      }
    }
  }
}

// Every file of the posting is in its folder already: each is skipped at its
// first article, and the queue-size panel comes down with them.
TEST_F(RunningProgram, FilesThatExistAreSkippedAndTheQueuePanelFollows) {
  SamplePosting posting(home.filePath("posting"));
  ASSERT_TRUE(built(posting));
  if (!posting.hasPar2()) {
    GTEST_SKIP() << "par2 is not installed"; // without PAR2 the import pauses the posting
  }
  NewsServerProcess server;
  servePosting(server, posting);
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  writeServers(server.port(), {2});
  writeSettings();
  start();
  runtime->processcmdlineparametars({"zendrik", posting.nzbPath()});
  ASSERT_TRUE(spinUntil([&] { return runtime->engine().queue().collectionCount() == 1; }, 10000));
  const QString folder = runtime->engine().queue().collection(0)->DownloadDir;
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString source = home.filePath("posting/source");
  for (const QString &name : QDir(source).entryList(QDir::Files)) {
    ASSERT_TRUE(QFile::copy(source + "/" + name, QDir(folder).filePath(name))) << qPrintable(name);
  }
  ASSERT_GT(runtime->queueRemainingBytes(), 0);
  runtime->Updatequeuesizepanel();
  const QString full = runtime->mainTimer().QueuePanelText;

  action("mtb_connect_button")->trigger();
  // Only the paused recovery volumes stay.
  const auto onlyVolumesLeft = [&] {
    const QueueModel &queue = runtime->engine().queue();
    for (int c = 0; c < queue.collectionCount(); ++c) {
      for (int f = 0; f < queue.collection(c)->childCount(); ++f) {
        if (!queue.collection(c)->child(f)->Name.contains(".vol")) {
          return false;
        }
      }
    }
    return true;
  };
  ASSERT_TRUE(spinUntil(onlyVolumesLeft, 15000));
  EXPECT_EQ(runtime->queueRemainingBytes(), 0);
  // The panel is repainted each second; on a loaded machine a tick comes late.
  runtime->Updatequeuesizepanel();
  const QString expected = runtime->mainTimer().QueuePanelText;
  spinUntil([&] { return window->statusPanel("msb_queue")->text() == expected; }, 10000);
  const QString shown = window->statusPanel("msb_queue")->text();
  EXPECT_EQ(expected.toStdString(), shown.toStdString());
  EXPECT_NE(shown.toStdString(), full.toStdString());
  for (const TSampleFile &f : posting.files()) {
    EXPECT_EQ(fileCrc(QDir(folder).filePath(f.name)), f.crc32) << qPrintable(f.name);
  }
}

// Once the download is over, the connection list shows no speed on its idle
// rows, not the last seconds' mean of each worker.
TEST_F(RunningProgram, IdleConnectionsShowNoSpeed) {
  SamplePosting posting(home.filePath("posting"));
  ASSERT_TRUE(built(posting));
  NewsServerProcess server;
  servePosting(server, posting);
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  writeServers(server.port(), {4});
  writeSettings();
  start();
  runtime->processcmdlineparametars({"zendrik", posting.nzbPath(), "/connect"});
  ThreadTree *list = wiring->connectionList();
  ASSERT_NE(list, nullptr);
  QAbstractItemModel *rows = list->model();
  const auto idle = [&] {
    if (runtime->queueRemainingBytes() != 0 || rows->rowCount() != 4) {
      return false;
    }
    for (int r = 0; r < rows->rowCount(); ++r) {
      if (!rows->index(r, ThreadRowsModel::ColDescription).data().toString().trimmed().isEmpty()) {
        return false;
      }
    }
    return true;
  };
  ASSERT_TRUE(spinUntil(idle, 20000));
  spinFor(2500); // a few ticks of every worker
  // In the number format of the machine's locale, as the program writes it.
  const QString noSpeed = '0' + QLocale().decimalPoint() + QStringLiteral("0 KB/s");
  for (int r = 0; r < rows->rowCount(); ++r) {
    const QString status = rows->index(r, ThreadRowsModel::ColStatus).data().toString();
    EXPECT_TRUE(status.isEmpty() || status == noSpeed) << r << ": " << qPrintable(status);
  }
}

// A posting without PAR2 is paused at its import and the window asks about
// it once; Ignore resumes it, and the run then ends as done. /quitwhendone
// comes after the answer: an unanswered question ends such a run at once.
TEST_F(RunningProgram, PostingWithoutPar2IsAskedAboutOnceAndIgnoreDownloadsIt) {
  SamplePosting posting(home.filePath("posting"));
  ASSERT_TRUE(built(posting));
  const QString nzb = home.filePath("plain.nzb");
  ASSERT_TRUE(testsupport::writeGeneratedNzb(nzb, posting.postings()));
  NewsServerProcess server;
  servePosting(server, posting);
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  writeServers(server.port(), {4});
  writeSettings();
  start();
  bool closeAsked = false;
  QObject::connect(runtime.get(), &ZendrikRuntime::closeRequested, [&] { closeAsked = true; });
  runtime->processcmdlineparametars({"zendrik", nzb, "/connect"});

  CollectionQuestionBox *box = nullptr;
  ASSERT_TRUE(spinUntil(
      [&] {
        for (CollectionQuestionBox *b : window->findChildren<CollectionQuestionBox *>()) {
          if (b->isVisible()) {
            box = b;
          }
        }
        return box != nullptr;
      },
      10000));
  ASSERT_EQ(runtime->engine().queue().collectionCount(), 1);
  EXPECT_EQ(box->CollectionId(), runtime->engine().queue().collection(0)->Id);
  EXPECT_EQ(runtime->engine().queue().collection(0)->State, CollectionPaused);
  EXPECT_TRUE(box->text().contains("does not have PAR2 data")) << qPrintable(box->text());
  QTest::mouseClick(box->button(QMessageBox::Ignore), Qt::LeftButton);
  runtime->processcmdlineparametars({"zendrik", "/quitwhendone"});

  ASSERT_TRUE(spinUntil([&] { return closeAsked; }, 20000));
  EXPECT_EQ(runtime->ExitStatus, 0) << qPrintable(runtime->ExitReport.join("\n"));
  int boxes = 0;
  for (CollectionQuestionBox *b : window->findChildren<CollectionQuestionBox *>()) {
    boxes += b->isVisible() ? 1 : 0;
  }
  EXPECT_EQ(boxes, 0);
  for (const TSampleFile &f : posting.files()) {
    if (!f.name.endsWith(".par2")) {
      EXPECT_EQ(fileCrc(findFile(downloads(), f.name)), f.crc32) << qPrintable(f.name);
    }
  }
  runtime->terminate();
  EXPECT_TRUE(todaysLog().contains("Collection \"plain\" paused: it has no PAR2 data."));
}

} // namespace
