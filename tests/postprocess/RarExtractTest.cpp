/*
 * Checks the path from a downloaded RAR set to its unpacked files: recognising first volumes,
 * splitting the user's command, extracting, and probing for passwords. The extraction tests write
 * real archives into a temporary folder, describe them in a job, run RarExtractor on it, and then
 * compare the returned result with the files on disk and with what the recording hooks collected.
 * Name and command rules are checked from tables without extracting. Job, settings and hooks are
 * fixture members, so a test that runs the extractor more than once has to reset whatever an
 * earlier run left in them or on disk.
 */
#include "postprocess/RarExtract.h"

#include "PostProcessTestSupport.h"
#include "postprocess/RarPasswordProbe.h"
#include "postprocess/RarVolumes.h"
#include "postprocess/UserCommand.h"
#include "support/RarFixtures.h"
#include "support/TestWaits.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using Format = RarFixtureOptions::Format;
using Naming = RarFixtureOptions::Naming;

// The 12000 bytes of the movie set the volume counts that tests assert: cut at 4000 the set needs
// four volumes, because headers and the second entry take room too, and cut at 5000 it needs
// three. The entry under info/ shows that subfolders are recreated.
QList<RarFixtureEntry> movieEntries() {
  return {{"movie.mkv", RarFixturePattern(12000, 'a')}, {"info/readme.txt", "hello\n"}};
}

// Keeps the order of the paths, so results can be compared with ordered lists and the first volume
// stays first in a job's file list.
QStringList names(const QStringList &paths) {
  QStringList out;
  for (const QString &p : paths) {
    out << QFileInfo(p).fileName();
  }
  return out;
}

// Lists the top level only, so an extracted info/ folder does not show up. Sorting makes the
// result comparable with a fixed list.
QStringList filesIn(const QString &folder) {
  QStringList out = QDir(folder).entryList(QDir::Files);
  out.sort();
  return out;
}

// Waits for a file that a detached program writes.
QByteArray waitForFile(const QString &path) {
  const QDeadlineTimer deadline(testWaitMs(10000));
  while (!deadline.hasExpired()) {
    // The shell creates the redirected file before anything is written to it, so existence is not
    // enough; a missing file has size 0 as well.
    if (QFileInfo(path).size() > 0) {
      // The first bytes may arrive before the last ones, so this gives the script time to finish
      // writing before the file is read.
      QThread::msleep(50);
      return fileBytesOrMissing(path);
    }
    QThread::msleep(20);
  }
  // Running out of time returns empty bytes, so the caller's comparison fails instead of the test
  // hanging.
  return {};
}

