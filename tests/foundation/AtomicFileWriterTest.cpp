#include "foundation/AtomicFileWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(AtomicFileWriter, ReplacesTheFileAndLeavesNoTemporaryFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("state.zdk");
  ASSERT_TRUE(SaveFile(path, "old"));
  QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  ASSERT_TRUE(SaveFile(path, "new"));
  EXPECT_EQ(readAll(path), "new");
  EXPECT_EQ(QFile::permissions(path) & 0x0077, 0) << "the old file's mode is kept";
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"state.zdk"});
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
  EXPECT_EQ(readAll(path), "old");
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
  EXPECT_EQ(readAll(path), "abcd");
  EXPECT_EQ(QFile::permissions(path) & 0x0077, 0);
}

TEST(AtomicFileWriter, MissingFolderIsReported) {
  QTemporaryDir dir;
  QString error;
  EXPECT_FALSE(SaveFile(dir.filePath("no/such/folder/file"), "x", &error));
  EXPECT_TRUE(error.contains("no/such/folder/file")) << error.toStdString();
}

} // namespace
