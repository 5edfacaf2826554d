/*
 * Tests of RarArchive from listing to extracted files, on archives that RarWriter makes in a
 * temporary folder. Most tests write a set, perhaps damage it, open it with openAndList, then run
 * extractAll, which gathers the events of the extraction into an Outcome. Event handlers a test
 * needs must be set before the step that fires them. The checks cover the bytes on disk as well as
 * the result codes, since a failed entry must leave no file behind.
 */
#include "engine/archive/RarArchive.h"

#include "support/RarFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Format = RarFixtureOptions::Format;
using Naming = RarFixtureOptions::Naming;

// The order matters: tests address entries by index, 1 being the folder and 2 the movie. The data
// adds up to 6 + 9000 + 12 = 9018 bytes, so volumes of 2500 bytes make a set of four and the movie
// runs through all of them.
QList<RarFixtureEntry> sampleEntries() {
  return {{"readme.txt", "hello\n"},
          {"sub", {}, true},
          {"sub/movie.mkv", RarFixturePattern(9000, 'a')},
          {"show.nzb", "<nzb></nzb>\n"}};
}

// What one extraction reported through its events. An entry lands in either written or failures,
// by its result code.
struct Outcome {
  bool ok = false;
  QStringList written; // output paths of entries processed with result 0
  QList<int> failures; // non-zero results in order
  QStringList requiredVolumes;
  QStringList changedVolumes;
};

Outcome extractAll(RarArchive &rar, const QString &dest, bool withFolders = true,
                   const QStringList &masks = {}) {
  Outcome out;
  // Set anew on each call, because the closure refers to this call's own Outcome.
  rar.events.onFileProcessed = [&](const QString &, const QString &path, RarArchive::Operation,
                                   int result) {
    if (result == 0) {
      out.written << path;
    } else {
      out.failures << result;
    }
  };
  rar.events.onVolumeChanged = [&](const QString &v) { out.changedVolumes << v; };
  // A handler the test has already set is kept, so that it can supply the volume itself. The
  // default notes the bare file name and returns false, which leaves the volume missing.
  if (!rar.events.onNextVolumeRequired) {
    rar.events.onNextVolumeRequired = [&](const QString &name, QString &) {
      out.requiredVolumes << QFileInfo(name).fileName();
      return false;
    };
  }
  out.ok = rar.extract(dest, withFolders, {}, masks);
  return out;
}

// One way of writing the sample set, with the number of volumes it must come to.
struct SetCase {
  const char *label;
  Format format;
  Naming naming;
  qint64 volumeSize;
  int volumes;
};

class RarSets : public ::testing::TestWithParam<SetCase> {};

TEST_P(RarSets, ListsAndExtractsEveryEntryWithItsFolders) {
  const SetCase c = GetParam();
  QTemporaryDir dir;
  const QStringList paths = RarWriter::write(dir.filePath("set"), sampleEntries(),
                                             RarSetOptions(c.format, c.naming, c.volumeSize));
  // Checked first, as the later counts rest on the set having been cut as planned.
  ASSERT_EQ(paths.size(), c.volumes);

  RarArchive rar;
  QStringList listed;
  // Must be set before openAndList, which fires it for each entry in archive order.
  rar.events.onListFile = [&](const RarArchive::FileItem &item) { listed << item.name; };
  ASSERT_TRUE(rar.openAndList(paths.first())) << rar.lastError().toStdString();
  EXPECT_EQ(listed, QStringList({"readme.txt", "sub", "sub/movie.mkv", "show.nzb"}));
  EXPECT_EQ(rar.volumes().size(), c.volumes);
  EXPECT_FALSE(rar.Encryption());
  EXPECT_EQ(rar.files()[2].unpackedSize, 9000);
  EXPECT_TRUE(rar.files()[1].directory);

  const Outcome out = extractAll(rar, dir.filePath("out"));
  ASSERT_TRUE(out.ok) << rar.lastError().toStdString();
  EXPECT_TRUE(out.failures.isEmpty());
  // Three of the four entries: the folder "sub" does not count as a written file.
  EXPECT_EQ(out.written.size(), 3);
  EXPECT_EQ(RarFixtureRead(dir.filePath("out/readme.txt")), "hello\n");
  EXPECT_EQ(RarFixtureRead(dir.filePath("out/sub/movie.mkv")), RarFixturePattern(9000, 'a'));
  EXPECT_EQ(RarFixtureRead(dir.filePath("out/show.nzb")), "<nzb></nzb>\n");
  // Opening the first volume is no change, so four volumes give three events and a single one
  // gives none.
  EXPECT_EQ(out.changedVolumes.size(), c.volumes - 1);
}

