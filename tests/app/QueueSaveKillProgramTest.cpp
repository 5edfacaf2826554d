// A program killed while its queue is saved: a save writes the collection
// files first and the index last, so a kill, or an index the disk refuses,
// leaves collection files whole on disk that no index lists yet. The next
// start loads every one of them, and its own save keeps them all; none is
// deleted for want of a line in the index. And a data folder that cannot
// be written for a while: said once on standard error, and once there is
// room again nothing added meanwhile is lost.
#include "ProgramFixture.h"
#include "ProgramProcess.h"
#include "engine/queue/QueueFile.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSet>
#include <QThread>

#include <ostream>

namespace queue_save_kill {
namespace {

// An NZB of one file of one article, its subject naming the collection.
QByteArray smallNzb(int n) {
  const QByteArray tag = QByteArray::number(n);
  return "<nzb><file poster=\"p\" date=\"1700000000\" subject=\"c" + tag +
         ".rar (1/1)\"><groups><group>a.b</group></groups><segments><segment bytes=\"100\" "
         "number=\"1\">" +
         tag + "@queue.kill</segment></segments></file></nzb>";
}

// The collection names of the whole collection files in the folder (not
// the old_ copies), whether an index lists them or not.
QSet<QString> namesOnDisk(const QString &folder) {
  QSet<QString> names;
  const QDir dir(folder);
  for (const QString &name : dir.entryList({QStringLiteral("*.zdk")}, QDir::Files)) {
    if (name.startsWith(QStringLiteral("old_"))) {
      continue;
    }
    QFile file(dir.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) {
      continue;
    }
    const QByteArray data = file.readAll();
    std::vector<std::unique_ptr<QueueTreeNode>> collections;
    if (QueueFile::ReadCollections(data.constData(), data.size(), QueueFile::CurrentVersion,
                                   collections)) {
      for (const auto &coll : collections) {
        names.insert(coll->Name);
      }
    }
  }
  return names;
}

// The collection names of the saved queue, as a start reads them.
QStringList savedNames(const QString &folder) {
  QueueModel model;
  QueueStore(model).downloadtreeLoad(folder, QString());
  QStringList names;
  for (int c = 0; c < model.collectionCount(); ++c) {
    names << model.collection(c)->Name;
  }
  return names;
}

// The collections queue.idx lists.
int indexedCount(const QString &folder) {
  QFile file(folder + QStringLiteral("/queue.idx"));
  if (!file.open(QIODevice::ReadOnly)) {
    return 0;
  }
  return int(std::max<qsizetype>(file.readAll().count('\n') - 2, 0));
}

struct KillShape {
  const char *name;
  int before;      // collections saved by a run closed normally before
  int added;       // NZBs the killed run adds
  bool indexFull;  // the disk refuses the index (its size), then the kill
  int killAtFiles; // else: the kill once this many collection files are there
};

void PrintTo(const KillShape &c, std::ostream *os) {
  *os << c.name;
}

const KillShape KillShapes[] = {
    {"FirstSaveIndexRefused", 0, 300, true, 0},
    {"LaterSaveIndexRefused", 34, 128, true, 0},
    {"FirstSaveKilled", 0, 300, false, 40},
    {"LaterSaveKilled", 34, 128, false, 34 + 40},
};

class QueueSaveKill : public ProgramFixture, public ::testing::WithParamInterface<KillShape> {
protected:
  QString queueFolder() const { return home.dataFolder() + "/queue"; }

  // The NZBs first..first+count-1 on the command line, not connected.
  QStringList nzbArguments(int first, int count) {
    QStringList arguments;
    for (int n = first; n < first + count; ++n) {
      const QString path = home.filePath(QStringLiteral("nzb/c%1.nzb").arg(n));
      QDir().mkpath(QFileInfo(path).absolutePath());
      QFile file(path);
      EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(smallNzb(n)) > 0);
      arguments << path;
    }
    return arguments;
  }

