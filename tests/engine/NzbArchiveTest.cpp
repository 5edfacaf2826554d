/*
 * Checks how NZB files packed in archives become import jobs. Each test writes ZIP, gzip and RAR
 * files into a temporary folder, passes them to NzbImportEntry by a folder scan or a list of
 * paths, and reads the outcome from the global ImportJobs queue. No import thread runs here, so
 * the queued jobs stay there until a test takes them and turns them back into TNZBImportJob
 * values. That queue and the log outlive a test, so the fixture empties them first.
 */
#include "NzbTestSupport.h"
#include "engine/NzbImportEntry.h"
#include "foundation/SharedState.h"
#include "support/RarWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

struct Entry {
  QByteArray name;
  QByteArray data;
};

// A ZIP (stored or deflated) with the names exactly as given.
bool writeZip(const QString &path, const QList<Entry> &entries, bool deflate = true) {
  archive *a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_set_options(a, deflate ? "zip:compression=deflate" : "zip:compression=store");
  if (archive_write_open_filename(a, QFile::encodeName(path).constData()) != ARCHIVE_OK) {
    archive_write_free(a);
    return false;
  }
  for (const Entry &e : entries) {
    archive_entry *entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.constData());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    // The size has to be known before the header is written, since libarchive accepts no more
    // entry data than it declares.
    archive_entry_set_size(entry, e.data.size());
    archive_write_header(a, entry);
    archive_write_data(a, e.data.constData(), size_t(e.data.size()));
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  return true;
}

// A gzip file whose header names the given file (none when empty).
bool writeGzip(const QString &path, const QByteArray &data, const QByteArray &storedName) {
  QByteArray out("\x1f\x8b\x08", 3);
  // Flag 0x08 announces a file name after the fixed header; its end is marked by the zero byte
  // added below.
  out += char(storedName.isEmpty() ? 0 : 0x08);
  // Modification time (four bytes), extra flags and system, all left at zero.
  out += QByteArray(6, '\0');
  if (!storedName.isEmpty()) {
    out += storedName + '\0';
  }
  z_stream z{};
  // Negative window bits give raw deflate data without zlib's own header and checksum, because the
  // gzip header and trailer are written by hand here.
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives room for the worst case, so the single Z_FINISH call below can complete the
  // stream.
  QByteArray deflated(int(deflateBound(&z, uLong(data.size()))), '\0');
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
  z.avail_in = uInt(data.size());
  z.next_out = reinterpret_cast<Bytef *>(deflated.data());
  z.avail_out = uInt(deflated.size());
  deflate(&z, Z_FINISH);
  deflated.resize(int(z.total_out));
  deflateEnd(&z);
  out += deflated;
  // The trailer holds the CRC and length of the uncompressed data, lowest byte first: 0x11223344
  // is written as 44 33 22 11.
  const quint32 crc =
      quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
  const quint32 size = quint32(data.size());
  for (int i = 0; i < 4; ++i)
    out += char((crc >> (8 * i)) & 0xFF);
  for (int i = 0; i < 4; ++i)
    out += char((size >> (8 * i)) & 0xFF);
  return writeFile(path, out);
}

const QByteArray SmallNzb = nzbDocument(nzbFile("a.par2", {"1:1:a@h"}));

class NzbArchive : public ::testing::Test {
protected:
  void SetUp() override {
    ImportRig::takeLog();
    ImportJobs.clear();
  }
  void TearDown() override { ImportJobs.clear(); }
  QString path(const QString &n) const { return dir.filePath(n); }
  QTemporaryDir dir;
};

} // namespace