TEST(RarVolumes, FirstVolumesAndBaseNames) {
  struct Case {
    const char *name;
    bool first;
    const char *base;
  };
  // A first volume loses its whole volume suffix (movie.part01.rar gives movie). Other names lose
  // at most .rar: movie.part02.rar gives movie.part02, while movie.r00 and movie.002 stay whole.
  // The number is compared by value, whatever its zero padding, so part0001 is first and part0010
  // is not.
  const Case cases[] = {
      {"movie.part01.rar", true, "movie"},
      {"movie.part02.rar", false, "movie.part02"},
      {"Movie.Part1.RAR", true, "Movie"},
      {"movie.part001.rar", true, "movie"},
      {"movie.part0001.rar", true, "movie"},
      {"movie.part0002.rar", false, "movie.part0002"},
      {"movie.part0010.rar", false, "movie.part0010"},
      {"movie.rar", true, "movie"},
      {"movie.r00", false, "movie.r00"},
      {"movie.001", true, "movie"},
      {"movie.002", false, "movie.002"},
      {"movie.party.rar", false, "movie.party"},
      {"movie.part1.r00", false, "movie.part1.r00"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(IsFirstVolume("/dl/" + QString(c.name)), c.first) << c.name;
    EXPECT_EQ(ArchiveBaseName("/dl/" + QString(c.name)), QString(c.base)) << c.name;
  }
}

TEST(RarVolumes, FirstVolumesOfASet) {
  QTemporaryDir dir;
  // A .001 name can belong to a RAR set or to a plainly split file, so the content has to decide.
  // These two files are the only ones on disk here; the other cases are settled by their names
  // alone.
  ASSERT_TRUE(writeFileBytes(dir.filePath("a.001"), "Rar!\x1a\x07\x00rest"));
  ASSERT_TRUE(writeFileBytes(dir.filePath("b.001"), "plain joined piece"));
  struct Case {
    QStringList files;
    QStringList first;
  };
  // The rest of the list matters too: movie.part2.rar beside movie.part2.r00 is an old-style set
  // whose title happens to end in .part2, so its .rar is the first volume although the name alone
  // would say otherwise.
  const Case cases[] = {
      {{"movie.part01.rar", "movie.part02.rar"}, {"movie.part01.rar"}},
      {{"movie.part0001.rar", "movie.part0002.rar", "movie.part0003.rar"}, {"movie.part0001.rar"}},
      {{"movie.rar", "movie.r00", "movie.r01"}, {"movie.rar"}},
      {{"movie.part1.rar", "movie.part1.r00"}, {"movie.part1.rar"}},
      {{"movie.part2.rar", "movie.part2.r00"}, {"movie.part2.rar"}},
      {{"a.001", "a.002"}, {"a.001"}},
      {{"b.001", "b.002"}, {}},
      {{"x.rar", "y.part1.rar", "y.part2.rar", "z.nfo"}, {"x.rar", "y.part1.rar"}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(names(FindFirstVolumes(dir.path(), c.files)), c.first)
        << c.files.join(' ').toStdString();
  }
}

TEST(UserCommand, SplitsAndSubstitutesIntoSeparateArguments) {
  struct Case {
    const char *command;
    const char *program;
    QStringList arguments;
  };
  // Substitution must not create new arguments: the collection name has spaces and a semicolon but
  // stays one argument, also when joined with text as in "$col (x)". Folders lose doubled and
  // trailing slashes, so //ex//tra/ becomes /ex/tra. In $dd$u the $d is replaced and the second d
  // is literal, giving /dld/ex/tra. An unclosed quote runs to the end of the text, and the program
  // part is not substituted.
  const Case cases[] = {
      {"\"/opt/my tools/post\" $d $col", "/opt/my tools/post", {"/dl", "My Movie; rm -rf ~"}},
      {"/bin/post", "/bin/post", {}},
      {"\"/bin/unclosed $d", "/bin/unclosed $d", {}},
      {"  post   --dir=$u  \"$col (x)\" ", "post", {"--dir=/ex/tra", "My Movie; rm -rf ~ (x)"}},
      {"post $dd$u", "post", {"/dld/ex/tra"}},
  };
  for (const Case &c : cases) {
    const UserCommand cmd =
        UserCommand::substituted(c.command, "/dl/", "My Movie; rm -rf ~", "//ex//tra/");
    EXPECT_EQ(cmd.program, QString(c.program)) << c.command;
    EXPECT_EQ(cmd.arguments, c.arguments) << c.command;
  }
}

// Prepares a job with its download folder under m_dir and its output in "out". Only the download
// folder is created here. Tests change m_job and m_settings before calling run().
class RarExtractFixture : public ::testing::Test {
protected:
  void SetUp() override {
    m_settings.MovePatterns = {"*.nfo"};
    m_settings.DeletePatterns = {"*.sfv"};
    m_job.Folder = m_dir.filePath("dl/Movie");
    m_job.DownloadDir = m_dir.filePath("dl");
    m_job.UnrarDir = m_dir.filePath("out");
    m_job.CollectionName = "Movie";
    QDir().mkpath(m_job.Folder);
  }
  // Appends the bare volume names to m_job.Files and returns the full paths. A second call in one
  // test adds to the list, so the caller must clear it first.
  QStringList makeSet(const RarFixtureOptions &o,
                      const QList<RarFixtureEntry> &entries = movieEntries(),
                      const QString &base = "movie") {
    const QStringList paths = RarWriter::write(m_job.Folder + '/' + base, entries, o);
    m_job.Files += names(paths);
    return paths;
  }
  // Each run gets a fresh extractor with the current settings, but m_hooks keeps the lines, errors
  // and states of earlier runs.
  RarExtractor::Result run() {
    RarExtractor extractor(m_hooks, m_settings);
    return extractor.ExtractSet(m_job);
  }
  QString out(const QString &name) const { return m_dir.filePath("out/" + name); }

  QTemporaryDir m_dir;
  RecordingHooks m_hooks;
  RarExtractSettings m_settings;
  RarExtractJob m_job;
};

struct SchemeCase {
  const char *label;
  Naming naming;
  int volumes;
};

class RarExtractSchemes : public RarExtractFixture,
                          public ::testing::WithParamInterface<SchemeCase> {};

TEST_P(RarExtractSchemes, ExtractsDeletesCleansUpAndRunsTheCommand) {
  const QStringList volumes = makeSet(RarSetOptions(Format::Rar4, GetParam().naming, 4000));
  ASSERT_EQ(volumes.size(), GetParam().volumes);
  // Files of the collection and a stranger's files in the same folder.
  for (const char *name : {"movie.nfo", "movie.sfv"}) {
    ASSERT_TRUE(writeFileBytes(m_job.Folder + '/' + name, "x"));
    // Only these two are listed in the job. The other.* files match the same patterns but are not
    // listed, so they must be neither moved nor deleted.
    m_job.OtherFiles << name;
  }
  for (const char *name : {"other.nfo", "other.sfv"}) {
    ASSERT_TRUE(writeFileBytes(m_job.Folder + '/' + name, "x"));
  }
  const QString recorder = m_dir.filePath("recorder");
  // Writes one argument per line, so the expected text shows where each argument begins and ends.
  ASSERT_TRUE(
      writeScript(recorder, "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n"));
  m_job.ExecuteCommand = recorder + " $d \"$col\" $u";
  // The space and the shell syntax must reach the command as plain text within one argument.
  m_job.CollectionName = "Movie $(touch pwned)";

  ASSERT_EQ(run(), RarExtractor::Result::Extracted) << m_hooks.lines.join('\n').toStdString();
  EXPECT_EQ(fileBytesOrMissing(out("movie.mkv")), RarFixturePattern(12000, 'a'));
  EXPECT_EQ(fileBytesOrMissing(out("info/readme.txt")), "hello\n");
  // The volumes were deleted after success, movie.nfo was moved to the output by MovePatterns, and
  // movie.sfv was removed by DeletePatterns.
  EXPECT_EQ(filesIn(m_job.Folder), QStringList({"other.nfo", "other.sfv"}));
  EXPECT_EQ(filesIn(m_dir.filePath("out")), QStringList({"movie.mkv", "movie.nfo"}));
  // A successful run reports 2 and then 3; the failing cases further down expect 2 and then 4.
  EXPECT_EQ(m_hooks.unrarStates, (QList<int>{2, 3}));
  EXPECT_TRUE(m_hooks.lastFinished);
  EXPECT_TRUE(m_hooks.logged('"' + volumes.first() + "\" unrar finished"));
  EXPECT_EQ(m_hooks.progress.last(), qMakePair(1, 100));
  EXPECT_EQ(waitForFile(recorder + ".args"),
            (m_job.Folder + "\nMovie $(touch pwned)\n" + m_dir.filePath("out") + "\n").toUtf8());
  EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("pwned")));
}