// A volume size of 0 leaves the archive in one file. The label becomes the end of the test's name,
// so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Schemes, RarSets,
    ::testing::Values(SetCase{"rar4_single", Format::Rar4, Naming::OldStyle, 0, 1},
                      SetCase{"rar4_r00", Format::Rar4, Naming::OldStyle, 2500, 4},
                      SetCase{"rar4_partN", Format::Rar4, Naming::PartN, 2500, 4},
                      SetCase{"rar4_001", Format::Rar4, Naming::Numbered, 2500, 4},
                      SetCase{"rar5_single", Format::Rar5, Naming::OldStyle, 0, 1},
                      SetCase{"rar5_partN", Format::Rar5, Naming::PartN, 2500, 4},
                      SetCase{"rar5_001", Format::Rar5, Naming::Numbered, 2500, 4}),
    [](const auto &info) { return std::string(info.param.label); });

// Here one finished archive is cut blindly, so the pieces after the first have no RAR headers of
// their own, unlike real volumes.
TEST(RarArchive, PlainSplitOfOneArchiveIntoNumberedPieces) {
  QTemporaryDir dir;
  const QStringList paths = RarWriter::write(dir.filePath("whole"), sampleEntries());
  const QByteArray whole = RarFixtureRead(paths.first());
  // The data alone is 9018 bytes, so i = 3 still starts inside the file at 9000 and gives
  // split.004. The last piece is shorter, as mid() stops at the end.
  for (int i = 0; i * 3000 < whole.size(); ++i) {
    QFile piece(dir.filePath(QString("split.%1").arg(i + 1, 3, 10, QChar('0'))));
    ASSERT_TRUE(piece.open(QIODevice::WriteOnly));
    piece.write(whole.mid(i * 3000, 3000));
  }
  RarArchive rar;
  ASSERT_TRUE(rar.openAndList(dir.filePath("split.001")));
  EXPECT_EQ(rar.files().size(), 4);
  const Outcome out = extractAll(rar, dir.filePath("out"));
  ASSERT_TRUE(out.ok) << rar.lastError().toStdString();
  EXPECT_EQ(RarFixtureRead(dir.filePath("out/sub/movie.mkv")), RarFixturePattern(9000, 'a'));
}

TEST(RarArchive, CorruptStoredEntryFailsItsCrcAndLeavesNoFile) {
  for (Format format : {Format::Rar4, Format::Rar5}) {
    QTemporaryDir dir;
    RarFixtureOptions o;
    o.format = format;
    const QString path = RarWriter::write(dir.filePath("bad"), sampleEntries(), o).first();
    QByteArray bytes = RarFixtureRead(path);
    // Stored data stands in the archive as it is, so its first 64 bytes find it. An offset of 4000
    // then lies well inside the 9000 bytes, clear of the headers.
    const int at = bytes.indexOf(RarFixturePattern(9000, 'a').left(64)) + 4000;
    bytes[at] = char(bytes[at] ^ 0x55);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();

    RarArchive rar;
    // Makes the extraction go on after the bad entry, which the check of show.nzb below relies on.
    rar.ForceTestToEnd = true;
    ASSERT_TRUE(rar.openAndList(path));
    const Outcome out = extractAll(rar, dir.filePath("out"));
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.failures, QList<int>{RarArchive::ErrBadData});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out/sub/movie.mkv")));
    EXPECT_EQ(RarFixtureRead(dir.filePath("out/show.nzb")), "<nzb></nzb>\n"); // the rest goes on
    // Hidden files are listed too, so a leftover temporary file with a leading dot would show.
    EXPECT_EQ(QDir(dir.filePath("out/sub")).entryList(QDir::Files | QDir::Hidden).size(), 0);
  }
}

