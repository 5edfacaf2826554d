/*
 * Builds small zip, gzip and rar archives in a temporary folder and checks what the extractor
 * leaves behind. Zip and gzip input comes from the local helpers, so a test can choose entry
 * names, compression and header fields, or damage single bytes afterwards; rar input comes from
 * RarWriter. Archives are unpacked into the same folder that holds them, so files written there
 * beforehand take part in name clashes. The result is then compared from three sides: the returned
 * paths, the files on disk and the log lines.
 */
#include "engine/NzbArchiveExtract.h"
#include "support/RarWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

// A file that cannot be opened reads as "<missing>", so a failed comparison tells an absent file
// from an empty one.
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Returns void because gtest's ASSERT macros need it; a failed open ends only this helper, and the
// calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Entries keep their order and their names exactly as given, "../" included. With `store` the data
// lies uncompressed in the archive, where a test can find and change it.
void writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &entries,
              bool store = false) {
  archive *a = archive_write_new();
  archive_write_set_format_zip(a);
  // The option is addressed to the zip format, so that format has to be set first.
  if (store) {
    archive_write_set_options(a, "zip:compression=store");
  }
  archive_write_open_filename(a, QFile::encodeName(path).constData());
  for (const auto &[name, data] : entries) {
    archive_entry *e = archive_entry_new();
    archive_entry_set_pathname_utf8(e, name.toUtf8().constData());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    // The size has to be known before the header is written.
    archive_entry_set_size(e, data.size());
    archive_write_header(a, e);
    archive_write_data(a, data.constData(), data.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
}

// A gzip member with an optional FNAME field.
QByteArray gzipBytes(const QByteArray &data, const QByteArray &storedName) {
  QByteArray out("\x1f\x8b\x08", 3);
  // The flag 0x08 announces a name after the ten-byte header; set without one, it would make a
  // reader take compressed data for the name.
  out.append(char(storedName.isEmpty() ? 0 : 0x08));
  out.append(QByteArray(4, '\0')).append('\0').append('\x03');
  if (!storedName.isEmpty()) {
    out.append(storedName).append('\0');
  }
  z_stream z{};
  // Negative window bits give raw deflate without zlib's own header and trailer, since the gzip
  // ones are written by hand here.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound leaves room for the worst case, so a single deflate call with Z_FINISH completes
  // the stream.
  QByteArray packed(int(deflateBound(&z, data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef *>(packed.data());
  z.avail_out = uInt(packed.size());
  deflate(&z, Z_FINISH);
  packed.resize(int(z.total_out));
  deflateEnd(&z);
  out.append(packed);
  const quint32 crc =
      quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
  // The trailer is the CRC and then the uncompressed length, each low byte first: 5000 is 0x1388
  // and becomes 88 13 00 00.
  for (quint32 v : {crc, quint32(data.size())}) {
    for (int i = 0; i < 4; ++i) {
      out.append(char((v >> (8 * i)) & 0xff));
    }
  }
  return out;
}

QStringList names(const QStringList &paths) {
  QStringList out;
  for (const QString &p : paths) {
    out << QFileInfo(p).fileName();
  }
  return out;
}

TEST(ArchiveNzbExtract, ZipGivesBareUniqueNamesOfTheNzbEntriesOnly) {
  QTemporaryDir dir;
  writeZip(dir.filePath("in.zip"), {{"a.nzb", "<a/>"},
                                    {"notes.txt", "text"},
                                    {"../../evil/B.NZB", "<b/>"},
                                    {"deep/a.nzb", "<a2/>"}});
  writeFile(dir.filePath("a.nzb"), "old");
  const NzbArchiveExtraction r = extractNzbFiles(dir.filePath("in.zip"), dir.path());
  EXPECT_FALSE(r.ArchiveAborted);
  EXPECT_EQ(names(r.ExtractedNZBFiles), QStringList({"a(1).nzb", "B.NZB", "a(2).nzb"}));
  EXPECT_EQ(readAll(dir.filePath("a.nzb")), "old");
  EXPECT_EQ(readAll(dir.filePath("a(1).nzb")), "<a/>");
  EXPECT_EQ(readAll(dir.filePath("B.NZB")), "<b/>");
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("notes.txt")));
  ASSERT_EQ(r.log.size(), 3);
  EXPECT_EQ(r.log[0].Text, "[ZIP] " + dir.filePath("a(1).nzb") + " extracted.");
  EXPECT_TRUE(r.log[0].Detail);
}

// The limit is passed as 1000 so that 5000 bytes are enough to exceed it. A refused zip entry does
// not stop the ones after it, while in a rar it aborts the archive.
TEST(ArchiveNzbExtract, EntriesAboveTheLimitAreRefused) {
  static_assert(MaxExtractedNzbSize == 256LL * 1024 * 1024);
  QTemporaryDir dir;
  writeZip(dir.filePath("big.zip"), {{"big.nzb", QByteArray(5000, 'x')}, {"ok.nzb", "<ok/>"}});
  NzbArchiveExtraction r = UnZipNzbFiles(dir.filePath("big.zip"), dir.path(), 1000);
  EXPECT_EQ(names(r.ExtractedNZBFiles), QStringList{"ok.nzb"});
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("big.nzb")));
  ASSERT_FALSE(r.log.isEmpty());
  EXPECT_EQ(r.log[0].Text, "[ZIP] Error extracting " + dir.filePath("big.nzb"));
  EXPECT_EQ(r.log[0].Level, 2);

  // No stored name, so the target is the archive's name without .gz, again big.nzb.
  writeFile(dir.filePath("big.nzb.gz"), gzipBytes(QByteArray(5000, 'x'), {}));
  r = UnGZipNzbFile(dir.filePath("big.nzb.gz"), dir.path(), 1000);
  EXPECT_TRUE(r.ExtractedNZBFiles.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("big.nzb")));

  RarWriter::write(dir.filePath("big"), {{"big.nzb", QByteArray(5000, 'x')}});
  r = UnRarNzbFiles(dir.filePath("big.rar"), dir.path(), 1000);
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
  // A stored name wins over the archive's and loses its folders, with slashes or backslashes. con
  // is a device name on Windows and gets an underscore in front; a stored name that is not an .nzb
  // yields nothing.
  const Case cases[] = {
      {"a.gz", "../../etc/show.nzb", "show.nzb"},
      {"Show.Name.nzb.gz", "", "Show.Name.nzb"},
      {"b.gz", "readme.txt", nullptr},
      {"c.GZ", "C:\\x\\con.nzb", "_con.nzb"},
  };
  for (const Case &c : cases) {
    QTemporaryDir dir;
    writeFile(dir.filePath(c.archive), gzipBytes("<nzb/>", c.stored));
    const NzbArchiveExtraction r = extractNzbFiles(dir.filePath(c.archive), dir.path());
    if (!c.expected) {
      EXPECT_TRUE(r.ExtractedNZBFiles.isEmpty()) << c.archive;
      continue;
    }
    EXPECT_EQ(r.ExtractedNZBFiles, QStringList{dir.filePath(c.expected)}) << c.archive;
    EXPECT_EQ(readAll(dir.filePath(c.expected)), "<nzb/>");
    ASSERT_EQ(r.log.size(), 1);
    EXPECT_EQ(r.log[0].Text, "[GZIP] " + dir.filePath(c.expected) + " extracted.");
  }
}

