// A collection folder's move on the disk: it is one rename, and whatever
// stands in the way (a target that holds a file, a target inside the
// folder, a folder that is not there) leaves every file where it was.
#include "postprocess/FolderMove.h"

#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Writes the file, making the folders on its way first.
void writeFileInNewFolders(const QString &path, const QByteArray &bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  writeFileOrFail(path, bytes);
}

// One row of the move test. With both flags false the target does not exist beforehand;
// targetEmpty makes it an empty folder, targetHoldsAFile puts a foreign file in it. The last field
// is the expected outcome.
struct MoveCase {
  const char *name;
  const char *target; // under the temporary folder
  bool targetHoldsAFile;
  bool targetEmpty;
  bool moves;
};

class FolderMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(FolderMove, MovesWholeOrLeavesEverything) {
  const MoveCase &c = GetParam();
  QTemporaryDir dir;
  // The slash at the end lets file names be appended directly; both folders are handed over in
  // this form.
  const QString from = dir.filePath("Old Name") + "/";
  writeFileInNewFolders(from + "a.part1.rar", "data one");
  writeFileInNewFolders(from + "sub/a.nfo", "nfo");
  const QString to = dir.filePath(QString::fromLatin1(c.target)) + "/";
  if (c.targetHoldsAFile) {
    writeFileInNewFolders(to + "other.txt", "someone else's");
  }
  if (c.targetEmpty) {
    ASSERT_TRUE(QDir().mkpath(to));
  }
  // An empty answer means the folder moved; otherwise the text says why it did not.
  const QString why = MoveFolderOnDisk(from, to);
  EXPECT_EQ(why.isEmpty(), c.moves) << qPrintable(why);
  // Both files must be on the same side, at the target after a move and at the source after a
  // refusal, so a half-done move fails here.
  const QString holder = c.moves ? to : from;
  EXPECT_EQ(fileBytesOrMissing(holder + "a.part1.rar"), "data one");
  EXPECT_EQ(fileBytesOrMissing(holder + "sub/a.nfo"), "nfo");
  EXPECT_EQ(QFileInfo::exists(from), !c.moves);
  if (c.targetHoldsAFile) {
    EXPECT_EQ(fileBytesOrMissing(to + "other.txt"), "someone else's");
    EXPECT_FALSE(QFileInfo::exists(to + "a.part1.rar"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Disk, FolderMove,
    ::testing::Values(MoveCase{"ToAFreeName", "New Name", false, false, true},
                      MoveCase{"IntoANewParent", "Films/New Name", false, false, true},
                      MoveCase{"OntoAnEmptyFolder", "New Name", false, true, true},
                      MoveCase{"NotOntoAFilledFolder", "New Name", true, false, false},
                      MoveCase{"NotIntoItself", "Old Name/New Name", false, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Only whole path parts count: /d/Older begins with the letters of /d/Old yet stays as it is,
// while /d/Old without its slash is still the folder and comes out without one too. An empty path
// stays empty.
TEST(FolderMovePaths, FollowTheFolderAndOnlyIt) {
  const QString from = "/d/Old/";
  const QString to = "/d/New/";
  EXPECT_EQ(RebasedPath("/d/Old/a.rar", from, to), "/d/New/a.rar");
  EXPECT_EQ(RebasedPath("/d/Old/", from, to), "/d/New/");
  EXPECT_EQ(RebasedPath("/d/Old", from, to), "/d/New");
  EXPECT_EQ(RebasedPath("/d/Old/x/y/", from, to), "/d/New/x/y/");
  EXPECT_EQ(RebasedPath("/d/Older/a.rar", from, to), "/d/Older/a.rar");
  EXPECT_EQ(RebasedPath("/e/Old/a.rar", from, to), "/e/Old/a.rar");
  EXPECT_EQ(RebasedPath(QString(), from, to), QString());
}

TEST(FolderMoveMissing, AFolderThatIsNotThereIsSaidSo) {
  QTemporaryDir dir;
  EXPECT_FALSE(MoveFolderOnDisk(dir.filePath("gone") + "/", dir.filePath("new") + "/").isEmpty());
  // A refused move must not leave an empty target folder behind.
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("new")));
}

} // namespace
