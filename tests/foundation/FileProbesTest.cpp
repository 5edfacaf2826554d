/*
 * Checks file and drive probes against real files in a temporary directory, which is removed with
 * its contents when each test ends. The write helper puts down exact bytes and returns the path
 * that the probe under test then reads. A path with nothing behind it gives false or 0 rather than
 * an error, so a size of 0 can also mean that there is no file.
 */
#include "foundation/FileProbes.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString write(const QTemporaryDir &dir, const QString &name, const QByteArray &content) {
  const QString path = dir.filePath(name);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(content);
  return path;
}

} // namespace

TEST(FileProbes, ExistenceAndSizes) {
  QTemporaryDir dir;
  const QString file = write(dir, "a.bin", QByteArray(1234, 'x'));
  EXPECT_TRUE(FileExistsEx(file));
  EXPECT_FALSE(FileExistsEx(dir.path()));
  EXPECT_FALSE(FileExistsEx(dir.filePath("none")));
  EXPECT_EQ(FindFileSize(file), 1234);
  EXPECT_EQ(FindFileSize(dir.filePath("none")), 0);
}

TEST(FileProbes, Signatures) {
  QTemporaryDir dir;
  EXPECT_TRUE(IsZipFile(write(dir, "z", QByteArray("PK\x03\x04rest", 8))));
  EXPECT_FALSE(IsZipFile(write(dir, "short", "PK")));
  EXPECT_FALSE(IsZipFile(dir.filePath("none")));
  EXPECT_TRUE(IsRarFile(write(dir, "r", "Rar!\x1a\x07")));
  EXPECT_FALSE(IsRarFile(write(dir, "n", "rar!")));
}

TEST(FileProbes, PosInFileFindsAcrossBlockBorders) {
  QTemporaryDir dir;
  QByteArray content(200000, 'a');
  content[1000] = '\0';
  // The word fills offsets 65534 to 65541 and so straddles 65536, where a search in 64 KiB blocks
  // would cut it. Positions count from 1, hence 65535 below; 0 means not found.
  content.replace(65534, 8, "PassWord");
  const QString file = write(dir, "f", content);
  EXPECT_EQ(PosInFile(file, "PassWord", true), 65535);
  EXPECT_EQ(PosInFile(file, "password", true), 0);
  EXPECT_EQ(PosInFile(file, "password", false), 65535);
  EXPECT_EQ(PosInFile(file, "", false), 0);
  EXPECT_EQ(PosInFile("", "x", false), 0);
  EXPECT_EQ(PosInFile(dir.filePath("none"), "x", false), 0);
  EXPECT_EQ(PosInFile(write(dir, "g", "xpasswort"), "PASSWORT", false), 2);
}

TEST(FileProbes, IsFileInUseSeesAnExclusiveLock) {
  QTemporaryDir dir;
  const QString file = write(dir, "locked", "data");
  EXPECT_FALSE(IsFileInUse(file));
  EXPECT_FALSE(IsFileInUse(dir.filePath("none")));
  // flock belongs to the open file description, so a probe that opens the file anew meets this
  // lock even within the same process, and closing fd releases it.
  const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_TRUE(IsFileInUse(file));
  ::close(fd);
  EXPECT_FALSE(IsFileInUse(file));
}

TEST(FileProbes, DriveFreeSpaceUnits) {
  QTemporaryDir dir;
  const qint64 bytes = DriveFreeSpace(dir.path(), 0);
  const qint64 reported = QStorageInfo(dir.path()).bytesAvailable();
  EXPECT_GT(bytes, 0);
  // Other programs may write between the two readings, so they need agree only to within 64 MiB.
  EXPECT_NEAR(double(bytes), double(reported), 64.0 * 1024 * 1024);
  EXPECT_NEAR(double(DriveFreeSpace(dir.path(), 1)), double(bytes / 1000), 64.0 * 1024);
  EXPECT_EQ(DriveFreeSpace(dir.filePath("no/such/folder"), 0), 0);
}