TEST(ArchiveNzbExtract, ADamagedZipEntryLeavesNothingAndIsLogged) {
  QTemporaryDir dir;
  // Stored, because deflate would shrink the run of x and leave no "xxxx" to search for; the name
  // x.nzb has too few to match.
  writeZip(dir.filePath("bad.zip"), {{"x.nzb", QByteArray(5000, 'x')}}, true);
  QFile f(dir.filePath("bad.zip"));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray bytes = f.readAll();
  const qsizetype at = bytes.indexOf("xxxx");
  ASSERT_GT(at, 0);
  // One changed byte within the 5000 leaves all sizes right, so only the checksum can reveal it.
  bytes[at + 100] = 'y';
  // Reading moved the position to the end; without the seek the damaged copy would be appended.
  f.seek(0);
  f.write(bytes);
  f.close();
  const NzbArchiveExtraction r = extractNzbFiles(dir.filePath("bad.zip"), dir.path());
  EXPECT_TRUE(r.ExtractedNZBFiles.isEmpty());
  // Hidden files are listed too, so a partial file left under another name would also show.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"bad.zip"});
  ASSERT_FALSE(r.log.isEmpty());
  EXPECT_EQ(r.log[0].Text, "[ZIP] Error extracting " + dir.filePath("x.nzb"));
  EXPECT_EQ(r.log[0].Level, 2);
}