  // Waits until the folder holds `count` whole collection files.
  bool waitForFiles(ProgramProcess &program, int count) {
    return spinUntil(
               [&] {
                 program.output();
                 return namesOnDisk(queueFolder()).size() >= count || !program.running();
               },
               60000) &&
           program.running();
  }
};

TEST_P(QueueSaveKill, EveryCollectionFileWholeOnDiskIsLoadedAndKept) {
  const KillShape &c = GetParam();
  writeServers(1, {1});
  writeSettings("[Log]\r\nDetailedLog=1");
  if (c.before > 0) {
    ProgramProcess first;
    ASSERT_TRUE(first.start(nzbArguments(0, c.before)));
    ASSERT_TRUE(waitForFiles(first, c.before)) << qPrintable(first.output());
    ASSERT_TRUE(first.terminate(60000)) << qPrintable(first.output());
    ASSERT_EQ(savedNames(queueFolder()).size(), c.before);
  }

  ProgramProcess killed;
  if (c.indexFull) {
    // Room for each small collection file, none for an index of them all.
    killed.setFileSizeLimit(2048);
  }
  ASSERT_TRUE(killed.start(nzbArguments(c.before, c.added)));
  // The stress script varies the moment of the kill.
  int killAt = c.killAtFiles;
  if (qEnvironmentVariableIsSet("ZENDRIK_QUEUE_KILL_AT")) {
    killAt = c.before + qEnvironmentVariableIntValue("ZENDRIK_QUEUE_KILL_AT");
  }
  if (c.indexFull) {
    killAt = c.before + c.added;
  }
  ASSERT_TRUE(waitForFiles(killed, killAt)) << qPrintable(killed.output());
  if (c.indexFull) {
    // A save or two more, each refused its index.
    QThread::msleep(1500);
    ASSERT_LT(indexedCount(queueFolder()), c.before + c.added);
  }
  killed.kill();
  const QSet<QString> onDisk = namesOnDisk(queueFolder());
  ASSERT_GE(onDisk.size(), killAt);

  // The next start, without the NZBs, and its close.
  ProgramProcess next;
  ASSERT_TRUE(next.start({}));
  ASSERT_TRUE(spinUntil(
      [&] {
        return todaysLog(home.dataFolder())
            .contains(QStringLiteral("collections loaded into the download queue"));
      },
      60000))
      << qPrintable(next.output());
  ASSERT_TRUE(next.terminate(60000)) << qPrintable(next.output());

  const QStringList saved = savedNames(queueFolder());
  const QSet<QString> savedSet(saved.begin(), saved.end());
  EXPECT_EQ(saved.size(), savedSet.size()) << "a collection twice";
  for (const QString &name : onDisk) {
    EXPECT_TRUE(savedSet.contains(name)) << qPrintable(name) << " lost";
  }
  EXPECT_EQ(namesOnDisk(queueFolder()), savedSet);
}

INSTANTIATE_TEST_SUITE_P(Shapes, QueueSaveKill, ::testing::ValuesIn(KillShapes),
                         [](const ::testing::TestParamInfo<KillShape> &info) {
                           return std::string(info.param.name);
                         });

// The data folder full (a file-size limit) while 100 NZBs are added: the
// queue and the log cannot be written. Each fault is said once on standard
// error, through the retries; once there is room the queue is saved again,
// and a kill then loses none of the 100.
class FullDataFolder : public QueueSaveKill {};

TEST_F(FullDataFolder, IsSaidOnceAndOnceThereIsRoomNothingAddedIsLost) {
  writeServers(1, {1});
  writeSettings("[Log]\r\nDetailedLog=1");
  ProgramProcess program;
  program.setFileSizeLimit(2048);
  ASSERT_TRUE(program.start(nzbArguments(0, 100)));
  const QString refused = QStringLiteral("Download queue could not be saved to");
  QString output;
  ASSERT_TRUE(spinUntil(
      [&] {
        output = program.output();
        return output.contains(refused) || !program.running();
      },
      60000))
      << qPrintable(output);
  // Retries (every 10 s) say nothing new.
  QThread::msleep(11000);
  ASSERT_TRUE(program.liftFileSizeLimit());
  ASSERT_TRUE(spinUntil(
      [&] {
        output = program.output();
        return output.contains(QStringLiteral("Download queue saved again.")) || !program.running();
      },
      30000))
      << qPrintable(output);
  EXPECT_TRUE(spinUntil(
      [&] {
        output = program.output();
        return output.contains(QStringLiteral(" is written again."));
      },
      10000))
      << qPrintable(output);
  program.kill();
  output = program.output();
  EXPECT_EQ(output.count(refused), 1) << qPrintable(output);
  EXPECT_EQ(output.count(QStringLiteral("Download queue saved again.")), 1) << qPrintable(output);
  EXPECT_EQ(output.count(QStringLiteral("Error while writing log file")), 1) << qPrintable(output);
  EXPECT_EQ(output.count(QStringLiteral(" is written again.")), 1) << qPrintable(output);
  QStringList saved = savedNames(queueFolder());
  saved.sort();
  saved.removeDuplicates();
  EXPECT_EQ(saved.size(), 100);
  EXPECT_EQ(indexedCount(queueFolder()), 100);
}

// The window says it too: the program as main() puts it together, its queue
// folder unwritable after the start (a file stands where the folder was), shows the
// queue's fault in a box once a collection is added.
TEST_F(FullDataFolder, TheQueuesFaultIsShownInABox) {
  writeServers(1, {1});
  writeSettings();
  start();
  QDir(queueFolder()).removeRecursively();
  QFile blocker(queueFolder());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly) && blocker.write("not a folder") > 0);
  blocker.close();
  QStringList warnings;
  QObject::connect(runtime.get(), &ZendrikRuntime::warningRequested,
                   [&](const QString &text) { warnings << text; });
  runtime->processcmdlineparametars({"zendrik", nzbArguments(0, 1).first()});
  const QString refused = QStringLiteral("Download queue could not be saved to");
  EXPECT_TRUE(spinUntil(
      [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
          auto *box = qobject_cast<QMessageBox *>(w);
          if (box && box->isVisible() && box->text().contains(refused)) {
            return true;
          }
        }
        return false;
      },
      15000))
      << qPrintable(warnings.join('\n'));
  EXPECT_EQ(warnings.filter(refused).size(), 1);
}

} // namespace
} // namespace queue_save_kill