TEST(RarArchive, MissingVolumeIsReportedAndNothingTruncatedIsWritten) {
  for (Format format : {Format::Rar4, Format::Rar5}) {
    QTemporaryDir dir;
    const QStringList paths = RarWriter::write(dir.filePath("set"), sampleEntries(),
                                               RarSetOptions(format, Naming::PartN, 2500));
    ASSERT_EQ(paths.size(), 4);
    // The movie fills bytes 6 to 9006 of the data and the third volume holds 5000 to 7500, so the
    // gap falls in the middle of the movie.
    QFile::remove(paths[2]);

    RarArchive rar;
    // A gap does not fail the listing; it shows in missingVolume() and in the entry's complete
    // flag.
    ASSERT_TRUE(rar.openAndList(paths.first()));
    EXPECT_EQ(rar.missingVolume(), paths[2]);
    EXPECT_FALSE(rar.files()[2].complete);
    const Outcome out = extractAll(rar, dir.filePath("out"));
    EXPECT_FALSE(out.ok);
    // The default handler of extractAll was asked for the volume and declined, hence ErrOpen for
    // the movie. The readme before it lies whole in the first volume and still comes out.
    EXPECT_EQ(out.requiredVolumes, QStringList{QFileInfo(paths[2]).fileName()});
    EXPECT_EQ(out.failures, QList<int>{RarArchive::ErrOpen});
    EXPECT_EQ(RarFixtureRead(dir.filePath("out/readme.txt")), "hello\n");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("out/sub/movie.mkv")));
  }
}

TEST(RarArchive, NextVolumeEventCanNameTheVolumeElsewhere) {
  QTemporaryDir dir;
  RarFixtureOptions o;
  o.volumeDataSize = 2500;
  const QStringList paths = RarWriter::write(dir.filePath("set"), sampleEntries(), o);
  // Moved before the listing, so the scan cannot find the second volume and the extraction has to
  // ask for it.
  ASSERT_TRUE(QFile::rename(paths[1], dir.filePath("moved.bin")));
  RarArchive rar;
  ASSERT_TRUE(rar.openAndList(paths.first()));
  QString asked;
  // The first argument is the full path where the volume was expected; the handler answers through
  // the second and returns true to have it used.
  rar.events.onNextVolumeRequired = [&](const QString &name, QString &newName) {
    asked = name;
    newName = dir.filePath("moved.bin");
    return true;
  };
  const Outcome out = extractAll(rar, dir.filePath("out"));
  ASSERT_TRUE(out.ok) << rar.lastError().toStdString();
  EXPECT_EQ(asked, paths[1]);
  EXPECT_EQ(RarFixtureRead(dir.filePath("out/sub/movie.mkv")), RarFixturePattern(9000, 'a'));
}

TEST(RarArchive, EncryptionFlagsAreReadFromTheHeaders) {
  QTemporaryDir dir;
  for (Format format : {Format::Rar4, Format::Rar5}) {
    RarFixtureOptions o;
    o.format = format;
    QList<RarFixtureEntry> entries = sampleEntries();
    // Only the movie is marked, so the flag for the archive must turn true while the readme's
    // stays false.
    entries[2].flagEncrypted = true;
    const QString path =
        RarWriter::write(dir.filePath(format == Format::Rar4 ? "e4" : "e5"), entries, o).first();
    RarArchive rar;
    ASSERT_TRUE(rar.openAndList(path));
    EXPECT_TRUE(rar.Encryption());
    EXPECT_FALSE(rar.HeaderEncrypted());
    EXPECT_TRUE(rar.files()[2].encrypted);
    EXPECT_FALSE(rar.files()[0].encrypted);
  }
  RarFixtureOptions h;
  h.flagHeadersEncrypted = true;
  const QString path = RarWriter::write(dir.filePath("h4"), sampleEntries(), h).first();
  RarArchive rar;
  int errorCode = 0;
  // Set before openAndList, since with encrypted headers the listing itself fails and reports the
  // error.
  rar.events.onError = [&](int code, RarArchive::Operation) { errorCode = code; };
  EXPECT_FALSE(rar.openAndList(path)); // no password given
  EXPECT_TRUE(rar.HeaderEncrypted());
  EXPECT_EQ(errorCode, RarArchive::ErrMissingPassword);
}

