// The download folder's disk fails during a download: its file system
// (an ext4 loop image) turns read-only at once, an error raised on purpose,
// losing what it had not yet committed. Every file the program had decoded
// and let the parts of go is whole on that disk afterwards; every other file
// is still in the saved queue, to be fetched again. Mounting needs root and
// loop devices, so the test runs only when asked for
// (scripts/stress-readonly-disk.sh) and says why it skips otherwise.
#include "ProgramRuns.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueStore.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <algorithm>

namespace read_only_disk {
namespace {

using testsupport::Par2Damage;

// An ext4 image mounted with errors=remount-ro at a folder; fail() raises a
// file-system error on it, which aborts its journal and turns it read-only.
class LoopDisk {
public:
  ~LoopDisk() {
    if (m_mounted) {
      QProcess::execute("umount", {m_folder});
    }
    if (!m_device.isEmpty()) {
      QProcess::execute("losetup", {"-d", m_device});
    }
  }

  // Empty when mounted, else why not.
  QString mount(const QString &image, const QString &folder) {
    m_folder = folder;
    QDir().mkpath(folder);
    QFile file(image);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(2) << 30)) {
      return QStringLiteral("no image file");
    }
    file.close();
    if (QProcess::execute("mkfs.ext4", {"-q", "-F", image}) != 0) {
      return QStringLiteral("mkfs.ext4 failed");
    }
    QProcess losetup;
    losetup.start("losetup", {"-f", "--show", image});
    if (!losetup.waitForFinished(10000) || losetup.exitCode() != 0) {
      return QStringLiteral("losetup refused: ") +
             QString::fromLocal8Bit(losetup.readAllStandardError());
    }
    m_device = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
    return mountAgain() ? QString() : QStringLiteral("mount refused");
  }

  bool mountAgain() {
    m_mounted = QProcess::execute("mount", {"-o", "errors=remount-ro", m_device, m_folder}) == 0;
    return m_mounted;
  }

  bool fail() {
    QFile trigger(
        QStringLiteral("/sys/fs/ext4/%1/trigger_fs_error").arg(QFileInfo(m_device).fileName()));
    return trigger.open(QIODevice::WriteOnly) && trigger.write("1\n") > 0;
  }

  // Unmounted and mounted again: the journal's committed part is replayed.
  bool remount() {
    if (QProcess::execute("umount", {m_folder}) != 0) {
      return false;
    }
    m_mounted = false;
    return mountAgain();
  }

private:
  QString m_folder;
  QString m_device;
  bool m_mounted = false;
};

// The names of the files the saved queue still holds.
QSet<QString> queuedFiles(const QString &queueFolder) {
  QueueModel model;
  QueueStore(model).downloadtreeLoad(queueFolder, QString());
  QSet<QString> names;
  for (int c = 0; c < model.collectionCount(); ++c) {
    for (int f = 0; f < model.collection(c)->childCount(); ++f) {
      names.insert(model.collection(c)->child(f)->Name);
    }
  }
  return names;
}

class ReadOnlyDisk : public ProgramRuns {
protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("ZENDRIK_LOOP_DISK_TESTS")) {
      GTEST_SKIP() << "mounts an ext4 loop image: run by scripts/stress-readonly-disk.sh "
                      "(ZENDRIK_LOOP_DISK_TESTS=1, as root)";
    }
    ProgramRuns::SetUp();
  }
};

TEST_F(ReadOnlyDisk, AFileDecodedBeforeTheDiskFailedIsWholeOrStillQueued) {
  const QString nzb = writePosting("clean", Par2Damage::None);
  ASSERT_FALSE(nzb.isEmpty());
  const Run run = addRun(folder.filePath("clean-spool"), {QStringLiteral("slow rate=60000")});
  LoopDisk disk;
  const QString refused = disk.mount(folder.filePath("downloads.img"), run.home.downloads());
  if (!refused.isEmpty()) {
    GTEST_SKIP() << "the loop image could not be mounted: " << qPrintable(refused);
  }
  ASSERT_TRUE(run.home.writeServers(run.port, {4}).isEmpty());
  ASSERT_TRUE(run.home.writeSettings("[UIMisc]\r\nLanguage=en\r\n").isEmpty());
  run.home.setPhaseLog(true);
  ProgramProcess &program = run.home.process();
  ASSERT_TRUE(run.home.start({"/connect", nzb}));
  // A file decoded, the queue saved without it: its parts go.
  ASSERT_TRUE(run.home.waitForPhase("", "file-assembled", 60000))
      << qPrintable(program.output()) << qPrintable(run.home.log());
  ASSERT_TRUE(run.home.waitForPhase("file-assembled", "queue-saved", 60000))
      << qPrintable(program.output());
  QThread::msleep(200);
  ASSERT_TRUE(disk.fail());
  QThread::msleep(300);
  program.kill();
  ASSERT_TRUE(disk.remount());

  const QSet<QString> queued = queuedFiles(run.home.dataFolder() + QStringLiteral("/queue"));
  int whole = 0;
  for (const QString &name : corpus.dataNames() + QStringList{corpus.indexName()}) {
    const QString path = findFile(run.home.downloads(), name);
    const QByteArray original = name == corpus.indexName()
                                    ? fileBytes(folder.filePath("corpus/" + name))
                                    : corpus.original(name);
    const bool isWhole = !path.isEmpty() && fileBytes(path) == original;
    whole += isWhole ? 1 : 0;
    // A queued file's name is its subject, which holds the file's name.
    const bool isQueued = std::any_of(queued.begin(), queued.end(), [&](const QString &subject) {
      return subject.contains(name);
    });
    EXPECT_TRUE(isWhole || isQueued)
        << qPrintable(name) << " is neither whole nor queued ("
        << qPrintable(QStringList(queued.begin(), queued.end()).join(' ')) << ")\n"
        << qPrintable(run.home.log());
  }
  EXPECT_GE(whole, 1) << "no file was decoded before the disk failed";
}

} // namespace
} // namespace read_only_disk
