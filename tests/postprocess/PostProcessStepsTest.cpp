// The repair and extraction steps wired into the post-processing thread: a
// set damaged after "par2 create" is repaired by the real par2 program, and a
// RAR set verified by its PAR2 set is extracted and cleaned up.
#include "Par2Fixture.h"
#include "PostProcessTestSupport.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/SharedState.h"
#include "postprocess/PostProcessIndication.h"
#include "postprocess/TPar2Row.h"
#include "postprocess/TPar2RowModel.h"
#include "postprocess/TPar2thread.h"
#include "postprocess/TPostProcessSteps.h"
#include "support/RarWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test first builds its complete set in the later folder, then feeds it to the thread one
// file at a time: arrive() moves a file into the download folder and returns its job, and run()
// works through that job. The passes run on the test's own thread, so no waiting or locking is
// needed before the results are checked.
class PostProcessStepsTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!par2fixture::par2Available()) {
      GTEST_SKIP() << "par2 is not installed";
    }
    folder = m_dir.path() + "/dl/";
    later = m_dir.path() + "/later/";
    QDir().mkpath(folder);
    QDir().mkpath(later);
    QDir().mkpath(m_dir.path() + "/data/misc");
  }
  // LogQueue outlives the fixture, so lines logged by one test would otherwise still be there in
  // the next.
  void TearDown() override { LogQueue.clear(); }
  std::unique_ptr<TPar2thread> makeThread() {
    TPar2thread::Context ctx;
    ctx.Rows = &rows;
    ctx.DataDir = m_dir.path() + "/data/";
    // The lambda holds a pointer to the fixture's options, as the context does to rows, steps and
    // indication. The returned thread must therefore be destroyed before the fixture, which holds
    // for a local of the test body.
    ctx.Settings = [settings = &options] { return ReadPar2Settings(*settings); };
    ctx.Steps = &steps;
    ctx.Indication = &indication;
    auto t = std::make_unique<TPar2thread>(ctx, queues);
    t->ReadSettings();
    return t;
  }
  // The job the decoder queues for a file that arrived in the download folder.
  TPar2Job arrive(const QString &name, bool last, const QByteArray *replaced = nullptr) {
    // With replaced given, its bytes are written instead of the original's, and the job's MD5 is
    // taken from them too. The digest thus describes what really lies on disk, damage included.
    const QByteArray bytes = replaced ? *replaced : fileBytes(later + name);
    QFile::remove(later + name);
    writeFileBytes(folder + name, bytes);
    TPar2Job job;
    job.FilePath = folder + name;
    job.FileMD5 = Par2DigestFrom(QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
    job.CollectionId = "coll-1";
    job.LastOfCollection = last;
    job.Unpack = unpack;
    job.CollectionName = "My collection";
    job.UnrarDir = m_dir.path() + "/out/";
    job.DeleteArchives = 1;
    job.NoPar2Index = true;
    job.RefundEligible = true;
    job.ReceivedBytes = 12345;
    return job;
  }
  // Passes are repeated until RunPass() returns false, so what this job set off is worked through
  // before the next file arrives.
  void run(TPar2thread &t, const TPar2Job &job) {
    queues.Par2Jobs.push(job);
    while (t.RunPass()) {
    }
  }

  Par2Queues queues;
  QTemporaryDir m_dir;
  QString folder, later;
  quint8 unpack = TPar2Job::DoNotUnpack;
  TOptions options;
  TPar2RowModel rows;
  TPostProcessSteps steps{TPostProcessSteps::Services{}};
  RecordingDesktop desktop;
  // Takes the address of desktop, which is therefore declared before it.
  TPostProcessIndication indication{&desktop};
};

