// A start with a large saved queue: the window shows before the queue is
// read, and the queue then read on threads of its own is the one a reading
// at once gives (every collection, in its order, in its state); a program
// killed or ended in the middle of that reading leaves the whole queue for
// the next start.
#include "ProgramFixture.h"
#include "ProgramProcess.h"
#include "engine/QueueTestSupport.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueStore.h"
#include "shell/SavedQueueLoad.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// More collections than a start reads at once.
constexpr int Collections = 2000;
static_assert(Collections >= SavedQueueLoad::BackgroundFrom);

// Each collection as a line: its id, name and state, and each file's name,
// state and parts.
QStringList queueLines(const QueueModel &model) {
  QStringList lines;
  for (int c = 0; c < model.collectionCount(); ++c) {
    const QueueTreeNode *coll = model.collection(c);
    QString line = QStringLiteral("%1 %2 state %3:").arg(coll->Id, coll->Name).arg(coll->State);
    for (int f = 0; f < coll->childCount(); ++f) {
      const QueueTreeNode *file = coll->child(f);
      line += QStringLiteral(" %1/%2/%3")
                  .arg(file->Name)
                  .arg(file->State)
                  .arg(QString::fromLatin1(file->PartStates));
    }
    lines << line;
  }
  return lines;
}

// Empty when both are the same; else their sizes and the first line that
// differs.
std::string difference(const QStringList &got, const QStringList &want) {
  for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i) {
    if (got[i] != want[i]) {
      return QStringLiteral("line %1: %2\nwanted: %3").arg(i).arg(got[i], want[i]).toStdString();
    }
  }
  return got.size() == want.size()
             ? std::string()
             : QStringLiteral("%1 lines, wanted %2").arg(got.size()).arg(want.size()).toStdString();
}

QStringList savedQueueLines(const QString &folder) {
  QueueModel model;
  QueueStore(model).downloadtreeLoad(folder, QString());
  return queueLines(model);
}

class SavedQueueProgram : public ProgramFixture {
protected:
  QString queueFolder() const { return home.dataFolder() + "/queue"; }

  // Paused collections and active ones, some with a paused file, of one to
  // four files of 20 parts (none done: a part without its part file is
  // fetched again).
  void writeQueue() {
    writeServers(1, {1});
    writeSettings("[Log]\r\nDetailedLog=1"); // the log line of the joined queue
    QueueModel model;
    for (int c = 0; c < Collections; ++c) {
      QueueTreeNode *coll =
          queuetest::addCollection(model, QStringLiteral("saved %1").arg(c), 1 + c % 4, 20, 500'000,
                                   c % 3 == 0 ? CollectionActive : CollectionPaused);
      if (c % 5 == 0) {
        model.SetFileState(coll->child(0), FilePaused);
      }
    }
    QueueStore store(model);
    ASSERT_TRUE(store.downloadtreeSave(queueFolder(), true));
    expected = queueLines(model);
    ASSERT_EQ(difference(savedQueueLines(queueFolder()), expected), "");
  }

  QStringList expected;
};

TEST_F(SavedQueueProgram, WindowShowsFirstAndTheQueueReadMeanwhileIsTheSavedOne) {
  writeQueue();
  startShowing();
  ASSERT_TRUE(window->isVisible());
  // The reading joins the queue from the event loop, never inside the start.
  EXPECT_FALSE(runtime->savedQueueJoined());
  EXPECT_FALSE(runtime->StartupDone);
  EXPECT_EQ(runtime->engine().queue().collectionCount(), 0);
  ASSERT_TRUE(spinUntil([&] { return runtime->savedQueueJoined(); }, 60000));
  EXPECT_TRUE(runtime->StartupDone);
  EXPECT_EQ(difference(queueLines(runtime->engine().queue()), expected), "");
  EXPECT_EQ(runtime->engine().queue().rowCount(QModelIndex()), Collections);
  runtime->terminate();
  EXPECT_EQ(difference(savedQueueLines(queueFolder()), expected), "");
}

