/*
 * Checks how names and paths from outside are turned into usable ones, and how files are renamed
 * and replaced on disk. The name and path rules are tables of pure text conversions; the functions
 * that look at the disk work in a temporary folder of their own. Two small helpers create files
 * with known content and read them back, so a test can tell which file ended up under which name.
 */
#include "foundation/FileNames.h"

#include "foundation/FileOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Creates the file or replaces its content, and reports a short write as a failure. The file is
// closed when the helper returns, so the code under test sees all of it.
bool touch(const QString &path, const QByteArray &content = "x") {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// A missing file and an empty one look alike here, which is why the tests give their files some
// content.
QByteArray contentOf(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Forbidden characters are removed, not replaced, and that happens before the ends are trimmed:
// "trailing |" loses the bar and then the blank before it. Device names get an underscore in any
// case and with any extension, judged by the part before the dot, so "con.txt" is changed but
// "console.txt" is not. A name of dots alone ends up empty, which callers must expect.
TEST(SafeFileName, FollowsTheWindowsNameRules) {
  const struct {
    QString input, expected;
  } cases[] = {
      {" con.txt. ", "_con.txt"},
      {"a:b?.nfo", "ab.nfo"},
      {"co", "co"},
      {"con", "_con"},
      {"NUL", "_NUL"},
      {"Lpt9.log", "_Lpt9.log"},
      {"com0.txt", "com0.txt"},
      {"console.txt", "console.txt"},
      {"aux .txt", "_aux .txt"},
      {"a\"*<>|\\/b", "ab"},
      {QString("tab\there\x01"), "tabhere"},
      {"name. . .", "name"},
      {"trailing |", "trailing"},
      {"..", ""},
      {".", ""},
      {"../../etc/passwd", "....etcpasswd"},
      {"/abs/name", "absname"},
      // DEL and the C1 controls are control characters; y with diaeresis
      // (U+00FF) is a letter like any other.
      {QString::fromUtf8("Stra\u00dfe \u00ff.mkv"), QString::fromUtf8("Stra\u00dfe \u00ff.mkv")},
      {QString("del\x7f.rar"), "del.rar"},
      {QString::fromUtf8("c1\u0085\u009b[2J\u0080.nfo"), "c1[2J.nfo"},
      {".hidden", ".hidden"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(SafeFileName(c.input), c.expected) << c.input.toStdString();
  }
}

// The limit counts UTF-8 bytes, not characters, and the cut is taken from the stem so that the
// last extension survives.
TEST(SafeFileName, CutsToTheLengthLimitKeepingTheExtension) {
  const QString longName = QString(300, 'a') + ".part01.rar";
  const QString safe = SafeFileName(longName);
  EXPECT_EQ(safe.toUtf8().size(), MaxFileNameBytes);
  EXPECT_TRUE(safe.endsWith(".rar"));

  // Multi-byte characters are never cut in half.
  const QString umlauts = QString(200, QChar(0x00E4)) + ".nfo";
  // The 200 letters take two bytes each. Of 255 bytes the extension needs 4, and the 251 left hold
  // 125 whole letters, so the result has 254 bytes; hence a limit is checked here and not an exact
  // size.
  const QString cut = SafeFileName(umlauts);
  EXPECT_LE(cut.toUtf8().size(), MaxFileNameBytes);
  EXPECT_TRUE(cut.endsWith(".nfo"));
  EXPECT_EQ(QString::fromUtf8(cut.toUtf8()), cut);

  const QString noExt(400, 'b');
  EXPECT_EQ(SafeFileName(noExt), QString(255, 'b'));
}

// Both kinds of slash separate folders, and each piece then follows the rules for names. Pieces
// such as ".." are dropped, not resolved: "../a/./b/.." gives "a/b", not "a". A leading drive is
// dropped as well, while the colon in "a:b" is just removed.
TEST(SafeFilePath, NeverLeavesTheFolder) {
  const struct {
    QString input, expected;
  } cases[] = {
      {"sub\\name?.nfo", "sub/name.nfo"},
      {"sub/inner/x", "sub/inner/x"},
      {"..\\..\\..\\x", "x"},
      {"../a/./b/..", "a/b"},
      {"C:\\Windows\\x", "Windows/x"},
      {"/etc/passwd", "etc/passwd"},
      {"\\\\server\\share\\f", "server/share/f"},
      {"a:b\\con", "ab/_con"},
      {"...", ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(SafeFilePath(c.input), c.expected) << c.input.toStdString();
  }
  QTemporaryDir dir;
  for (const char *evil : {"../x", "..\\..\\x", "/tmp/x", "a/../../x"}) {
    // The cleaned path is joined to a real folder and tested as a whole, since the tables above
    // compare text only.
    EXPECT_TRUE(
        IsPathInsideFolder(dir.path(), dir.path() + "/" + SafeFilePath(QString::fromUtf8(evil))));
  }
}

// Runs of slashes shrink to one, except that two backslashes stay at the start of a network path.
// Blanks at the ends go, and a placeholder such as $GROUP is kept.
TEST(FileNames, NormalizePath) {
  const struct {
    QString input, expected;
  } cases[] = {
      {"\\\\\\\\server\\\\share\\\\dir", "\\\\server\\share\\dir"},
      {"D:\\dl\\\\sub", "D:\\dl\\sub"},
      {" /home//user///dl ", "/home/user/dl"},
      {"/dl/$GROUP//name", "/dl/$GROUP/name"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(NormalizePath(c.input), c.expected) << c.input.toStdString();
  }
}

// Only the slashes change: the queue's paths keep their blanks.
TEST(FileNames, CollapseSlashes) {
  const struct {
    QString input, expected;
  } cases[] = {
      {"/dl//a///b////", "/dl/a/b/"},
      {"//x", "/x"},
      {" /dl/ name //", " /dl/ name /"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"", ""},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(CollapseSlashes(c.input), c.expected) << c.input.toStdString();
  }
}

// Slashes at the end do not count as an empty last folder. A text without a slash clears both
// results, so nothing from the call before is left in them.
TEST(FileNames, SplitLastFolderAndParent) {
  QString parent, last;
  SplitLastFolder("/a/b/c//", parent, last);
  EXPECT_EQ(parent, "/a/b");
  EXPECT_EQ(last, "c");
  SplitLastFolder("nofolder", parent, last);
  EXPECT_TRUE(parent.isEmpty());
  EXPECT_TRUE(last.isEmpty());
  EXPECT_EQ(ParentFolder("/a/b/c"), "/a/b");
  EXPECT_EQ(ParentFolder("/a/b/c/"), "/a/b");
}

// The arguments are tried in order and empty ones are skipped: the temporary folder wins over "/"
// because it comes first.
TEST(FileNames, FirstExistingFolder) {
  QTemporaryDir dir;
  EXPECT_EQ(FirstExistingFolder("", dir.path() + "/missing", dir.path(), "/", ""), dir.path());
  EXPECT_TRUE(FirstExistingFolder("", "/no/such", "", "", "").isEmpty());
}

// The result is a bare name without its folder, and the number goes before the extension. Nothing
// is created by the call, so the test has to create each file itself to make the count go on.
TEST(FileNames, GetUniqueFileNameCountsUpIgnoringCase) {
  QTemporaryDir dir;
  const QString path = dir.filePath("file.rar");
  EXPECT_EQ(GetUniqueFileName(path), "file.rar");
  ASSERT_TRUE(touch(dir.filePath("FILE.rar")));
  EXPECT_EQ(GetUniqueFileName(path), "file.1.rar");
  ASSERT_TRUE(touch(dir.filePath("file.1.rar")));
  EXPECT_EQ(GetUniqueFileName(path), "file.2.rar");
  ASSERT_TRUE(touch(dir.filePath("noext")));
  EXPECT_EQ(GetUniqueFileName(dir.filePath("noext")), "noext.1");
}

// The file moves to the first free number, so earlier copies keep theirs: queue.1.zdk is taken and
// the new copy becomes queue.2.zdk.
TEST(FileNames, RenameIfExistsMovesTheFileAside) {
  QTemporaryDir dir;
  const QString path = dir.filePath("queue.zdk");
  ASSERT_TRUE(touch(path, "old"));
  ASSERT_TRUE(touch(dir.filePath("queue.1.zdk"), "older"));
  EXPECT_TRUE(RenameIfExists(path));
  EXPECT_FALSE(QFile::exists(path));
  EXPECT_EQ(contentOf(dir.filePath("queue.2.zdk")), "old");
  EXPECT_EQ(contentOf(dir.filePath("queue.1.zdk")), "older");
  EXPECT_TRUE(RenameIfExists(path)); // nothing there: nothing to do
}

TEST(FileOps, RenameNoReplaceNeverOverwrites) {
  QTemporaryDir dir;
  ASSERT_TRUE(touch(dir.filePath("a"), "A"));
  ASSERT_TRUE(touch(dir.filePath("b"), "B"));
  QString error;
  // A refused rename must leave both files as they were and say why; the error argument may be
  // left out, as below.
  EXPECT_FALSE(renameNoReplace(dir.filePath("a"), dir.filePath("b"), &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(contentOf(dir.filePath("b")), "B");
  EXPECT_EQ(contentOf(dir.filePath("a")), "A");
  EXPECT_TRUE(renameNoReplace(dir.filePath("a"), dir.filePath("c")));
  EXPECT_EQ(contentOf(dir.filePath("c")), "A");
  EXPECT_FALSE(QFile::exists(dir.filePath("a")));
}

TEST(FileOps, FindFileNameCaseInsensitively) {
  QTemporaryDir dir;
  ASSERT_TRUE(touch(dir.filePath("Movie.PAR2")));
  EXPECT_EQ(findFileNameCaseInsensitive(dir.path(), "movie.par2"), "Movie.PAR2");
  EXPECT_EQ(findFileNameCaseInsensitive(dir.path(), "MOVIE.par2"), "Movie.PAR2");
  EXPECT_TRUE(findFileNameCaseInsensitive(dir.path(), "other").isEmpty());
  // Now two names differ only in case, and the exact spelling has to win. This needs a file system
  // that tells them apart.
  ASSERT_TRUE(touch(dir.filePath("movie.par2")));
  EXPECT_EQ(findFileNameCaseInsensitive(dir.path(), "movie.par2"), "movie.par2");
}

TEST(FileOps, ReplaceFileContentsGoesThroughTheTemporaryFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("state.zdk");
  // A temporary file left by an interrupted write must neither block the next one nor leak into
  // its content.
  ASSERT_TRUE(touch(path + ".tmp", "stale partial"));
  ASSERT_TRUE(touch(path, "old"));
  ASSERT_TRUE(replaceFileContents(path, path + ".tmp", "new"));
  EXPECT_EQ(contentOf(path), "new");
  EXPECT_FALSE(QFile::exists(path + ".tmp"));

  QString error;
  // The missing folder is not created; the call fails and fills the error.
  EXPECT_FALSE(
      replaceFileContents(dir.filePath("missing/x"), dir.filePath("missing/x.tmp"), "y", &error));
  EXPECT_FALSE(error.isEmpty());
}

// A scratch file is replaced whole through its temporary name and never left
// half written under its own name; a failed write leaves the old file alone.
TEST(FileOps, ScratchFileReplacedWhole) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath("part.3");
  ASSERT_TRUE(replaceScratchFile(path, "first body"));
  EXPECT_EQ(contentOf(path), "first body");
  ASSERT_TRUE(touch(path + ".tmp", "stale partial"));
  ASSERT_TRUE(replaceScratchFile(path, "second"));
  EXPECT_EQ(contentOf(path), "second");
  // The listing proves that no temporary file stays behind after either write.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"part.3"});

  QString error;
  EXPECT_FALSE(replaceScratchFile(dir.filePath("missing/part.1"), "y", &error));
  EXPECT_FALSE(error.isEmpty());
  // Without write permission on the folder no temporary file can be created in it, so the write
  // fails before the old content is touched.
  ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
  if (!QFileInfo(dir.path()).isWritable()) { // root writes anyway
    EXPECT_FALSE(replaceScratchFile(path, "third", &error));
    EXPECT_EQ(contentOf(path), "second");
  }
  // The permission is given back so that the temporary folder can be removed at the end.
  QFile::setPermissions(dir.path(),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
