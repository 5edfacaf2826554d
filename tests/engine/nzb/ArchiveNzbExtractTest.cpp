/*
 * Each test builds an archive in its own temporary directory, hands it to extractNzbFiles and then
 * compares three views of the outcome: the returned paths, the files on disk and the log entries.
 * Both the archive and the output live in that directory, so files placed there beforehand act as
 * name collisions. The ZIP, GZIP and RAR paths are held to the same rules: bare names only, no
 * overwriting, and nothing left behind by an entry that fails. ASSERT is used where a later line
 * indexes into the log or the path list.
 */
#include "engine/nzb/NzbArchiveExtract.h"
#include "support/ArchiveFixtures.h"
#include "support/RarWriter.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Keeps the order of the paths, so comparing the result with a literal list also checks the order
// of extraction.
QStringList names(const QStringList &paths) {
  QStringList out;
  for (const QString &p : paths) {
    out << QFileInfo(p).fileName();
  }
  return out;
}

TEST(ArchiveNzbExtract, ZipGivesBareUniqueNamesOfTheNzbEntriesOnly) {
  QTemporaryDir dir;
  ASSERT_TRUE(writeZipFixture(dir.filePath("in.zip"), {{"a.nzb", "<a/>"},
                                                       {"notes.txt", "text"},
                                                       {"../../evil/B.NZB", "<b/>"},
                                                       {"deep/a.nzb", "<a2/>"}}));
  // This file already holds the name of the first entry, which pushes that entry to a(1).nzb. The
  // later deep/a.nzb then finds both names taken and becomes a(2).nzb.
  writeFileOrFail(dir.filePath("a.nzb"), "old");
  const NzbArchiveExtraction r = extractNzbFiles(dir.filePath("in.zip"), dir.path());
  EXPECT_FALSE(r.ArchiveAborted);
  // The names follow the order of the entries in the archive. B.NZB loses its ../../evil/ path but
  // keeps its upper case, and the ending still counts as NZB.
  EXPECT_EQ(names(r.ExtractedNZBFiles), QStringList({"a(1).nzb", "B.NZB", "a(2).nzb"}));
  EXPECT_EQ(fileBytesOrMissing(dir.filePath("a.nzb")), "old");
  EXPECT_EQ(fileBytesOrMissing(dir.filePath("a(1).nzb")), "<a/>");
  EXPECT_EQ(fileBytesOrMissing(dir.filePath("B.NZB")), "<b/>");
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("notes.txt")));
  // One entry for each extracted file: notes.txt is passed over without a log line.
  ASSERT_EQ(r.log.size(), 3);
  EXPECT_EQ(r.log[0].Text, "[ZIP] " + dir.filePath("a(1).nzb") + " extracted.");
  EXPECT_TRUE(r.log[0].Detail);
}

TEST(ArchiveNzbExtract, EntriesAboveTheLimitAreRefused) {
  // Pins the constant at 268,435,456 bytes at compile time. The calls below pass 1000 as the limit
  // instead, so 5000 bytes are enough to exceed it.
  static_assert(MaxExtractedNzbSize == 256LL * 1024 * 1024);
  QTemporaryDir dir;
  ASSERT_TRUE(writeZipFixture(dir.filePath("big.zip"),
                              {{"big.nzb", QByteArray(5000, 'x')}, {"ok.nzb", "<ok/>"}}));
  NzbArchiveExtraction r = extractNzbFiles(dir.filePath("big.zip"), dir.path(), 1000);
  // An entry that is too large costs only itself: ok.nzb comes after it in the archive and is
  // still extracted.
  EXPECT_EQ(names(r.ExtractedNZBFiles), QStringList{"ok.nzb"});
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("big.nzb")));
  ASSERT_FALSE(r.log.isEmpty());
  EXPECT_EQ(r.log[0].Text,
            "[ZIP] Error extracting " + dir.filePath("big.nzb") + ": larger than 1000 bytes");
  EXPECT_EQ(r.log[0].Level, 2);

  // No stored name is given to the fixture, so the output name is the archive name without .gz,
  // which is big.nzb.
  writeFileOrFail(dir.filePath("big.nzb.gz"), gzipFixture(QByteArray(5000, 'x')));
  r = extractNzbFiles(dir.filePath("big.nzb.gz"), dir.path(), 1000);
  EXPECT_TRUE(r.ExtractedNZBFiles.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("big.nzb")));
  ASSERT_EQ(r.log.size(), 1);
  EXPECT_EQ(r.log[0].Text,
            "[GZIP] Error extracting " + dir.filePath("big.nzb") + ": larger than 1000 bytes");

  // The writer gets the path without an ending and the archive is then opened as big.rar. Unlike
  // the ZIP and GZIP steps above, this one also expects ArchiveAborted.
  RarWriter::write(dir.filePath("big"), {{"big.nzb", QByteArray(5000, 'x')}});
  r = extractNzbFiles(dir.filePath("big.rar"), dir.path(), 1000);
  EXPECT_TRUE(r.ExtractedNZBFiles.isEmpty());
  EXPECT_TRUE(r.ArchiveAborted);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("big.nzb")));
}