// A large queue is read and joins after the window's first picture: the
// window shows and answers first. Here what the start queued reaches the
// main thread, but no paint comes: the queue stays out.
TEST_F(SavedQueueProgram, ALargeQueueIsReadAndJoinsAfterTheFirstPicture) {
  writeQueue();
  startShowing();
  ASSERT_TRUE(window->isVisible());
  QElapsedTimer waited;
  waited.start();
  while (!runtime->savedQueueJoined() && waited.elapsed() < 5000) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); // no paint, no timer
    QThread::msleep(10);
  }
  EXPECT_FALSE(runtime->savedQueueJoined());
  EXPECT_EQ(runtime->engine().queue().collectionCount(), 0);
  // The event loop paints the window; the queue joins a moment later.
  ASSERT_TRUE(spinUntil([&] { return runtime->savedQueueJoined(); }, 60000));
  EXPECT_EQ(difference(queueLines(runtime->engine().queue()), expected), "");
}

// The window closed while the queue is still being read (one collection
// file is a pipe that gives nothing for a while, its old_ copy the
// collection): the close road waits for the reading and saves the queue
// whole, that collection written again from its copy.
TEST_F(SavedQueueProgram, CloseWhileTheQueueIsReadSavesItWhole) {
  writeQueue();
  const QString id = expected[Collections / 2].section(QLatin1Char(' '), 0, 0);
  const QString current = queueFolder() + "/" + id + ".zdk";
  ASSERT_TRUE(QFile::rename(current, queueFolder() + "/old_" + id + ".zdk"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(current).constData(), 0600), 0);
  std::thread writer([&] {
    QThread::msleep(2000);
    const int fd = ::open(QFile::encodeName(current).constData(), O_WRONLY);
    if (fd >= 0) {
      ::close(fd);
    }
  });
  startShowing();
  ASSERT_FALSE(runtime->savedQueueJoined());
  runtime->terminate();
  writer.join();
  EXPECT_TRUE(runtime->savedQueueJoined());
  ASSERT_TRUE(QFileInfo(current).isFile()); // else reading it would wait for ever
  EXPECT_EQ(difference(savedQueueLines(queueFolder()), expected), "");
}

// The real program ended at moments spread over its start (the queue being
// read among them), by SIGKILL or by SIGTERM (whose close road saves the
// queue): each next start finds every collection.
TEST_F(SavedQueueProgram, ProgramEndedWhileReadingTheQueueKeepsItWhole) {
  writeQueue();
  struct Case {
    int signal;
    int afterMs;
  };
  const Case cases[] = {{SIGKILL, 50},  {SIGTERM, 50},  {SIGKILL, 150},
                        {SIGTERM, 150}, {SIGKILL, 300}, {SIGTERM, 300},
                        {SIGKILL, 600}, {SIGTERM, 600}, {SIGTERM, 1200}};
  for (const Case &c : cases) {
    const QString name = QStringLiteral("signal %1 after %2 ms").arg(c.signal).arg(c.afterMs);
    ProgramProcess program;
    ASSERT_TRUE(program.start({})) << qPrintable(name);
    QThread::msleep(c.afterMs);
    if (c.signal == SIGKILL) {
      program.kill();
    } else {
      EXPECT_TRUE(program.terminate(60000)) << qPrintable(name + program.output());
    }
    ASSERT_EQ(difference(savedQueueLines(queueFolder()), expected), "")
        << qPrintable(name + program.output());
  }
  // And a start that runs until its window has the queue.
  ProgramProcess program;
  ASSERT_TRUE(program.start({}));
  ASSERT_TRUE(spinUntil(
      [&] {
        return todaysLog(home.dataFolder())
            .contains(
                QStringLiteral("%1 collections loaded into the download queue").arg(Collections));
      },
      60000))
      << qPrintable(program.output());
  EXPECT_TRUE(program.terminate(60000));
  EXPECT_EQ(difference(savedQueueLines(queueFolder()), expected), "");
}

} // namespace
