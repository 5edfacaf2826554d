// Damaged files in the data folder: the real program started on a queue
// folder or a settings file spoiled in one of the ways a crash, a full disk
// or a faulty disk spoils them keeps every damaged file beside itself as
// ".bad" (a second one numbered, never one over another), names it in the
// log and in a box, and loads every collection whose own file still holds
// it; whole files, and the states an interrupted save leaves, are no damage
// and are left alone.
#include "ProgramFixture.h"
#include "ProgramProcess.h"
#include "engine/QueueTestSupport.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueStore.h"

#include <QApplication>
#include <QMessageBox>

#include <functional>
#include <ostream>

namespace damaged_data_files {
namespace {

QByteArray bytesOf(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
  ASSERT_EQ(file.write(bytes), bytes.size());
}

// The collection names of a saved queue folder, sorted (the files found
// beside a damaged index have no order of their own).
QStringList savedNames(const QString &folder) {
  QueueModel model;
  QueueStore(model).downloadtreeLoad(folder, QString());
  QStringList names;
  for (int c = 0; c < model.collectionCount(); ++c) {
    names << model.collection(c)->Name;
  }
  names.sort();
  return names;
}

// The ".bad" files of a folder.
QStringList keptFiles(const QString &folder) {
  QStringList kept = QDir(folder).entryList({QStringLiteral("*.bad*")}, QDir::Files);
  kept.sort();
  return kept;
}

// What a spoil does to the saved queue folder (three collections "one",
// "two", "three", saved twice so that the index and the files of the save
// before are there too), and what the next start must find.
struct QueueSpoil {
  const char *name;
  // Spoils the folder; ids: the collections' ids in queue order.
  std::function<void(const QString &folder, const QStringList &ids)> spoil;
  QStringList loaded;  // the collections the start loads
  QStringList kept;    // the damaged files kept aside, sorted
  const char *logText; // in the log; null: no damage is named
};

void PrintTo(const QueueSpoil &c, std::ostream *os) {
  *os << c.name;
}

QString idx(const QString &folder) {
  return folder + "/queue.idx";
}
QString zdk(const QString &folder, const QString &id) {
  return folder + "/" + id + ".zdk";
}

const QStringList All{"one", "two", "three"};

const QueueSpoil QueueSpoils[] = {
    {"IndexCutInsideTheLastIdLine",
     [](const QString &f, const QStringList &) {
       const QByteArray index = bytesOf(idx(f));
       writeBytes(idx(f), index.left(index.size() - 20));
     },
     All,
     {"queue.idx.bad"},
     "The queue index queue.idx is damaged (it ends inside line 5)"},
    {"IndexCutInsideItsOnlyIdLine",
     [](const QString &f, const QStringList &ids) {
       // As a first save leaves it: no index of a save before.
       QFile::remove(f + "/old_queue.idx");
       writeBytes(idx(f), "5\r\n0\r\n" + ids[0].left(10).toLatin1());
     },
     All,
     {"queue.idx.bad"},
     "The queue index queue.idx is damaged (it ends inside line 3)"},
    {"IndexWithGarbledCounts",
     [](const QString &f, const QStringList &) {
       QByteArray index = bytesOf(idx(f));
       index.replace(0, 4, QByteArray("\0\x9f\0\n", 4));
       writeBytes(idx(f), index);
     },
     All,
     {"queue.idx.bad"},
     "is damaged (its first line is not a format version)"},
    {"IndexWithAGarbledIdLine",
     [](const QString &f, const QStringList &ids) {
       QByteArray index = bytesOf(idx(f));
       index.replace(ids[1].toLatin1(), QByteArray(32, '\xff'));
       writeBytes(idx(f), index);
     },
     All,
     {"queue.idx.bad"},
     "is damaged (line 4 is not a collection id)"},
    {"CollectionFileCut",
     [](const QString &f, const QStringList &ids) {
       QFile::remove(f + "/old_" + ids[1] + ".zdk");
       const QByteArray file = bytesOf(zdk(f, ids[1]));
       writeBytes(zdk(f, ids[1]), file.chopped(10)); // inside its last file record
     },
     All,
     {"%2.zdk.bad"},
     "Its collection was read up to the damage: 1 files."},
    {"CollectionFileWithoutAWholeFileRecord",
     [](const QString &f, const QStringList &ids) {
       writeBytes(zdk(f, ids[1]), bytesOf(zdk(f, ids[1])).left(40));
     },
     {"one", "three"},
     {"%2.zdk.bad"},
     "could not be read and is not in the queue"},
    {"CollectionFileZeroedWithItsOldCopyThere",
     [](const QString &f, const QStringList &ids) {
       writeBytes(zdk(f, ids[2]), QByteArray(int(bytesOf(zdk(f, ids[2])).size()), '\0'));
     },
     All,
     {"%3.zdk.bad"},
     "Its collection was read from its other copy"},
    {"IndexAndACollectionFileBothDamaged",
     [](const QString &f, const QStringList &ids) {
       writeBytes(idx(f), "garbage");
       QFile::remove(f + "/old_queue.idx");
       writeBytes(zdk(f, ids[0]), "\x05");
       QFile::remove(f + "/old_" + ids[0] + ".zdk");
     },
     {"two", "three"},
     {"%1.zdk.bad", "queue.idx.bad"},
     "The queue index queue.idx is damaged"},
    // No damage: a whole folder, and a save stopped before its new index was
    // in place (the index of the save before is read).
    {"WholeFolder", [](const QString &, const QStringList &) {}, All, {}, nullptr},
    {"SaveStoppedBeforeItsIndex",
     [](const QString &f, const QStringList &) { QFile::remove(idx(f)); },
     All,
     {},
     nullptr},
};

class DamagedQueueFolder : public ProgramFixture, public ::testing::WithParamInterface<QueueSpoil> {
protected:
  QString queueFolder() const { return home.dataFolder() + "/queue"; }