TEST(ArchiveNzbExtract, GzipWithABadChecksumLeavesNothing) {
  QTemporaryDir dir;
  QByteArray bytes = gzipBytes("<nzb/>", "x.nzb");
  // The last eight bytes are four of CRC and four of length, so the sixth from the end lies in the
  // CRC.
  bytes[bytes.size() - 6] = char(bytes[bytes.size() - 6] ^ 1);
  writeFile(dir.filePath("x.gz"), bytes);
  const NzbArchiveExtraction r = extractNzbFiles(dir.filePath("x.gz"), dir.path());
  EXPECT_TRUE(r.ExtractedNZBFiles.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("x.nzb")));
  ASSERT_EQ(r.log.size(), 1);
  EXPECT_EQ(r.log[0].Text, "[GZIP] Error extracting " + dir.filePath("x.nzb"));
}

// The second one.nzb clashes with the one extracted just before it, and two.NZB with the file on
// disk; the number goes before the extension, whose case is kept.
TEST(ArchiveNzbExtract, RarGivesItsNzbEntriesUnderFreeBareNames) {
  QTemporaryDir dir;
  RarWriter::write(dir.filePath("in"), {{"one.nzb", "<1/>"},
                                        {"info.txt", "text"},
                                        {"sub/two.NZB", "<2/>"},
                                        {"../one.nzb", "<3/>"},
                                        {"/abs/olute.nzb", "<4/>"},
                                        {"folder.nzb", {}, true}});
  writeFile(dir.filePath("two.NZB"), "old");
  const NzbArchiveExtraction r = extractNzbFiles(dir.filePath("in.rar"), dir.path());
  EXPECT_FALSE(r.ArchiveAborted);
  EXPECT_EQ(names(r.ExtractedNZBFiles),
            QStringList({"one.nzb", "two(1).NZB", "one(1).nzb", "olute.nzb"}));
  EXPECT_EQ(readAll(dir.filePath("two.NZB")), "old");
  EXPECT_EQ(readAll(dir.filePath("one(1).nzb")), "<3/>");
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("info.txt")));
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("folder.nzb")));
  EXPECT_FALSE(QFileInfo::exists(QDir(dir.path()).absoluteFilePath("../one.nzb")));
  EXPECT_EQ(r.log.first().Text, "[RAR] " + dir.filePath("one.nzb") + " extracted.");
}

TEST(ArchiveNzbExtract, RarWithMissingVolumeOrPasswordStopsAndSaysWhy) {
  QTemporaryDir dir;
  RarFixtureOptions o;
  o.naming = RarFixtureOptions::Naming::PartN;
  // At 100 bytes a volume, the 300 bytes of second.nzb reach into the third volume, which is
  // removed below. first.nzb is complete before that and stays extracted although the archive is
  // aborted.
  o.volumeDataSize = 100;
  const QStringList paths = RarWriter::write(
      dir.filePath("multi"), {{"first.nzb", "<1/>"}, {"second.nzb", QByteArray(300, 'n')}}, o);
  ASSERT_GE(paths.size(), 3);
  QFile::remove(paths[2]);
  NzbArchiveExtraction r = extractNzbFiles(paths.first(), dir.path());
  EXPECT_TRUE(r.ArchiveAborted);
  EXPECT_EQ(names(r.ExtractedNZBFiles), QStringList{"first.nzb"});
  EXPECT_EQ(r.log.last().Text, "[RAR] Error, file is missing: " + paths[2]);
  EXPECT_FALSE(QFileInfo::exists(dir.filePath("second.nzb")));

  RarFixtureOptions p;
  p.format = RarFixtureOptions::Format::Rar5;
  p.password = "pw";
  RarWriter::write(dir.filePath("locked"), {{"locked.nzb", "<x/>"}}, p);
  r = extractNzbFiles(dir.filePath("locked.rar"), dir.path());
  EXPECT_TRUE(r.ArchiveAborted);
  EXPECT_TRUE(r.ExtractedNZBFiles.isEmpty());
  ASSERT_FALSE(r.log.isEmpty());
  EXPECT_EQ(r.log.first().Text, "[RAR] Passworded file: locked.nzb");
  EXPECT_EQ(r.log.first().Level, 2);
}

} // namespace