// Gives each test a freshly written, password-protected set of several volumes. The headers stay
// readable, so listing works without the password and only the extraction needs it.
class RarPassword : public ::testing::Test {
protected:
  void SetUp() override {
    RarFixtureOptions o = RarSetOptions(Format::Rar5, Naming::Numbered, 4000);
    o.password = "s3cret pass";
    m_paths = RarWriter::write(m_dir.filePath("locked"), sampleEntries(), o);
    ASSERT_GT(m_paths.size(), 1);
  }
  QTemporaryDir m_dir;
  QStringList m_paths;
};

TEST_F(RarPassword, RightPasswordExtractsThroughUnar) {
  RarArchive rar;
  ASSERT_TRUE(rar.openAndList(m_paths.first()));
  EXPECT_TRUE(rar.Encryption());
  QStringList askedFor;
  // Set after the listing, which shows that the password is first needed when data is extracted.
  rar.events.onPasswordRequired = [&](const QString &entry, QString &password) {
    askedFor << entry;
    password = "s3cret pass";
    return true;
  };
  const Outcome out = extractAll(rar, m_dir.filePath("out"));
  ASSERT_TRUE(out.ok) << rar.lastError().toStdString();
  EXPECT_EQ(askedFor.size(), 1); // asked once, kept for the rest
  EXPECT_EQ(RarFixtureRead(m_dir.filePath("out/sub/movie.mkv")), RarFixturePattern(9000, 'a'));
  EXPECT_EQ(RarFixtureRead(m_dir.filePath("out/readme.txt")), "hello\n");
}

