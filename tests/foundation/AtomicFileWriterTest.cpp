#include "foundation/AtomicFileWriter.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <mutex>
#include <unistd.h>

namespace {

// What each fsync and fdatasync of the test process was asked to make
// durable while a test listens: the file or folder, what that file held
// then, and what the file under watch held then.
struct SyncedEntry {
  QString path;
  QByteArray bytes;
  QByteArray watched;
};
std::mutex syncLock;
QList<SyncedEntry> *syncListener = nullptr;
QString syncWatched;

QString pathOfDescriptor(int fd) {
  return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
}

void noteSync(int fd) {
  std::lock_guard lock(syncLock);
  if (!syncListener) {
    return;
  }
  SyncedEntry entry{pathOfDescriptor(fd), {}, {}};
  char buffer[64];
  const ssize_t n = ::pread(fd, buffer, sizeof buffer, 0);
  if (n > 0) {
    entry.bytes = QByteArray(buffer, int(n));
  }
  QFile watched(syncWatched);
  if (watched.open(QIODevice::ReadOnly)) {
    entry.watched = watched.readAll();
  }
  syncListener->append(entry);
}

} // namespace

// Every fsync and fdatasync of the process passes here on its way to the C
// library's.
extern "C" int fsync(int fd) {
  static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  noteSync(fd);
  return real(fd);
}
extern "C" int fdatasync(int fd) {
  static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
  noteSync(fd);
  return real(fd);
}

namespace {

class SyncRecording {
public:
  explicit SyncRecording(const QString &watched) {
    std::lock_guard lock(syncLock);
    syncWatched = watched;
    syncListener = &m_entries;
  }
  ~SyncRecording() { stop(); }
  const QList<SyncedEntry> &stop() {
    std::lock_guard lock(syncLock);
    syncListener = nullptr;
    return m_entries;
  }

private:
  QList<SyncedEntry> m_entries;
};

TEST(AtomicFileWriter, ReplacesTheFileAndLeavesNoTemporaryFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("state.zdk");
  ASSERT_TRUE(SaveFile(path, "old"));
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  ASSERT_TRUE(SaveFile(path, "new"));
  EXPECT_EQ(fileBytesOrMissing(path), "new");
  EXPECT_EQ(QFile::permissions(path) & 0x0077, 0) << "the old file's mode is kept";
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"state.zdk"});
}

// A crash after the rename finds the new contents: the new bytes are on
// the disk before they take the name, and the folder that holds the new
// name is synced after the rename.
TEST(AtomicFileWriter, TheNewContentsAreOnTheDiskBeforeTheRenameAndTheFolderAfterIt) {
  QTemporaryDir dir;
  const QString path = dir.filePath("state.zdk");
  ASSERT_TRUE(SaveFile(path, "old"));
  SyncRecording recording(path);
  ASSERT_TRUE(SaveFile(path, "the new state"));
  const QList<SyncedEntry> synced = recording.stop();
  const QString folder = QFileInfo(dir.path()).canonicalFilePath();
  bool dataBeforeRename = false;
  bool folderAfterRename = false;
  for (const SyncedEntry &e : synced) {
    if (e.path == folder) {
      folderAfterRename = folderAfterRename || e.watched == "the new state";
    } else if (QFileInfo(e.path).absolutePath() == folder) {
      dataBeforeRename = dataBeforeRename || (e.bytes == "the new state" && e.watched == "old");
    }
  }
  EXPECT_TRUE(dataBeforeRename) << "the new bytes were not synced before the rename";
  EXPECT_TRUE(folderAfterRename) << "the folder was not synced after the rename";
  EXPECT_EQ(fileBytesOrMissing(path), "the new state");
}

TEST(AtomicFileWriter, WithoutCommitTheOldFileStays) {
  QTemporaryDir dir;
  const QString path = dir.filePath("state.zdk");
  ASSERT_TRUE(SaveFile(path, "old"));
  {
    AtomicFileWriter out(path);
    ASSERT_TRUE(out.open());
    ASSERT_TRUE(out.write("half of the new"));
  }
  EXPECT_EQ(fileBytesOrMissing(path), "old");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"state.zdk"});
}

TEST(AtomicFileWriter, StreamsThroughTheDeviceAndSetsPermissions) {
  QTemporaryDir dir;
  const QString path = dir.filePath("key");
  AtomicFileWriter out(path);
  ASSERT_TRUE(out.open());
  ASSERT_TRUE(out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  out.device().write("ab");
  out.device().write("cd");
  ASSERT_TRUE(out.commit());
  EXPECT_EQ(fileBytesOrMissing(path), "abcd");
  EXPECT_EQ(QFile::permissions(path) & 0x0077, 0);
}

TEST(AtomicFileWriter, MissingFolderIsReported) {
  QTemporaryDir dir;
  QString error;
  EXPECT_FALSE(SaveFile(dir.filePath("no/such/folder/file"), "x", &error));
  EXPECT_TRUE(error.contains("no/such/folder/file")) << error.toStdString();
}

} // namespace
