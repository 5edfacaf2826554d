// The favourites file: pairs of lines read as they stand, a damaged file
// moved aside (never lost), tags that stay in step when one is removed.
#include "explorer/ExplorerFavorites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// One row of the load table: the bytes put on disk and what load must make of them. The expected
// lines are a flat list of names and paths in turn, so two pairs give four strings; a damaged row
// expects an empty list.
struct LoadCase {
  const char *name;
  QByteArray content; // empty with missing: no file at all
  bool missing;
  QStringList lines;
  bool damaged;
};

// Gives an empty array both for an empty file and for one that cannot be opened, so only a
// comparison with bytes that are not empty also proves that the file is there.
QByteArray read(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An ASSERT leaves only this helper: after a failed open the test is marked as failed but its
// caller goes on. The data is flushed when f goes out of scope, so a load right after the call
// sees all of it.
void write(const QString &path, const QByteArray &data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

class FavoritesLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(FavoritesLoad, ReadsPairsOrKeepsTheDamagedFile) {
  const LoadCase &c = GetParam();
  QTemporaryDir dir;
  const QString path = dir.filePath(ExplorerFavorites::fileName());
  if (!c.missing) {
    write(path, c.content);
  }
  ExplorerFavorites favorites;
  const ExplorerFavorites::LoadResult result = favorites.load(path);
  EXPECT_EQ(result.Damaged, c.damaged) << qPrintable(result.Reason);
  EXPECT_EQ(favorites.lines(), c.lines);
  // The order matters here: the name must be free and the moved copy must hold the same bytes
  // before the save below puts a new file under the old name.
  if (c.damaged) {
    EXPECT_FALSE(result.Reason.isEmpty());
    // The reads below need this path, so an empty one ends the test here.
    ASSERT_FALSE(result.KeptAs.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(read(result.KeptAs), c.content);
    // A save writes a new file and leaves the damaged one alone.
    favorites.add(QStringLiteral("new"), QStringLiteral("/new"));
    ASSERT_TRUE(favorites.save(path));
    // Just the new pair: nothing of the damaged file may get into the saved one.
    EXPECT_EQ(read(path), QByteArray("new\n/new\n"));
    EXPECT_EQ(read(result.KeptAs), c.content);
  } else {
    EXPECT_TRUE(result.KeptAs.isEmpty());
  }
}

// With three lines the third is a name without a path, so one pair is left. The byte E9 before a
// plain j is not valid UTF-8, so that row must be read as eight-bit text and give the same name as
// the UTF-8 row. The length 12 keeps the zero byte in the data; without it the array would end
// after /home, which loads as a whole pair. The large row is a single byte over the bound.
const LoadCase LoadCases[] = {
    {"Missing", {}, true, {}, false},
    {"Empty", "", false, {}, false},
    {"TwoPairs",
     "dl\n/home/u/dl\nnzb\n/home/u/nzb\n",
     false,
     {"dl", "/home/u/dl", "nzb", "/home/u/nzb"},
     false},
    {"WithoutTheLastLineEnd", "dl\n/home/u/dl", false, {"dl", "/home/u/dl"}, false},
    {"WindowsLineEnds", "dl\r\n/home/u/dl\r\n", false, {"dl", "/home/u/dl"}, false},
    {"OddLineCountIgnoresTheLastName", "dl\n/home/u/dl\nnzb\n", false, {"dl", "/home/u/dl"}, false},
    {"OneLineOnly", "dl\n", false, {}, false},
    {"Utf8Names",
     "D\xc3\xa9j\xc3\xa0\n/home/u/D\xc3\xa9j\xc3\xa0\n",
     false,
     {QString::fromUtf8("D\xc3\xa9j\xc3\xa0"), QString::fromUtf8("/home/u/D\xc3\xa9j\xc3\xa0")},
     false},
    {"OlderEightBitNames",
     "D\xe9j\xe0\n/home/u/x\n",
     false,
     {QString::fromUtf8("D\xc3\xa9j\xc3\xa0"), "/home/u/x"},
     false},
    {"BinaryDataIsDamaged", QByteArray("dl\n/home\0/u\n", 12), false, {}, true},
    {"TooLargeIsDamaged", QByteArray(ExplorerFavorites::MaxFileSize + 1, 'x'), false, {}, true},
};

// The row's name becomes part of the test's name, for which gtest takes no blanks or punctuation
// and no duplicates; a new row must keep to that.
INSTANTIATE_TEST_SUITE_P(Cases, FavoritesLoad, ::testing::ValuesIn(LoadCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Favorites, AFolderInTheFilesPlaceIsMovedAside) {
  QTemporaryDir dir;
  const QString path = dir.filePath(ExplorerFavorites::fileName());
  // The inner folder is a marker: finding it under the new name shows that the folder was moved
  // with its contents. The save then needs the old name to be free.
  ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
  ExplorerFavorites favorites;
  const auto result = favorites.load(path);
  EXPECT_TRUE(result.Damaged);
  EXPECT_TRUE(QFileInfo(result.KeptAs + QStringLiteral("/inside")).isDir());
  EXPECT_TRUE(favorites.save(path));
}

TEST(Favorites, EarlierDamagedCopiesAreNotOverwritten) {
  QTemporaryDir dir;
  const QString path = dir.filePath(ExplorerFavorites::fileName());
  write(path + QStringLiteral(".damaged"), "first");
  // The 7 counts the zero byte after the six letters, and that byte is what makes the file
  // damaged. A lone line of text would load as an empty list.
  write(path, QByteArray("second\0", 7));
  ExplorerFavorites favorites;
  const auto result = favorites.load(path);
  ASSERT_TRUE(result.Damaged);
  // The plain suffix is taken by the first copy, so the second one is numbered from 2.
  EXPECT_EQ(result.KeptAs, path + QStringLiteral(".damaged-2"));
  EXPECT_EQ(read(path + QStringLiteral(".damaged")), QByteArray("first"));
  EXPECT_EQ(read(result.KeptAs), QByteArray("second\0", 7));
}

TEST(Favorites, ADamagedFileThatCannotBeMovedIsNeverWrittenOver) {
  if (geteuid() == 0) {
    GTEST_SKIP() << "root may move files in a read-only folder";
  }
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("misc"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + QStringLiteral("/favorites.zdk");
  write(path, QByteArray("x\0", 2));
  // Moving a file needs write permission on its folder, not on the file itself. With read and
  // execute only, load can still read the bytes but cannot rename the file.
  ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
  ExplorerFavorites favorites;
  const auto result = favorites.load(path);
  EXPECT_TRUE(result.Damaged);
  EXPECT_TRUE(result.KeptAs.isEmpty());
  // Write permission comes back before the save, so the refusal below cannot be put down to the
  // folder. The temporary folder also needs it to be cleared away.
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  favorites.add(QStringLiteral("a"), QStringLiteral("/a"));
  QString error;
  EXPECT_FALSE(favorites.save(path, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(read(path), QByteArray("x\0", 2));
}

TEST(Favorites, TagsAreTheIndexOfTheNameLine) {
  ExplorerFavorites favorites;
  EXPECT_EQ(favorites.add(QStringLiteral("a"), QStringLiteral("/a")), 0);
  EXPECT_EQ(favorites.add(QStringLiteral("b"), QStringLiteral("/b")), 2);
  EXPECT_EQ(favorites.add(QStringLiteral("a"), QStringLiteral("/a")), 4); // twice is allowed
  EXPECT_EQ(favorites.count(), 3);
  // Three pairs make six lines, with tags 0, 2 and 4. Refused are an odd index, the index just
  // past the end, and an even negative one that a test for odd numbers alone would let through.
  EXPECT_FALSE(favorites.remove(1)); // a path line is no tag
  EXPECT_FALSE(favorites.remove(6));
  EXPECT_FALSE(favorites.remove(-2));
  EXPECT_TRUE(favorites.remove(2));
  EXPECT_EQ(favorites.lines(), (QStringList{"a", "/a", "a", "/a"}));
  // Removing tag 2 took out two lines, so the pair that had tag 4 now has tag 2, and 4 is past the
  // end. A tag held from before a removal must be taken anew.
  EXPECT_EQ(favorites.pathAt(2), QStringLiteral("/a"));
  EXPECT_EQ(favorites.nameAt(4), QString());
}

TEST(Favorites, LineBreaksInANameCannotSplitAPair) {
  QTemporaryDir dir;
  const QString path = dir.filePath(ExplorerFavorites::fileName());
  ExplorerFavorites favorites;
  favorites.add(QStringLiteral("two\nlines"), QStringLiteral("/odd\r\nname"));
  ASSERT_TRUE(favorites.save(path));
  ExplorerFavorites again;
  EXPECT_FALSE(again.load(path).Damaged);
  // Each break character turns into one blank, so the two characters of a Windows line end leave
  // two blanks.
  EXPECT_EQ(again.lines(), (QStringList{"two lines", "/odd  name"}));
}

TEST(Favorites, SaveIntoAMissingFolderFailsWithAReason) {
  QTemporaryDir dir;
  ExplorerFavorites favorites;
  favorites.add(QStringLiteral("a"), QStringLiteral("/a"));
  QString error;
  EXPECT_FALSE(favorites.save(dir.filePath(QStringLiteral("none/favorites.zdk")), &error));
  EXPECT_FALSE(error.isEmpty());
}

} // namespace