TEST_F(RarPassword, WrongOrMissingPasswordFailsClearly) {
  {
    RarArchive rar;
    ASSERT_TRUE(rar.openAndList(m_paths.first()));
    // A password given up front is tried without asking, so a wrong one ends in ErrBadPassword. In
    // the second block the handler declines, which gives ErrMissingPassword instead.
    rar.setPassword("wrong");
    const Outcome out = extractAll(rar, m_dir.filePath("out"));
    EXPECT_FALSE(out.ok);
    // One failure rather than one per file: the extraction stops at the first entry it cannot
    // decrypt.
    EXPECT_EQ(out.failures, QList<int>{RarArchive::ErrBadPassword});
  }
  {
    RarArchive rar;
    ASSERT_TRUE(rar.openAndList(m_paths.first()));
    rar.events.onPasswordRequired = [](const QString &, QString &) { return false; };
    const Outcome out = extractAll(rar, m_dir.filePath("out"));
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.failures, QList<int>{RarArchive::ErrMissingPassword});
  }
  // Both attempts used this folder, so one look covers what either might have left.
  EXPECT_EQ(QDir(m_dir.filePath("out")).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

// Names are made safe; one that climbs out of the folder (a "..", a root, a
// drive) is skipped when the archive's folders are kept, and lands under its
// bare name when they are not.
TEST(RarArchive, HostileNamesLandInsideTheDestinationOrAreSkipped) {
  struct Case {
    const char *name;
    const char *withFolders; // nullptr: skipped
    const char *bare;
  };
  // "a/../../b.txt" goes down one level and up two, so it ends outside the folder. CON and LPT1
  // are device names on Windows, with or without an extension, and get an underscore; the question
  // mark is not allowed in Windows file names and is dropped.
  const Case cases[] = {
      {"../x.txt", nullptr, "x.txt"},        {"/etc/passwd", nullptr, "passwd"},
      {"a/../../b.txt", nullptr, "b.txt"},   {"C:/win/evil.txt", nullptr, "evil.txt"},
      {"con.txt", "_con.txt", "_con.txt"},   {"dir/LPT1", "dir/_LPT1", "_LPT1"},
      {"what?.nzb", "what.nzb", "what.nzb"},
  };
  for (const Case &c : cases) {
    for (bool withFolders : {true, false}) {
      QTemporaryDir dir;
      const QString path = RarWriter::write(dir.filePath("evil"), {{c.name, "x"}}).first();
      RarArchive rar;
      ASSERT_TRUE(rar.openAndList(path));
      // The listing shows the name as stored; it is made safe only on extraction.
      EXPECT_EQ(rar.files().first().name, QString(c.name));
      // The destination lies two levels deep, so a file that climbed one level would land in
      // "dest", where the search below still finds it.
      const Outcome out = extractAll(rar, dir.filePath("dest/inner"), withFolders);
      const char *kept = withFolders ? c.withFolders : c.bare;
      ASSERT_EQ(out.ok, kept != nullptr) << c.name;
      if (!kept) {
        EXPECT_EQ(out.failures, QList<int>{RarArchive::ErrUnsafeEntry}) << c.name;
        // The whole temporary folder is searched and the archive itself, named "evil", is filtered
        // out.
        EXPECT_TRUE(RarFixtureFilesUnder(dir.path()).filter("dest").isEmpty()) << c.name;
        continue;
      }
      const QString expected = QDir(dir.filePath("dest/inner")).filePath(kept);
      EXPECT_EQ(out.written, QStringList{expected}) << c.name;
      EXPECT_EQ(RarFixtureRead(expected), "x") << c.name;
    }
  }
}

TEST(RarArchive, ExistingFilesAreReplacedOnlyWhenTheEventSaysSo) {
  struct Case {
    bool handler;
    RarArchive::ReplaceAction action;
    bool ok;
    const char *existingAfter;
    const char *other;
  };
  // Without a handler the outcome must equal rrCancel: the extraction fails and the old file
  // stays. rrSkip keeps the old file as well but counts as success.
  const Case cases[] = {
      {false, RarArchive::rrCancel, false, "old", nullptr},
      {true, RarArchive::rrCancel, false, "old", nullptr},
      {true, RarArchive::rrSkip, true, "old", nullptr},
      {true, RarArchive::rrOverwrite, true, "new", nullptr},
      {true, RarArchive::rrRename, true, "old", "readme(1).txt"},
  };
  for (const Case &c : cases) {
    QTemporaryDir dir;
    const QString path = RarWriter::write(dir.filePath("r"), {{"readme.txt", "new"}}).first();
    QDir().mkpath(dir.filePath("out"));
    QFile old(dir.filePath("out/readme.txt"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    RarArchive rar;
    ASSERT_TRUE(rar.openAndList(path));
    if (c.handler) {
      // The second argument is left alone, so for rrRename the free name "readme(1).txt" is the
      // archive's own choice.
      rar.events.onReplace = [&](const QString &, QString &) { return c.action; };
    }
    const Outcome out = extractAll(rar, dir.filePath("out"));
    EXPECT_EQ(out.ok, c.ok) << int(c.action);
    EXPECT_EQ(RarFixtureRead(dir.filePath("out/readme.txt")), c.existingAfter) << int(c.action);
    if (c.other) {
      EXPECT_EQ(RarFixtureRead(dir.filePath(QString("out/") + c.other)), "new");
    }
  }
}

TEST(RarArchive, MasksProgressAndSizeLimit) {
  QTemporaryDir dir;
  const QString path = RarWriter::write(dir.filePath("m"), sampleEntries()).first();
  RarArchive rar;
  ASSERT_TRUE(rar.openAndList(path));
  qint64 lastDone = 0;
  qint64 total = 0;
  rar.events.onProgress = [&](qint64 archiveTotal, qint64 archiveDone, qint64, qint64) {
    total = archiveTotal;
    lastDone = archiveDone;
  };
  // The mask is in capitals and the entry is not, so this also checks that case is ignored.
  Outcome out = extractAll(rar, dir.filePath("nzb"), false, {"*.NZB"});
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.written, QStringList{dir.filePath("nzb/show.nzb")});
  // The total counts the selected entries only: "<nzb></nzb>" and its newline are 12 bytes, out of
  // 9018 in the archive.
  EXPECT_EQ(total, 12);
  EXPECT_EQ(lastDone, 12);

  // Takes effect on an archive that is already listed. The readme's 6 bytes pass, the movie's 9000
  // exceed the limit.
  rar.MaxEntrySize = 4096;
  out = extractAll(rar, dir.filePath("capped"));
  EXPECT_FALSE(out.ok);
  EXPECT_EQ(out.failures, QList<int>{RarArchive::ErrTooLarge});
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("capped/sub/movie.mkv")));
}

} // namespace
