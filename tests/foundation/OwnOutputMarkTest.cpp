// The decoder's record of a file it renamed into place, kept in the file's
// part folder: the same file is its own output, a file put under the name
// since (the same bytes) is not, and the record goes with the part folder.
#include "foundation/OwnOutputMark.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool writeText(const QString &path, const QByteArray &text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

TEST(OwnOutputMark, TheRenamedFileIsItsOwnAFileSinceUnderItsNameIsNot) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString parts = dir.filePath("temp/0123");
  const QString work = dir.filePath("zendrik.temp");
  const QString decoded = dir.filePath("file.bin");
  ASSERT_TRUE(writeText(work, "the decoded bytes"));
  EXPECT_FALSE(IsOwnOutput(parts, work)); // no record yet
  ASSERT_TRUE(RecordOwnOutput(parts, work));
  ASSERT_TRUE(QFile::rename(work, decoded));
  EXPECT_TRUE(IsOwnOutput(parts, decoded));
  EXPECT_FALSE(IsOwnOutput(dir.filePath("temp/4567"), decoded)); // another file's folder
  // The user's copy of the same bytes under the name.
  ASSERT_TRUE(QFile::remove(decoded));
  ASSERT_TRUE(writeText(decoded, "the decoded bytes"));
  EXPECT_FALSE(IsOwnOutput(parts, decoded));
  // The record is a part file to every clean-up of the folder.
  EXPECT_TRUE(QFileInfo(OwnOutputMarkPath(parts)).fileName().startsWith("part."));
  EXPECT_FALSE(RecordOwnOutput(QString(), decoded));
}

} // namespace
