/*
 * Follows NZB files, plain or packed, from the point where they enter the program to the jobs that
 * import them. NzbImportEntry takes them from a watched folder, a list of files or a single path,
 * unpacks archives where needed and puts TNZBImportJob items into the shared ImportJobs queue. The
 * tests empty that queue with takeAll and check the jobs, and the last one also runs them through
 * an ImportRig to see the resulting collection. Log lines are collected through the static
 * ImportRig::takeLog.
 */
#include "NzbTestSupport.h"
#include "engine/nzb/NzbImportEntry.h"
#include "foundation/JobQueue.h"
#include "foundation/Options.h"
#include "support/ArchiveFixtures.h"
#include "support/RarWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

// One file with one segment, used as the content of every good NZB here, so jobs can be told apart
// only by their names and paths.
const QByteArray SmallNzb = nzbDocument(nzbFile("a.par2", {"1:1:a@h"}));

class NzbArchive : public ::testing::Test {
protected:
  // The log is shared between tests, so lines left by an earlier one are taken out first;
  // otherwise they could satisfy a search in this test.
  void SetUp() override { ImportRig::takeLog(); }
  QString path(const QString &n) const { return dir.filePath(n); }
  QTemporaryDir dir;
  JobQueue<TNZBImportJob> ImportJobs;
};

} // namespace

TEST_F(NzbArchive, WatchedFolderUnpacksArchivesAndQueuesEachNzbOnce) {
  TOptions o;
  o.MonitorFolder = dir.path();
  o.MonitorFolderForNZBfilesPaused = true;
  o.UnderscoreReplace = true;
  ASSERT_TRUE(writeZipFixture(path("two.zip"),
                              {{"A_one.nzb", SmallNzb}, {"b.nzb", SmallNzb}, {"c.txt", "x"}}));
  ASSERT_TRUE(writeFileBytes(path("g.nzb.gz"), gzipFixture(SmallNzb)));
  ASSERT_FALSE(RarWriter::write(path("r"), {{"sub/r_one.nzb", SmallNzb}}).isEmpty());
  writeFileBytes(path("plain.NZB"), SmallNzb);
  ASSERT_TRUE(writeZipFixture(path("empty.zip"), {{"c.txt", "x"}}));
  // The settings come from a callback that captures the options by reference, so it converts their
  // current values each time it is called.
  NzbImportEntry entry(ImportJobs, {}, [&o] { return TImportSettings::fromOptions(o); });
  EXPECT_TRUE(entry.ScanMonitorFolder());
  // The watched folder loses its archives as soon as they are unpacked, before any job has run.
  // Files given to ImportFiles behave differently, as the next test shows.
  EXPECT_FALSE(QFileInfo::exists(path("two.zip")));
  EXPECT_FALSE(QFileInfo::exists(path("g.nzb.gz")));
  EXPECT_FALSE(QFileInfo::exists(path("r.rar")));
  EXPECT_TRUE(QFileInfo::exists(path("empty.zip"))); // yielded nothing: kept
  const auto jobs = ImportJobs.takeAll();
  // Two from two.zip and one each from the gzip file, the RAR and plain.NZB; empty.zip adds none.
  ASSERT_EQ(jobs.size(), 5);
  QStringList names;
  for (const TNZBImportJob &j : jobs) {
    names.append(j.Name);
    EXPECT_TRUE(j.Paused);
    EXPECT_FALSE(j.First);
    EXPECT_FALSE(j.Play);
    EXPECT_TRUE(j.FileIntoNzbDir);
    EXPECT_FALSE(j.NoRefund);
  }
  // Sorted so that the test does not depend on the order in which the folder is read. The
  // underscores in A_one and r_one have become spaces through UnderscoreReplace.
  names.sort();
  EXPECT_EQ(names, QStringList({"A one", "b", "g", "plain", "r one"}));
  // Nothing changed: nothing is queued again.
  EXPECT_TRUE(entry.ScanMonitorFolder());
  EXPECT_TRUE(ImportJobs.isEmpty());
}