// The label becomes part of the test's name, so it may hold only letters, digits and underscores
// and must be unique.
INSTANTIATE_TEST_SUITE_P(Volumes, RarExtractSchemes,
                         ::testing::Values(SchemeCase{"old_style", Naming::OldStyle, 4},
                                           SchemeCase{"part_n", Naming::PartN, 4},
                                           SchemeCase{"numbered", Naming::Numbered, 4}),
                         [](const auto &info) { return std::string(info.param.label); });

TEST_F(RarExtractFixture, ExistingFilePolicy) {
  struct Case {
    bool rename;
    bool overwrite;
    RarExtractor::Result result;
    QByteArray existingAfter;
    const char *renamed;
  };
  // Renaming wins when both settings are on: the old file stays and the new one becomes
  // movie.1.mkv. With both off, the existing file makes the whole set fail.
  const Case cases[] = {
      {true, true, RarExtractor::Result::Extracted, "old", "movie.1.mkv"},
      {false, true, RarExtractor::Result::Extracted, RarFixturePattern(12000, 'a'), nullptr},
      {false, false, RarExtractor::Result::Failed, "old", nullptr},
  };
  const QStringList volumes = makeSet(RarSetOptions(Format::Rar4, Naming::OldStyle, 5000));
  for (const Case &c : cases) {
    // Starts each case with nothing but the old movie.mkv, since files unpacked by the case before
    // would count as existing too.
    QDir(m_dir.filePath("out")).removeRecursively();
    QDir().mkpath(m_dir.filePath("out"));
    ASSERT_TRUE(writeFileBytes(out("movie.mkv"), "old"));
    m_settings.RenameExistingFiles = c.rename;
    m_settings.OverwriteExistingFiles = c.overwrite;
    // The same volumes serve all three cases, so a successful run must not delete them.
    m_settings.DeleteUnraredFiles = false;
    EXPECT_EQ(run(), c.result) << c.rename << c.overwrite;
    EXPECT_EQ(fileBytesOrMissing(out("movie.mkv")), c.existingAfter);
    if (c.renamed) {
      EXPECT_EQ(fileBytesOrMissing(out(c.renamed)), RarFixturePattern(12000, 'a'));
    }
    for (const QString &v : volumes) {
      EXPECT_TRUE(QFileInfo::exists(v)); // kept: deletion is off, or the set failed
    }
  }
  EXPECT_TRUE(
      m_hooks.errors.contains('"' + out("movie.mkv") + "\" already exists - unraring aborted"));
}