TEST_F(NzbArchive, WatchedFolderUnpacksArchivesAndQueuesEachNzbOnce) {
  TOptions o;
  o.MonitorFolder = dir.path();
  o.MonitorFolderForNZBfilesPaused = true;
  o.UnderscoreReplace = true;
  // Asserted, because the later checks that the archives are gone would also pass for archives
  // never written.
  ASSERT_TRUE(
      writeZip(path("two.zip"), {{"A_one.nzb", SmallNzb}, {"b.nzb", SmallNzb}, {"c.txt", "x"}}));
  ASSERT_TRUE(writeGzip(path("g.nzb.gz"), SmallNzb, {}));
  ASSERT_FALSE(RarWriter::write(path("r"), {{"sub/r_one.nzb", SmallNzb}}).isEmpty());
  writeFile(path("plain.NZB"), SmallNzb);
  writeZip(path("empty.zip"), {{"c.txt", "x"}});
  NzbImportEntry entry({}, o);
  EXPECT_TRUE(entry.ScanMonitorFolder());
  EXPECT_FALSE(QFileInfo::exists(path("two.zip")));
  EXPECT_FALSE(QFileInfo::exists(path("g.nzb.gz")));
  EXPECT_FALSE(QFileInfo::exists(path("r.rar")));
  EXPECT_TRUE(QFileInfo::exists(path("empty.zip"))); // yielded nothing: kept
  QList<TNZBImportJob> jobs;
  for (const QStringList &s : ImportJobs.takeAll()) {
    jobs.append(TNZBImportJob::fromStrings(s));
  }
  // Two from two.zip and one each from g.nzb.gz, r.rar and plain.NZB, whose upper-case ending
  // counts too.
  ASSERT_EQ(jobs.size(), 5);
  QStringList names;
  for (const TNZBImportJob &j : jobs) {
    names.append(j.Name);
    EXPECT_EQ(j.Options, "p");
    EXPECT_EQ(j.FileIntoNzbDir, "1");
    EXPECT_EQ(j.NoRefund, "0");
  }
  // Sorted, so the test does not depend on the order of the scan.
  names.sort();
  // Underscores become spaces, the folder sub/ is dropped, and the gzip file without a stored name
  // is named after itself.
  EXPECT_EQ(names, QStringList({"A one", "b", "g", "plain", "r one"}));
  // Nothing changed: nothing is queued again.
  EXPECT_TRUE(entry.ScanMonitorFolder());
  EXPECT_TRUE(ImportJobs.isEmpty());
}

TEST_F(NzbArchive, DialogAndDropQueueByEnding) {
  TOptions o;
  o.DeleteNZBAfterImport = true;
  ASSERT_TRUE(writeZip(path("z.zip"), {{"x.nzb", SmallNzb}}));
  writeFile(path("y.nzb"), SmallNzb);
  writeFile(path("n.txt"), SmallNzb);
  NzbImportEntry entry(
      [](const QString &name) {
        // The added "!" shows in a job's Name that this callback supplied it.
        return TNzbNaming{name + "!", "/d", "/u", true};
      },
      o);
  // A hostile absolute entry name whose bare name is taken already.
  ASSERT_FALSE(RarWriter::write(path("p"), {{"/abs/y.nzb", SmallNzb}}).isEmpty());
  // Five paths give three jobs, in list order: x from the ZIP, y, and the RAR's entry. The text
  // file and the missing file give none.
  entry.ImportFiles({path("z.zip"), path("y.nzb"), path("n.txt"), path("gone.nzb"), path("p.rar")},
                    true, true);
  EXPECT_FALSE(QFileInfo::exists(path("z.zip")));
  EXPECT_FALSE(QFileInfo::exists(path("p.rar")));
  const auto jobs = ImportJobs.takeAll();
  ASSERT_EQ(jobs.size(), 3);
  const TNZBImportJob fromRar = TNZBImportJob::fromStrings(jobs[2]);
  // The entry lands beside the archive under its bare name; y.nzb exists there, so it becomes
  // y(1).nzb.
  EXPECT_EQ(fromRar.NzbPath, path("y(1).nzb"));
  EXPECT_EQ(fromRar.Name, "y(1)!");
  EXPECT_EQ(fromRar.FileIntoNzbDir, "1");
  EXPECT_TRUE(std::ranges::any_of(ImportRig::takeLog(), [&](const QString &l) {
    return l.contains("[RAR] " + path("y(1).nzb") + " extracted.");
  }));
  const TNZBImportJob first = TNZBImportJob::fromStrings(jobs[0]);
  EXPECT_EQ(first.Name, "x!");
  EXPECT_EQ(first.FileIntoNzbDir, "1");
  EXPECT_EQ(first.Options, "p");
  EXPECT_EQ(first.Unpack, "1");
  // The plain y.nzb leaves this unset, unlike the two NZBs that came out of archives.
  EXPECT_EQ(TNZBImportJob::fromStrings(jobs[1]).FileIntoNzbDir, "");
  entry.ImportFiles({path("n.txt")}, false, false); // the dialog takes any ending
  // The same n.txt gave no job in the first call; takeAll had emptied the queue, so this one is
  // new.
  EXPECT_EQ(ImportJobs.count(), 1);
}