  // Saved twice: the second save rewrites "three" (its old_ copy stays) and
  // keeps the first index as old_queue.idx.
  QStringList writeQueue() {
    writeServers(1, {1});
    writeSettings("[Log]\r\nDetailedLog=1");
    QueueModel model;
    for (const QString &name : All) {
      queuetest::addCollection(model, name, 2, 3, 1000, CollectionPaused);
    }
    QueueStore store(model);
    EXPECT_TRUE(store.downloadtreeSave(queueFolder(), true));
    model.collection(2)->Percent = 1;
    model.collection(2)->Dirty = true;
    EXPECT_TRUE(store.downloadtreeSave(queueFolder(), false));
    QStringList ids;
    for (int c = 0; c < model.collectionCount(); ++c) {
      ids << model.collection(c)->Id;
    }
    return ids;
  }

  // The program started once on the folder, until its queue is in, and
  // closed; its log.
  QString runOnce(int run) {
    ProgramProcess program;
    EXPECT_TRUE(program.start({}));
    const QString joined = QStringLiteral("collections loaded into the download queue");
    EXPECT_TRUE(spinUntil([&] { return todaysLog(home.dataFolder()).count(joined) >= run; }, 60000))
        << qPrintable(program.output());
    EXPECT_TRUE(program.terminate(60000)) << qPrintable(program.output());
    return todaysLog(home.dataFolder());
  }
};

TEST_P(DamagedQueueFolder, EveryDamagedFileIsKeptAndEveryReadableCollectionLoads) {
  const QueueSpoil &c = GetParam();
  const QStringList ids = writeQueue();
  c.spoil(queueFolder(), ids);
  // What each damaged file held, to find it again in its kept copy.
  QMap<QString, QByteArray> damaged;
  QStringList kept;
  for (const QString &pattern : c.kept) {
    QString name = pattern;
    name.replace("%1", ids[0]).replace("%2", ids[1]).replace("%3", ids[2]);
    damaged.insert(name, bytesOf(queueFolder() + "/" + name.chopped(4)));
    kept << name;
  }
  kept.sort();

  const QString log = runOnce(1);
  const QString loadedLine =
      QStringLiteral("%1 collections loaded into the download queue").arg(c.loaded.size());
  EXPECT_TRUE(log.contains(loadedLine)) << qPrintable(log);
  if (c.logText) {
    EXPECT_TRUE(log.contains(QString::fromLatin1(c.logText))) << qPrintable(log);
  } else {
    EXPECT_FALSE(log.contains(QStringLiteral("damaged"))) << qPrintable(log);
  }
  // The queue the program saved on its way out: every readable collection,
  // and the damaged files beside it as they were.
  QStringList loaded = c.loaded;
  loaded.sort();
  EXPECT_EQ(savedNames(queueFolder()), loaded);
  EXPECT_EQ(keptFiles(queueFolder()), kept);
  for (auto it = damaged.cbegin(); it != damaged.cend(); ++it) {
    EXPECT_EQ(bytesOf(queueFolder() + "/" + it.key()), it.value()) << qPrintable(it.key());
  }

  // The same damage once more: a second kept copy, the first untouched.
  if (!c.logText) {
    return;
  }
  const QStringList ids2 = writeQueue();
  c.spoil(queueFolder(), ids2);
  runOnce(2);
  for (const QString &name : kept) {
    EXPECT_EQ(bytesOf(queueFolder() + "/" + name), damaged.value(name)) << qPrintable(name);
  }
  EXPECT_EQ(keptFiles(queueFolder()).size(), 2 * kept.size())
      << qPrintable(keptFiles(queueFolder()).join(' '));
}

INSTANTIATE_TEST_SUITE_P(Spoils, DamagedQueueFolder, ::testing::ValuesIn(QueueSpoils),
                         [](const ::testing::TestParamInfo<QueueSpoil> &info) {
                           return std::string(info.param.name);
                         });

// What a spoil does to config.zdk (the settings of the fixture, whose
// download folder is the test's own), and whether it is damage: then the
// log names it so, and the file read afterwards no longer holds `gone`.
struct SettingsSpoil {
  const char *name;
  std::function<QByteArray(const QByteArray &whole)> spoil;
  bool damaged;
  const char *damage = nullptr; // in the log's damage text
  QByteArray gone;
};

// Settings after the fixture's, the last one cut inside its value: a
// shorter number read as whole would be a wrong value, not a lost one.
const QByteArray SettingsAfter = "[Future]\r\nKept=1\r\nCutShort=12345\r\n";

const SettingsSpoil SettingsSpoils[] = {
    {"AStretchOfZeros",
     [](QByteArray whole) { return whole.replace("[Dialogs]", QByteArray(40, '\0')); }, true,
     "binary data", QByteArray(1, '\0')},
    {"BytesOfAnotherFile",
     [](const QByteArray &whole) { return whole + QByteArray("\x89PNG\r\n\x1a\n\x7f\xff", 10); },
     true, "not a setting", "PNG"},
    {"ALineThatIsNoSetting",
     [](const QByteArray &whole) { return whole + "this line lost its key\r\n"; }, true,
     "not a setting", "this line lost its key"},
    // Cut inside its last line, as a disk that filled up or a crash leaves
    // it: the line is not read, the file is kept whole.
    {"CutInsideALine", [](const QByteArray &whole) { return whole + SettingsAfter.chopped(5); },
     true, "which was not read (its setting CutShort)", "CutShort"},
    // Written by hand without a last line end: the program cannot tell it
    // from a cut one, so it is said and kept the same way.
    {"WithoutItsLastLineEnd",
     [](const QByteArray &whole) { return whole + SettingsAfter.chopped(2); }, true,
     "which was not read (its setting CutShort)", "CutShort"},
    // No damage: comments, blank lines, a section of another version; the
    // last line's LF alone missing (its CR came, so the line is whole).
    {"CommentsBlankLinesAndUnknownSections",
     [](const QByteArray &whole) {
       return "; written by hand\r\n\r\n" + whole + "\r\n# more\r\n[Future]\r\nKey=1\r\n";
     },
     false},
    {"OnlyTheLastLineFeedMissing",
     [](const QByteArray &whole) { return whole + "[Future]\r\nKey=1\r"; }, false},
};

void PrintTo(const SettingsSpoil &c, std::ostream *os) {
  *os << c.name;
}

class DamagedSettingsFile : public ProgramFixture,
                            public ::testing::WithParamInterface<SettingsSpoil> {};

TEST_P(DamagedSettingsFile, IsKeptAndEverySettingItStillHoldsIsRead) {
  const SettingsSpoil &c = GetParam();
  writeServers(1, {1});
  writeSettings("[Log]\r\nDetailedLog=1");
  const QString config = misc() + "/config.zdk";
  const QByteArray spoiled = c.spoil(bytesOf(config));
  writeBytes(config, spoiled);
  // A saved queue, whose log line tells that the start is through.
  QueueModel model;
  queuetest::addCollection(model, QStringLiteral("saved"), 1, 2, 1000, CollectionPaused);
  ASSERT_TRUE(QueueStore(model).downloadtreeSave(home.dataFolder() + "/queue", true));

  ProgramProcess program;
  ASSERT_TRUE(program.start({}));
  ASSERT_TRUE(spinUntil(
      [&] {
        return todaysLog(home.dataFolder())
            .contains(QStringLiteral("collections loaded into the download queue"));
      },
      60000))
      << qPrintable(program.output());
  ASSERT_TRUE(program.terminate(60000)) << qPrintable(program.output());
  const QString log = todaysLog(home.dataFolder());
  const QByteArray saved = bytesOf(config);
  // The download folder and the other settings the file still held stay.
  EXPECT_TRUE(saved.contains("DownloadDir=" + downloads().toUtf8() + "/")) << saved.constData();
  EXPECT_TRUE(saved.contains("DetailedLog=1")) << saved.constData();
  if (c.damaged) {
    EXPECT_TRUE(
        log.contains(QStringLiteral("The settings file ") + config + QStringLiteral(" is damaged")))
        << qPrintable(log);
    EXPECT_TRUE(log.contains(QString::fromLatin1(c.damage))) << qPrintable(log);
    EXPECT_TRUE(log.contains(QStringLiteral("was kept as ") + config + QStringLiteral(".bad")))
        << qPrintable(log);
    EXPECT_EQ(bytesOf(config + ".bad"), spoiled);
    EXPECT_FALSE(saved.contains(c.gone)) << saved.constData();
    if (spoiled.contains(SettingsAfter.left(20))) {
      EXPECT_TRUE(saved.contains("Kept=1")) << saved.constData();
    }
    // What the program wrote back is whole: the next start says nothing.
    EXPECT_TRUE(saved.endsWith("\r\n"));
  } else {
    EXPECT_FALSE(log.contains(QStringLiteral("damaged"))) << qPrintable(log);
    EXPECT_TRUE(keptFiles(misc()).isEmpty());
    EXPECT_TRUE(saved.contains("[Future]\r\nKey=1")) << saved.constData();
  }
}

INSTANTIATE_TEST_SUITE_P(Spoils, DamagedSettingsFile, ::testing::ValuesIn(SettingsSpoils),
                         [](const ::testing::TestParamInfo<SettingsSpoil> &info) {
                           return std::string(info.param.name);
                         });

// The boxes: one for the queue folder, one for the settings, once the
// window shows.
class DamagedFilesBoxes : public ProgramFixture {};

TEST_F(DamagedFilesBoxes, EachDamagedFileIsNamedInABoxOnceTheWindowShows) {
  writeServers(1, {1});
  writeSettings();
  QueueModel model;
  queuetest::addCollection(model, QStringLiteral("kept"), 1, 2);
  ASSERT_TRUE(QueueStore(model).downloadtreeSave(home.dataFolder() + "/queue", true));
  writeBytes(home.dataFolder() + "/queue/queue.idx", "5\r\n0\r\n0123");
  writeBytes(misc() + "/config.zdk", bytesOf(misc() + "/config.zdk") + QByteArray(8, '\0'));
  start();
  EXPECT_EQ(runtime->engine().queue().collectionCount(), 1);
  QStringList texts;
  ASSERT_TRUE(spinUntil(
      [&] {
        texts.clear();
        for (QWidget *w : QApplication::topLevelWidgets()) {
          auto *box = qobject_cast<QMessageBox *>(w);
          if (box && box->isVisible() && box->objectName() == "StartupNoticeDialog") {
            texts << box->text();
          }
        }
        return texts.size() == 2;
      },
      10000))
      << qPrintable(texts.join('\n'));
  texts.sort();
  EXPECT_TRUE(texts[0].startsWith("The queue index queue.idx is damaged")) << qPrintable(texts[0]);
  EXPECT_TRUE(texts[0].contains("queue.idx.bad")) << qPrintable(texts[0]);
  EXPECT_TRUE(texts[0].endsWith(": 1 collections.")) << qPrintable(texts[0]);
  EXPECT_TRUE(texts[1].startsWith("The settings file")) << qPrintable(texts[1]);
  EXPECT_TRUE(texts[1].contains("config.zdk.bad")) << qPrintable(texts[1]);
}

} // namespace
} // namespace damaged_data_files