TEST(ArchiveNzbExtract, GzipNameComesFromItsHeaderMadeSafeOrFromTheArchiveName) {
  struct Case {
    const char *archive;
    QByteArray stored;
    const char *expected; // nullptr: nothing extracted
  };
  // The cases cover a stored name with a path to strip, no stored name (the archive name minus .gz
  // is used), a stored name that is no NZB, and a Windows path ending in the reserved device name
  // con, which gets a leading underscore. The last also shows that the .GZ ending matches in upper
  // case.
  const Case cases[] = {
      {"a.gz", "../../etc/show.nzb", "show.nzb"},
      {"Show.Name.nzb.gz", "", "Show.Name.nzb"},
      {"b.gz", "readme.txt", nullptr},
      {"c.GZ", "C:\\x\\con.nzb", "_con.nzb"},
  };
  for (const Case &c : cases) {
    // A new directory for each case keeps a file from an earlier case from forcing a numbered
    // name.
    QTemporaryDir dir;
    writeFileOrFail(dir.filePath(c.archive), gzipFixture("<nzb/>", c.stored));
    const NzbArchiveExtraction r = extractNzbFiles(dir.filePath(c.archive), dir.path());
    // A null expected name has to be handled before the lines below, which build paths from it.
    if (!c.expected) {
      EXPECT_TRUE(r.ExtractedNZBFiles.isEmpty()) << c.archive;
      continue;
    }
    EXPECT_EQ(r.ExtractedNZBFiles, QStringList{dir.filePath(c.expected)}) << c.archive;
    EXPECT_EQ(fileBytesOrMissing(dir.filePath(c.expected)), "<nzb/>");
    ASSERT_EQ(r.log.size(), 1);
    EXPECT_EQ(r.log[0].Text, "[GZIP] " + dir.filePath(c.expected) + " extracted.");
  }
}

TEST(ArchiveNzbExtract, ADamagedZipEntryLeavesNothingAndIsLogged) {
  QTemporaryDir dir;
  ASSERT_TRUE(writeZipFixture(dir.filePath("bad.zip"), {{"x.nzb", QByteArray(5000, 'x')}}, true));
  QFile f(dir.filePath("bad.zip"));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray bytes = f.readAll();
  // Works only while the entry's data lies uncompressed in the archive. The name x.nzb has a
  // single x, so the first run of four is the data itself; a result of -1 would stop the test at
  // the next line.
  const qsizetype at = bytes.indexOf("xxxx");
  ASSERT_GT(at, 0);
  // Changes one byte inside the run of 5000 and leaves all lengths and headers as they were, so
  // only a check of the content can notice it.
  bytes[at + 100] = 'y';
  // readAll leaves the position at the end, and writing from there would append a second copy
  // instead of replacing the bytes.
  f.seek(0);
  f.write(bytes);
  f.close();
  const NzbArchiveExtraction r = extractNzbFiles(dir.filePath("bad.zip"), dir.path());
  EXPECT_TRUE(r.ExtractedNZBFiles.isEmpty());
  // Lists the whole directory, hidden files included, so a partial file left under some other name
  // would fail the test too.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"bad.zip"});
  ASSERT_FALSE(r.log.isEmpty());
  EXPECT_TRUE(r.log[0].Text.startsWith("[ZIP] Error extracting " + dir.filePath("x.nzb") +
                                       ": damaged data"))
      << qPrintable(r.log[0].Text);
  EXPECT_EQ(r.log[0].Level, 2);
}

