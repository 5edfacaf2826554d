// The record of the entries an extraction moved into place: a file it moved
// is its own until its archive came out whole; a file put under the same
// name since, the same bytes or not, is not.
#include "postprocess/ExtractionPlacements.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool writeText(const QString &path, const QByteArray &text) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

class ExtractionPlacementsTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }

  QString path(const QString &name) const { return dir.filePath(name); }

  // Moves a staged entry into place as the extraction does, recorded first.
  void place(ExtractionPlacements &placed, const QString &name, const QByteArray &text) {
    const QString staged = path(".staging-" + name);
    ASSERT_TRUE(writeText(staged, text));
    placed.Record(staged, path(name));
    ASSERT_TRUE(QFile::rename(staged, path(name)));
  }

  QTemporaryDir dir;
};

TEST_F(ExtractionPlacementsTest, AMovedEntryIsItsOwnUntilItsArchiveCameOutWhole) {
  ExtractionPlacements placed(path("placed.zdk"), path("a.part1.rar"));
  place(placed, "one.txt", "one");
  ASSERT_TRUE(writeText(path("user.txt"), "the user's"));
  EXPECT_TRUE(placed.Holds(path("one.txt")));
  EXPECT_FALSE(placed.Holds(path("user.txt")));
  EXPECT_FALSE(placed.Holds(path("missing.txt")));
  // The next start reads the same record.
  EXPECT_TRUE(ExtractionPlacements(path("placed.zdk"), path("a.part1.rar")).Holds(path("one.txt")));
  placed.Forget();
  EXPECT_FALSE(placed.Holds(path("one.txt")));
  EXPECT_FALSE(QFile::exists(path("placed.zdk")));
}

TEST_F(ExtractionPlacementsTest, AFileSinceUnderTheSameNameIsNotItsOwn) {
  ExtractionPlacements placed(path("placed.zdk"), path("a.part1.rar"));
  place(placed, "one.txt", "one");
  // The user deletes it and puts a copy of the same bytes in its place.
  ASSERT_TRUE(QFile::remove(path("one.txt")));
  ASSERT_TRUE(writeText(path("one.txt"), "one"));
  EXPECT_FALSE(placed.Holds(path("one.txt")));
}

TEST_F(ExtractionPlacementsTest, ForgettingOneArchiveKeepsTheOthersEntriesWhoseFilesAreThere) {
  ExtractionPlacements first(path("placed.zdk"), path("a.part1.rar"));
  ExtractionPlacements second(path("placed.zdk"), path("b.part1.rar"));
  place(first, "a.txt", "a");
  place(second, "b.txt", "b");
  place(second, "gone.txt", "gone");
  ASSERT_TRUE(QFile::remove(path("gone.txt")));
  first.Forget();
  EXPECT_FALSE(first.Holds(path("a.txt")));
  EXPECT_TRUE(second.Holds(path("b.txt")));
  QFile record(path("placed.zdk"));
  ASSERT_TRUE(record.open(QIODevice::ReadOnly));
  const QByteArray text = record.readAll();
  EXPECT_EQ(text.count('\n'), 1); // b.txt; gone.txt left with its file
  second.Forget();
  EXPECT_FALSE(QFile::exists(path("placed.zdk")));
}

// The play thread of the collection may look only after the archive came
// out whole: the program's files are still known then, a user's are not.
TEST_F(ExtractionPlacementsTest, AnArchiveThatCameOutWholeStillKnowsItsFilesAsPlaced) {
  ExtractionPlacements placed(path("placed.zdk"), path("a.part1.rar"));
  place(placed, "movie.mkv", "video");
  place(placed, "changed.nfo", "nfo");
  ASSERT_TRUE(writeText(path("user.mkv"), "video"));
  EXPECT_TRUE(placed.Placed(path("movie.mkv"))); // held, the extraction still running
  placed.Forget();
  EXPECT_FALSE(placed.Holds(path("movie.mkv"))); // never replaced by a later extraction
  const ExtractionPlacements reader(path("placed.zdk"), QString());
  EXPECT_TRUE(reader.Placed(path("movie.mkv")));
  EXPECT_TRUE(reader.Placed(path("changed.nfo")));
  EXPECT_FALSE(reader.Placed(path("user.mkv")));
  EXPECT_FALSE(reader.Placed(path("missing.mkv")));
  EXPECT_FALSE(ExtractionPlacements(QString(), QString()).Placed(path("movie.mkv")));
  ASSERT_TRUE(QFile::remove(path("changed.nfo")));
  ASSERT_TRUE(writeText(path("changed.nfo"), "nfo"));
  EXPECT_FALSE(reader.Placed(path("changed.nfo")));
}

TEST_F(ExtractionPlacementsTest, TheWholeRecordKeepsOnlyTheNewestEntriesWhoseFilesAreThere) {
  const int count = ExtractionPlacements::WholeKept + 5;
  for (int i = 0; i < count; ++i) {
    ExtractionPlacements placed(path("placed.zdk"), path(QStringLiteral("s%1.rar").arg(i)));
    place(placed, QStringLiteral("f%1.txt").arg(i), QByteArray::number(i));
    placed.Forget();
  }
  const ExtractionPlacements reader(path("placed.zdk"), QString());
  EXPECT_FALSE(reader.Placed(path("f0.txt")));
  EXPECT_FALSE(reader.Placed(path("f4.txt")));
  EXPECT_TRUE(reader.Placed(path("f5.txt")));
  EXPECT_TRUE(reader.Placed(path(QStringLiteral("f%1.txt").arg(count - 1))));
  QFile whole(path("placed-whole.zdk"));
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  EXPECT_EQ(whole.readAll().count('\n'), ExtractionPlacements::WholeKept);
  EXPECT_FALSE(QFile::exists(path("placed.zdk")));
}

TEST_F(ExtractionPlacementsTest, WithoutARecordFileNothingIsHeld) {
  ExtractionPlacements placed(QString(), path("a.part1.rar"));
  place(placed, "one.txt", "one");
  EXPECT_FALSE(placed.Holds(path("one.txt")));
  placed.Forget();
  EXPECT_TRUE(QDir(dir.path()).entryList({"*.zdk"}, QDir::Files).isEmpty());
}

} // namespace