TEST_F(RarExtractFixture, DeleteArchivesChoiceOfTheCollection) {
  struct Case {
    int deleteArchives; // 0 as the setting says, 1 delete, 2 keep
    bool deleteUnraredFiles;
    bool deleted;
  };
  // The choices 1 and 2 are each paired with the opposite setting, so those cases pass only if the
  // job's choice overrides it.
  const Case cases[] = {{0, true, true}, {0, false, false}, {1, false, true}, {2, true, false}};
  for (const Case &c : cases) {
    // An earlier case may have deleted its volumes, so the set is built anew; the file list is
    // cleared because makeSet appends to it.
    QDir(m_job.Folder).removeRecursively();
    QDir(m_dir.filePath("out")).removeRecursively();
    QDir().mkpath(m_job.Folder);
    m_job.Files.clear();
    const QStringList volumes = makeSet(RarSetOptions(Format::Rar4, Naming::PartN, 5000));
    m_job.DeleteArchives = c.deleteArchives;
    m_settings.DeleteUnraredFiles = c.deleteUnraredFiles;
    ASSERT_EQ(run(), RarExtractor::Result::Extracted) << c.deleteArchives;
    EXPECT_EQ(fileBytesOrMissing(out("movie.mkv")), RarFixturePattern(12000, 'a'));
    for (const QString &v : volumes) {
      EXPECT_EQ(QFileInfo::exists(v), !c.deleted) << c.deleteArchives << c.deleteUnraredFiles;
    }
  }
}

TEST_F(RarExtractFixture, FailuresAreNeverSuccess) {
  enum Damage { Crc, MissingVolume, WrongPassword, NoPassword };
  struct Case {
    const char *label;
    Damage damage;
    const char *logged;
  };
  const Case cases[] = {
      {"crc", Crc, nullptr},
      {"missing_volume", MissingVolume, "Error, file is missing: %1"}, // the volume's path
      {"wrong_password", WrongPassword, nullptr},
      {"no_password", NoPassword, "Missing password!"},
  };
  for (const Case &c : cases) {
    QTemporaryDir dir;
    RecordingHooks hooks;
    RarExtractJob job;
    job.Folder = dir.filePath("dl");
    job.UnrarDir = dir.filePath("out");
    // Deletion is requested outright, so volumes that are still there afterwards show that a
    // failed set keeps its archives.
    job.DeleteArchives = 1;
    const QString recorder = dir.filePath("recorder");
    ASSERT_TRUE(writeScript(recorder, "touch \"$0.ran\"\n"));
    job.ExecuteCommand = recorder;
    QDir().mkpath(job.Folder);
    RarFixtureOptions o = RarSetOptions(Format::Rar4, Naming::PartN, 5000);
    if (c.damage == WrongPassword || c.damage == NoPassword) {
      o.format = Format::Rar5;
      o.password = "right one";
      job.Password = c.damage == WrongPassword ? "wrong" : "";
    }
    const QStringList volumes = RarWriter::write(job.Folder + "/movie", movieEntries(), o);
    ASSERT_EQ(volumes.size(), 3);
    job.Files = names(volumes);
    if (c.damage == Crc) {
      QByteArray bytes = fileBytesOrMissing(volumes[0]);
      // Finds the start of the movie's data in the first volume and goes 100 bytes further, so the
      // flipped bit lands in the data and leaves the headers intact. This relies on the fixture
      // storing the entry uncompressed.
      const qsizetype at = bytes.indexOf(RarFixturePattern(12000, 'a').left(40)) + 100;
      bytes[at] = char(bytes[at] ^ 1);
      ASSERT_TRUE(writeFileBytes(volumes[0], bytes));
    }
    if (c.damage == MissingVolume) {
      // The middle one of three volumes goes, while job.Files still names it, so extraction starts
      // and then finds the gap.
      ASSERT_TRUE(QFile::remove(volumes[1]));
    }
    RarExtractor extractor(hooks, {});
    EXPECT_EQ(extractor.ExtractSet(job), RarExtractor::Result::Failed) << c.label;
    EXPECT_EQ(hooks.unrarStates, (QList<int>{2, 4})) << c.label;
    EXPECT_TRUE(hooks.errors.contains('"' + volumes[0] + "\" unrar failed")) << c.label;
    if (c.logged) {
      QString logged = QString::fromLatin1(c.logged);
      // Only the missing-volume message contains %1; the password message passes through
      // unchanged.
      logged.replace(QStringLiteral("%1"), volumes[1]);
      EXPECT_TRUE(hooks.errors.contains(logged)) << c.label << hooks.errors.join('|').toStdString();
    }
    // Part of the movie may have been unpacked before the failure, but it must not remain under
    // its final name.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out/movie.mkv"))) << c.label;
    EXPECT_TRUE(QFileInfo::exists(volumes[0])) << c.label;
    // A command started by mistake would run detached, so it gets a moment to leave its mark
    // before its absence is checked.
    QThread::msleep(100);
    EXPECT_FALSE(QFileInfo::exists(recorder + ".ran")) << c.label;
  }
}