TEST_F(PostProcessStepsTest, DamagedSetIsRepairedByThePar2Program) {
  const QByteArray a = par2fixture::randomBytes(200000, 21);
  const QByteArray b = par2fixture::randomBytes(90001, 22);
  ASSERT_TRUE(writeFileBytes(later + "a.bin", a));
  ASSERT_TRUE(writeFileBytes(later + "b.bin", b));
  ASSERT_TRUE(par2fixture::par2Create(later, "set.par2", {"a.bin", "b.bin"}, 16384, 6, 2));
  auto t = makeThread();
  run(*t, arrive("set.par2", false));
  run(*t, arrive("a.bin", false));
  QByteArray damaged = b;
  // XOR with a nonzero value changes each of the 100 bytes from 20000 to 20099, while the length
  // stays 90001.
  for (int i = 20000; i < 20100; ++i) {
    damaged[i] = char(damaged[i] ^ 0x33);
  }
  run(*t, arrive("b.bin", false, &damaged));
  // Listed before the loop, because arrive() removes each volume from this folder. The index
  // set.par2 does not match the pattern and has arrived already.
  const QStringList volumes = QDir(later).entryList({"set.vol*.par2"}, QDir::Files);
  for (int i = 0; i < volumes.size(); ++i) {
    // Just the final volume is marked as last of the collection: with three volumes the flags are
    // false, false, true.
    run(*t, arrive(volumes[i], i + 1 == volumes.size()));
  }
  EXPECT_EQ(fileMd5(folder + "a.bin"),
            QCryptographicHash::hash(a, QCryptographicHash::Md5).toHex());
  EXPECT_EQ(fileMd5(folder + "b.bin"),
            QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex());
  const TPar2 &set = *t->Sets()[0];
  EXPECT_EQ(set.FoundBlocks, set.TotalBlocks); // the check jobs saw the repaired file
  // Asserted rather than expected, since the following lines dereference the row.
  ASSERT_NE(rows.SetRowAt(0), nullptr);
  EXPECT_EQ(rows.SetRowAt(0)->Status, 2);
  EXPECT_EQ(rows.SetRowAt(0)->Progress, TPar2Row::ProgressRepairSuccessful);
  EXPECT_FALSE(QFileInfo::exists(folder + "b.bin.1")); // the clean-up took the backup
  EXPECT_TRUE(QDir(folder).entryList({"set.vol*.par2"}, QDir::Files).isEmpty());
}

TEST_F(PostProcessStepsTest, VerifiedRarSetIsExtractedAndItsArchivesDeleted) {
  RarFixtureOptions o;
  o.naming = RarFixtureOptions::Naming::PartN;
  // 70000 bytes of video at 30000 per volume give 30000 + 30000 + 10000, hence the three volumes
  // asserted below.
  o.volumeDataSize = 30000;
  const QByteArray movie = par2fixture::randomBytes(70000, 5);
  const QStringList paths = RarWriter::write(later + "movie", {{"movie.mkv", movie}}, o);
  ASSERT_EQ(paths.size(), 3);
  QStringList names;
  for (const QString &p : paths) {
    names << QFileInfo(p).fileName();
  }
  ASSERT_TRUE(par2fixture::par2Create(later, "movie.par2", names, 8192, 2, 1));
  // Must be set before the first arrive(), which copies it into the job; the fixture's default is
  // not to unpack.
  unpack = TPar2Job::DoUnpack;
  auto t = makeThread();
  run(*t, arrive("movie.par2", false));
  for (int i = 0; i < names.size(); ++i) {
    run(*t, arrive(names[i], i + 1 == names.size()));
  }
  EXPECT_EQ(fileBytes(m_dir.path() + "/out/movie.mkv"), movie);
  for (const QString &name : names) {
    EXPECT_FALSE(QFileInfo::exists(folder + name)) << name.toStdString(); // deleted after it
  }
  ASSERT_NE(rows.SetRowAt(0), nullptr);
  EXPECT_EQ(rows.SetRowAt(0)->UnrarState, 3);
  // The desktop showed the unrar state: busy while extracting, then the notice.
  EXPECT_EQ(desktop.balloons, QStringList{"Unrar complete|My collection|" + m_dir.path() + "/out"});
  // The recorder keeps just the latest icon name, so this checks the state after extraction, not
  // the busy one before it.
  EXPECT_EQ(desktop.tray, QStringLiteral("GreenZ16"));
}

} // namespace