TEST_F(NzbArchive, DialogAndDropQueueByEnding) {
  TOptions o;
  o.DeleteNZBAfterImport = true;
  ASSERT_TRUE(writeZipFixture(path("z.zip"), {{"x.nzb", SmallNzb}}));
  writeFileBytes(path("y.nzb"), SmallNzb);
  writeFileBytes(path("n.txt"), SmallNzb);
  NzbImportEntry entry(
      ImportJobs,
      [](const QString &name) {
        return TNzbNaming{name + "!", "/d", "/u", true};
      },
      [&o] { return TImportSettings::fromOptions(o); });
  // A hostile absolute entry name whose bare name is taken already.
  ASSERT_FALSE(RarWriter::write(path("p"), {{"/abs/y.nzb", SmallNzb}}).isEmpty());
  // Five paths give three jobs: n.txt is skipped for its ending because the last argument is true,
  // and gone.nzb does not exist.
  entry.ImportFiles({path("z.zip"), path("y.nzb"), path("n.txt"), path("gone.nzb"), path("p.rar")},
                    true, true);
  // An archive goes with the import of its last NZB (after the next queue
  // save), not before.
  EXPECT_TRUE(QFileInfo::exists(path("z.zip")));
  EXPECT_TRUE(QFileInfo::exists(path("p.rar")));
  const auto jobs = ImportJobs.takeAll();
  ASSERT_EQ(jobs.size(), 3);
  // Only jobs from an archive carry its path, which ties the removal of the archive to the import.
  // The plain y.nzb has none, and its FileIntoNzbDir is false where the unpacked files have true.
  EXPECT_EQ(jobs[0].ArchivePath, path("z.zip"));
  EXPECT_TRUE(jobs[1].ArchivePath.isEmpty());
  EXPECT_EQ(jobs[2].ArchivePath, path("p.rar"));
  const TNZBImportJob &fromRar = jobs[2];
  // The entry /abs/y.nzb is reduced to y.nzb, which already exists in the folder, so it is written
  // as y(1).nzb and the job is named after that file.
  EXPECT_EQ(fromRar.NzbPath, path("y(1).nzb"));
  EXPECT_EQ(fromRar.Name, "y(1)!");
  EXPECT_TRUE(fromRar.FileIntoNzbDir);
  EXPECT_TRUE(std::ranges::any_of(ImportRig::takeLog(), [&](const QString &l) {
    return l.contains("[RAR] " + path("y(1).nzb") + " extracted.");
  }));
  const TNZBImportJob &first = jobs[0];
  EXPECT_EQ(first.Name, "x!");
  EXPECT_TRUE(first.FileIntoNzbDir);
  EXPECT_TRUE(first.Paused);
  EXPECT_FALSE(first.First);
  EXPECT_FALSE(first.Play);
  EXPECT_TRUE(first.Unpack);
  EXPECT_FALSE(jobs[1].FileIntoNzbDir);
  entry.ImportFiles({path("n.txt")}, false, false); // the dialog takes any ending
  EXPECT_EQ(ImportJobs.count(), 1);
}

// A compressed NZB is read wherever it comes from: given on the command line
// it goes to the import thread as it stands, dropped or watched it is
// unpacked first; both through the one gzip reading. A damaged one fails
// with a reason and leaves no collection.
TEST_F(NzbArchive, CompressedNzbsAreReadFromTheCommandLineADropAndTheWatchedFolder) {
  TOptions o;
  // A folder of its own keeps the scan away from the files that the other cases leave in the
  // parent directory.
  o.MonitorFolder = path("watched");
  ASSERT_TRUE(QDir().mkpath(o.MonitorFolder));
  QByteArray damaged = gzipFixture(SmallNzb);
  damaged[damaged.size() - 6] = char(damaged[damaged.size() - 6] ^ 1); // its CRC-32
  struct Case {
    const char *name;
    QString file;
    QByteArray bytes;
    std::function<void(NzbImportEntry &)> enter;
    bool imported;
    const char *logged; // a line that says what happened
  };
  // The expected log lines show where the gzip data is read. Dropped and watched files log a
  // [GZIP] line from unpacking, while the command line case logs only the import itself, and its
  // damaged file is reported as a compressed NZB that cannot be read.
  const Case cases[] = {
      {"command line", path("cmd.nzb.gz"), gzipFixture(SmallNzb),
       [&](NzbImportEntry &e) { e.QueueOneNzb(path("cmd.nzb.gz"), QString(), QString()); }, true,
       "imported - 1 files"},
      {"dropped", path("drop.nzb.gz"), gzipFixture(SmallNzb),
       [&](NzbImportEntry &e) { e.ImportFiles({path("drop.nzb.gz")}, false, true); }, true,
       "[GZIP] "},
      {"watched", path("watched/w.nzb.gz"), gzipFixture(SmallNzb),
       [](NzbImportEntry &e) { e.ScanMonitorFolder(); }, true, "[GZIP] "},
      {"damaged, command line", path("bad.nzb.gz"), damaged,
       [&](NzbImportEntry &e) { e.QueueOneNzb(path("bad.nzb.gz"), QString(), QString()); }, false,
       "bad.nzb.gz: compressed NZB not readable: damaged gzip data (checksum mismatch)"},
      {"damaged, dropped", path("bad2.nzb.gz"), damaged,
       [&](NzbImportEntry &e) { e.ImportFiles({path("bad2.nzb.gz")}, false, true); }, false,
       "[GZIP] Error extracting "},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(writeFileBytes(c.file, c.bytes));
    NzbImportEntry entry(ImportJobs, {}, [&o] { return TImportSettings::fromOptions(o); });
    c.enter(entry);
    // A new rig for each case starts with an empty model, so the collection count below belongs to
    // this case alone.
    ImportRig rig(o);
    for (const TNZBImportJob &j : ImportJobs.takeAll()) {
      // The name is the part before the first dot, so cmd.nzb.gz must give cmd whether the file
      // was unpacked beforehand or not.
      EXPECT_EQ(j.Name, QFileInfo(c.file).fileName().section('.', 0, 0));
      rig.run(j);
    }
    EXPECT_EQ(rig.model.collectionCount(), c.imported ? 1 : 0);
    // The count is tested again because a failed EXPECT does not stop the test, and collection(0)
    // needs a collection to exist.
    if (c.imported && rig.model.collectionCount() == 1) {
      EXPECT_EQ(rig.model.collection(0)->child(0)->Name, "a.par2");
    }
    const QStringList log = ImportRig::takeLog();
    EXPECT_TRUE(std::ranges::any_of(log, [&](const QString &l) { return l.contains(c.logged); }))
        << qPrintable(log.join('\n'));
    // A complaint about XML that is not well-formed would mean that compressed bytes had been
    // parsed as if they were the document.
    EXPECT_FALSE(
        std::ranges::any_of(log, [](const QString &l) { return l.contains("well-formed"); }));
  }
}