// Later volumes whose first volume is not there fail the set with that
// reason: nothing can come out of them, which is not "nothing to unrar".
TEST_F(RarExtractFixture, LaterVolumesWithoutTheirFirstFailTheSet) {
  const QStringList volumes = makeSet(RarSetOptions(Format::Rar4, Naming::PartN, 5000));
  ASSERT_GE(volumes.size(), 2);
  ASSERT_TRUE(QFile::remove(volumes[0])); // never posted: not one of the set's files
  // Works because makeSet lists the volumes in order. With the name gone from the job as well, the
  // gap can be noticed only from the names of the later volumes.
  m_job.Files.removeFirst();
  EXPECT_EQ(run(), RarExtractor::Result::Failed);
  const QString errors = m_hooks.errors.join('|');
  EXPECT_TRUE(errors.contains("its first volume is missing")) << errors.toStdString();
  EXPECT_FALSE(m_hooks.lines.join('|').contains("Nothing to unrar"));
  EXPECT_TRUE(QFileInfo::exists(volumes[1])); // kept for a later first volume
}

// The set's own password opens it; another one fails the set, and nothing
// else is tried.
TEST_F(RarExtractFixture, ThePasswordIsTheSetsOwn) {
  RarFixtureOptions o = RarSetOptions(Format::Rar5, Naming::PartN, 5000);
  o.password = "s3cret";
  const QStringList volumes = makeSet(o);
  m_settings.DeleteUnraredFiles = false;
  m_job.Password = "first guess";
  EXPECT_EQ(run(), RarExtractor::Result::Failed);
  EXPECT_TRUE(m_hooks.lines.join('\n').contains("Missing password!"))
      << m_hooks.lines.join('\n').toStdString();
  EXPECT_EQ(fileBytesOrMissing(out("movie.mkv")), QByteArray("<missing>"));

  // Clears the output so that the files checked below can only come from the second run.
  QDir(m_dir.filePath("out")).removeRecursively();
  m_hooks.lines.clear();
  m_job.Password = "s3cret";
  ASSERT_EQ(run(), RarExtractor::Result::Extracted) << m_hooks.lines.join('\n').toStdString();
  EXPECT_EQ(fileBytesOrMissing(out("movie.mkv")), RarFixturePattern(12000, 'a'));
  EXPECT_EQ(fileBytesOrMissing(out("info/readme.txt")), "hello\n");
  EXPECT_FALSE(QFileInfo::exists(out("movie.1.mkv")));
  // The password must not appear in the log. The lines were cleared above, so this covers the run
  // that used the right one.
  for (const QString &line : m_hooks.lines) {
    EXPECT_FALSE(line.contains("s3cret")) << line.toStdString();
  }
}