TEST(ArchiveNzbExtract, GzipWithABadChecksumLeavesNothing) {
  QTemporaryDir dir;
  QByteArray bytes = gzipFixture("<nzb/>", "x.nzb");
  // A gzip stream ends with a four-byte CRC-32 and a four-byte length, so the sixth byte from the
  // end belongs to the CRC. Flipping one bit guarantees a different value while the compressed
  // data stays intact.
  bytes[bytes.size() - 6] = char(bytes[bytes.size() - 6] ^ 1);
  writeFileOrFail(dir.filePath("x.gz"), bytes);
  const NzbArchiveExtraction r = extractNzbFiles(dir.filePath("x.gz"), dir.path());
  EXPECT_TRUE(r.ExtractedNZBFiles.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("x.nzb")));
  ASSERT_EQ(r.log.size(), 1);
  EXPECT_EQ(r.log[0].Text, "[GZIP] Error extracting " + dir.filePath("x.nzb") +
                               ": damaged gzip data (checksum mismatch)");
}

TEST(ArchiveNzbExtract, RarGivesItsNzbEntriesUnderFreeBareNames) {
  QTemporaryDir dir;
  RarWriter::write(dir.filePath("in"), {{"one.nzb", "<1/>"},
                                        {"info.txt", "text"},
                                        {"sub/two.NZB", "<2/>"},
                                        {"../one.nzb", "<3/>"},
                                        {"/abs/olute.nzb", "<4/>"},
                                        {"folder.nzb", {}, true}});
  // Takes the bare name of sub/two.NZB, which therefore becomes two(1).NZB. The other collision
  // comes from within the archive: ../one.nzb is reduced to one.nzb, which the first entry already
  // holds.
  writeFileOrFail(dir.filePath("two.NZB"), "old");
  const NzbArchiveExtraction r = extractNzbFiles(dir.filePath("in.rar"), dir.path());
  EXPECT_FALSE(r.ArchiveAborted);
  EXPECT_EQ(names(r.ExtractedNZBFiles),
            QStringList({"one.nzb", "two(1).NZB", "one(1).nzb", "olute.nzb"}));
  EXPECT_EQ(fileBytesOrMissing(dir.filePath("two.NZB")), "old");
  EXPECT_EQ(fileBytesOrMissing(dir.filePath("one(1).nzb")), "<3/>");
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("info.txt")));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("folder.nzb")));
  // Looks in the parent of the temporary directory, where the ../one.nzb entry would land if its
  // path were followed.
  EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).absoluteFilePath("../one.nzb")));
  EXPECT_EQ(r.log.first().Text, "[RAR] " + dir.filePath("one.nzb") + " extracted.");
}

TEST(ArchiveNzbExtract, RarWithMissingVolumeOrPasswordStopsAndSaysWhy) {
  QTemporaryDir dir;
  RarFixtureOptions o;
  o.naming = RarFixtureOptions::Naming::PartN;
  // With 100 bytes of data per volume, the 300 bytes of second.nzb must span several volumes,
  // while the four bytes of first.nzb fit in the first. Removing the third volume therefore breaks
  // only the second entry.
  o.volumeDataSize = 100;
  const QStringList paths = RarWriter::write(
      dir.filePath("multi"), {{"first.nzb", "<1/>"}, {"second.nzb", QByteArray(300, 'n')}}, o);
  ASSERT_GE(paths.size(), 3);
  QFile::remove(paths[2]);
  NzbArchiveExtraction r = extractNzbFiles(paths.first(), dir.path());
  EXPECT_TRUE(r.ArchiveAborted);
  // What was completed before the gap is kept; the unfinished second.nzb must not remain on disk.
  EXPECT_EQ(names(r.ExtractedNZBFiles), QStringList{"first.nzb"});
  EXPECT_EQ(r.log.last().Text, "[RAR] Error, file is missing: " + paths[2]);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("second.nzb")));

  RarFixtureOptions p;
  p.format = RarFixtureOptions::Format::Rar5;
  p.password = "pw";
  RarWriter::write(dir.filePath("locked"), {{"locked.nzb", "<x/>"}}, p);
  // The call has no argument for a password, so the locked entry can only be reported, by its
  // name.
  r = extractNzbFiles(dir.filePath("locked.rar"), dir.path());
  EXPECT_TRUE(r.ArchiveAborted);
  EXPECT_TRUE(r.ExtractedNZBFiles.isEmpty());
  ASSERT_FALSE(r.log.isEmpty());
  EXPECT_EQ(r.log.first().Text, "[RAR] Passworded file: locked.nzb");
  EXPECT_EQ(r.log.first().Level, 2);
}

} // namespace