TEST_F(RarExtractFixture, HostileEntryNamesAreSkippedAndFailTheSet) {
  RarFixtureOptions o;
  const QStringList volumes = makeSet(o,
                                      {{"../../escape.txt", "a"},
                                       {"/abs/evil.txt", "b"},
                                       {"..\\win.txt", "c"},
                                       {"fine/inside.txt", "d"}},
                                      "evil");
  // Output goes to out/evil, named after the archive. From there ../../escape.txt would land
  // directly in m_dir, which the search below covers.
  m_settings.CreateDirArchiveName = true;
  // One skipped entry is enough to fail the set, even though the harmless entry is still unpacked.
  ASSERT_EQ(run(), RarExtractor::Result::Failed) << m_hooks.lines.join('\n').toStdString();
  // The others still come out, into the archive's own folder.
  EXPECT_EQ(fileBytesOrMissing(out("evil/fine/inside.txt")), "d");
  for (const QString &name : RarFixtureFilesUnder(m_dir.path())) {
    EXPECT_FALSE(name.endsWith("escape.txt") || name.endsWith("evil.txt") ||
                 name.endsWith("win.txt"))
        << name.toStdString();
  }
  EXPECT_TRUE(m_hooks.logged("../../escape.txt: a path that leaves the folder: skipped"))
      << m_hooks.lines.join('\n').toStdString();
  EXPECT_TRUE(QFileInfo::exists(volumes.first())); // the archive stays
}

TEST_F(RarExtractFixture, NothingToUnrarMovesJoinedFilesAndRunsTheCommand) {
  ASSERT_TRUE(writeFileBytes(m_job.Folder + "/film.mkv", "joined"));
  // Both names are listed but only film.mkv is on disk, so there is no RAR volume to start from.
  m_job.Files = {"film.mkv", "film.mkv.001"};
  m_job.JoinedFiles = {"film.mkv"};
  const QString recorder = m_dir.filePath("recorder");
  ASSERT_TRUE(writeScript(recorder, "printf '%s' \"$1\" > \"$0.args\"\n"));
  m_job.ExecuteCommand = recorder + " $u";
  // The result differs from Extracted, yet the reported states are those of a success and the
  // command still runs.
  EXPECT_EQ(run(), RarExtractor::Result::NothingToUnrar);
  EXPECT_EQ(fileBytesOrMissing(out("film.mkv")), "joined");
  EXPECT_EQ(m_hooks.unrarStates, (QList<int>{2, 3}));
  EXPECT_EQ(m_hooks.progress.first(), qMakePair(6, 0));
  EXPECT_EQ(waitForFile(recorder + ".args"), m_dir.filePath("out").toUtf8());
}

TEST(RarPasswordProbe, FindsProtectedArchives) {
  // Ten small texts that mention a password must not count as a hint, whereas a single one beside
  // a movie does.
  QList<RarFixtureEntry> tenSmall;
  for (int i = 0; i < 10; ++i) {
    tenSmall.append({QString("note%1.txt").arg(i), "the password is x"});
  }
  struct Case {
    const char *label;
    QList<RarFixtureEntry> entries;
    bool flagHeaders;
    bool expected;
  };
  QList<RarFixtureEntry> flagged = movieEntries();
  flagged[0].flagEncrypted = true;
  // Each positive case carries one sign only: an entry's encryption flag, encrypted headers, an
  // entry name, or the text of a small file. Passwort.TXT is filled with x, so its name alone must
  // be enough. Upper and lower case make no difference, as "PassWord" shows.
  const Case cases[] = {
      {"plain", movieEntries(), false, false},
      {"encrypted_entry", flagged, false, true},
      {"encrypted_headers", movieEntries(), true, true},
      {"entry_name",
       {{"movie.mkv", RarFixturePattern(900, 'b')}, {"Passwort.TXT", QByteArray(900, 'x')}},
       false,
       true},
      {"small_text",
       {{"movie.mkv", RarFixturePattern(900, 'b')}, {"readme.txt", "Your PassWord: 1"}},
       false,
       true},
      {"ten_small", tenSmall, false, false},
  };
  for (const Case &c : cases) {
    QTemporaryDir dir;
    RarFixtureOptions o;
    o.flagHeadersEncrypted = c.flagHeaders;
    const QString path = RarWriter::write(dir.filePath("set"), c.entries, o).first();
    QDir().mkpath(dir.filePath("tmp"));
    EXPECT_EQ(IsPasswordProtected(path, dir.filePath("tmp")), c.expected) << c.label;
    // Whatever the probe unpacks in order to read it has to be removed again, whichever answer it
    // gives.
    EXPECT_TRUE(QDir(dir.filePath("tmp")).isEmpty()) << c.label;
  }
}

} // namespace
