// A collection's files through the post-processing thread: sets made by the
// par2 program, jobs as the decoder queues them, the judgement at the end of
// the collection, and the state across a restart.
#include "Par2Fixture.h"
#include "Par2ThreadFolders.h"
#include "foundation/Crc32.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "postprocess/DroppedPar2Job.h"
#include "postprocess/Par2Names.h"
#include "postprocess/PostProcessIndication.h"
#include "postprocess/PostProcessSteps.h"
#include "postprocess/TPar2RowModel.h"
#include "postprocess/TPar2thread.h"
#include "support/TestWaits.h"

#include <QAbstractItemModelTester>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>

using namespace par2fixture;

namespace {

// Records what the thread hands to the repair, extraction and refund steps.
class RecordingSteps : public TNoPostProcessSteps {
public:
  TRepairOutcome RepairSet(TPar2thread &, TPar2 &Set) override {
    repaired << Set.SetFileName;
    return repair ? repair() : TRepairOutcome{};
  }
  // Reports the set extracted, as the real step does when it is done.
  void ExtractSet(TPar2thread &Thread, TPar2 &Set) override {
    extracted << Set.SetFileName;
    Set.UnrarState = 3;
    Set.Finished = true;
    if (TPar2Row *row = Thread.Rows() ? Thread.Rows()->RowOfSet(&Set) : nullptr) {
      row->UnrarState = 3;
      row->Finished = true;
    }
  }
  void RunUserProgram(TPar2thread &, const QString &Command, const QString &, const QString &,
                      const QString &) override {
    commands << Command;
  }
  int HandleNotEnoughBlocks(TPar2thread &, TPar2 &Set) override {
    notEnough << Set.SetFileName;
    return 0;
  }
  bool RefundWhenBeyondRepair(TPar2thread &Thread, const TPar2 &, qint64) override {
    refunds << Thread.CurrentFile().CollectionId;
    return true;
  }
  bool CollectionStillComing(TPar2thread &, const QString &) override { return stillComing; }
  QStringList repaired, extracted, commands, notEnough, refunds;
  bool stillComing = false;
  std::function<TRepairOutcome()> repair; // what par2 does; unset: it fails
};

// The block index of a scan, a few hundred KiB per set: a set whose
// collection is judged keeps none.
bool holdsScanIndex(const TPar2 &Set) {
  return !Set.Candidates.FirstIndex.empty() || !Set.Candidates.PrefixBits.empty() ||
         Set.Candidates.Count() > 0;
}

QStringList logTexts() {
  QStringList out;
  for (auto &node : LogQueue.takeAll()) {
    out << node->Text;
  }
  return out;
}

class Par2ThreadTest : public Par2ThreadFolders {
protected:
  void SetUp() override {
    Par2ThreadFolders::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    tester = std::make_unique<QAbstractItemModelTester>(
        &rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    options = TOptions{};
  }
  std::unique_ptr<TPar2thread> makeThread() {
    TPar2thread::Context ctx;
    ctx.Rows = &rows;
    ctx.DataDir = dir.path() + QStringLiteral("/data/");
    ctx.Settings = [settings = &options] { return ReadPar2Settings(*settings); };
    ctx.Steps = &steps;
    return std::make_unique<TPar2thread>(ctx, queues);
  }
  // Data files a.bin (3 volumes' worth of recovery) and b.bin, created in
  // "later" and moved into the download folder when their job comes.
  void makeSet(int recovery = 6) {
    a = randomBytes(200000, 11);
    b = randomBytes(90001, 12);
    ASSERT_TRUE(writeFileBytes(later + QStringLiteral("a.bin"), a));
    ASSERT_TRUE(writeFileBytes(later + QStringLiteral("b.bin"), b));
    ASSERT_TRUE(par2Create(later, QStringLiteral("set.par2"),
                           {QStringLiteral("a.bin"), QStringLiteral("b.bin")}, 16384, recovery, 2));
  }
  TPar2Job decoded(const QString &name, const QByteArray &bytes, bool last,
                   quint8 unpack = TPar2Job::DoNotUnpack) {
    const QString path = folder + name;
    writeFileBytes(path, bytes);
    TPar2Job job;
    job.FilePath = path;
    job.FileMD5 = Par2DigestFrom(QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
    job.CollectionId = QStringLiteral("coll-1");
    job.LastOfCollection = last;
    job.Unpack = unpack;
    job.CollectionName = QStringLiteral("My collection");
    job.UnrarDir = folder + QStringLiteral("out/");
    job.ExecuteCommand = command;
    job.NoPar2Index = true;
    job.RefundEligible = true;
    job.ReceivedBytes = 12345;
    return job;
  }
  TPar2Job arrive(const QString &name, bool last, quint8 unpack = TPar2Job::DoNotUnpack) {
    const QByteArray bytes = fileBytes(later + name);
    QFile::remove(later + name);
    return decoded(name, bytes, last, unpack);
  }
  // A set with two recovery blocks whose index and a.bin have arrived; b.bin
  // is still to come.
  std::unique_ptr<TPar2thread> setWithARecoveryOfTwo() {
    makeSet(2);
    auto t = makeThread();
    t->ReadSettings();
    run(*t, arrive(QStringLiteral("set.par2"), false));
    run(*t, arrive(QStringLiteral("a.bin"), false));
    QFile::remove(later + QStringLiteral("b.bin"));
    return t;
  }
  // b.bin as the collection's last file, arrived as garbage: none of its
  // blocks is in it.
  TPar2Job garbageB() { return decoded(QStringLiteral("b.bin"), randomBytes(90001, 99), true); }
  void run(TPar2thread &t, const TPar2Job &job) {
    queues.Par2Jobs.push(job);
    while (t.RunPass()) {
    }
  }
  const TPar2Row *setRow() const { return rows.SetRowAt(0); }
  // A collection with a command whose b.bin arrives with one damaged byte,
  // then the volumes (but the last with holdBack) and a last file; the repair
  // makes b.bin whole again when repairable, else it fails. One "Repairing"
  // line either way.
  std::unique_ptr<TPar2thread> damagedCollection(bool repairable, bool holdBack = false) {
    makeSet();
    command = QStringLiteral("notify $col");
    options.PauseCollonUnrecoverable = false;
    auto t = makeThread();
    t->ReadSettings();
    run(*t, arrive(QStringLiteral("set.par2"), false));
    const QByteArray good = fileBytes(later + QStringLiteral("b.bin"));
    QByteArray damaged = good;
    damaged[20000] = char(damaged[20000] ^ 1);
    QFile::remove(later + QStringLiteral("b.bin"));
    if (repairable) {
      steps.repair = [this, good] {
        writeFileBytes(folder + QStringLiteral("b.bin"), good); // what par2 writes
        return TRepairOutcome{true};
      };
    }
    run(*t, arrive(QStringLiteral("a.bin"), false));
    run(*t, decoded(QStringLiteral("b.bin"), damaged, false));
    QStringList volumes = QDir(later).entryList({QStringLiteral("set.vol*.par2")}, QDir::Files);
    if (holdBack) {
      volumes.removeLast();
    }
    for (const QString &v : volumes) {
      run(*t, arrive(v, false));
    }
    logTexts();
    run(*t, decoded(QStringLiteral("done.nfo"), "x", true));
    EXPECT_EQ(logTexts().filter(QStringLiteral("] [PAR2&Unrar] Repairing set.par2")).size(), 1);
    return t;
  }

  Par2Queues queues;
  QByteArray a, b;
  QString command;
  TOptions options;
  TPar2RowModel rows;
  std::unique_ptr<QAbstractItemModelTester> tester;
  RecordingSteps steps;
};

} // namespace

TEST_F(Par2ThreadTest, CompleteCollectionIsExtractedOnce) {
  makeSet();
  auto t = makeThread();
  t->ReadSettings();
  run(*t, arrive(QStringLiteral("set.par2"), false, TPar2Job::DoUnpack));
  ASSERT_EQ(t->Sets().size(), size_t(1));
  ASSERT_EQ(rows.SetRowCount(), 1);
  EXPECT_EQ(setRow()->Status, 0);
  EXPECT_EQ(setRow()->UnrarState, 1);
  EXPECT_EQ(setRow()->Info,
            QStringLiteral("2 files, 16384 bytes block size, ") + t->Sets()[0]->Creator);
  run(*t, arrive(QStringLiteral("a.bin"), false, TPar2Job::DoUnpack));
  EXPECT_TRUE(steps.extracted.isEmpty());
  run(*t, arrive(QStringLiteral("b.bin"), true, TPar2Job::DoUnpack));
  const TPar2 &set = *t->Sets()[0];
  EXPECT_EQ(set.FoundBlocks, set.TotalBlocks);
  EXPECT_EQ(set.CollectionName, QStringLiteral("My collection"));
  EXPECT_EQ(set.CollectionId, QStringLiteral("coll-1"));
  EXPECT_EQ(setRow()->Status, 2);
  EXPECT_EQ(steps.extracted, QStringList{QStringLiteral("set.par2")});
  EXPECT_TRUE(steps.repaired.isEmpty());
  EXPECT_TRUE(steps.notEnough.isEmpty());
  EXPECT_TRUE(steps.refunds.isEmpty());
  ASSERT_EQ(setRow()->Children.size(), size_t(2));
  EXPECT_EQ(setRow()->Children[0]->Status, 2);
  // A further volume refreshes the row, but the set is not extracted again.
  steps.extracted.clear();
  const QStringList volumes = QDir(later).entryList({QStringLiteral("set.vol*.par2")}, QDir::Files);
  ASSERT_FALSE(volumes.isEmpty());
  run(*t, arrive(volumes.first(), false, TPar2Job::DoUnpack));
  EXPECT_GT(t->Sets()[0]->RecoveryBlocks, 0);
  EXPECT_EQ(setRow()->Status, 2);
  EXPECT_TRUE(steps.extracted.isEmpty());
}

// A damaged file starts one repair; the set's command runs once the repair
// made it whole, and not again afterwards.
TEST_F(Par2ThreadTest, DamagedFileMeansRepairAndTheCommandRunsOnce) {
  auto t = damagedCollection(true, true);
  const TPar2 &set = *t->Sets()[0];
  EXPECT_EQ(steps.repaired, QStringList{QStringLiteral("set.par2")});
  EXPECT_EQ(set.FoundBlocks, set.TotalBlocks);
  EXPECT_EQ(setRow()->Status, 2);
  EXPECT_EQ(steps.commands, QStringList{command});
  EXPECT_FALSE(holdsScanIndex(set)); // the check of the repaired file let it go
  // A volume that comes later refreshes the finished set.
  const QStringList held = QDir(later).entryList({QStringLiteral("set.vol*.par2")}, QDir::Files);
  ASSERT_EQ(held.size(), 1);
  run(*t, arrive(held.first(), true));
  EXPECT_EQ(set.RecoveryBlocks, 6);
  EXPECT_EQ(setRow()->Status, 2);
  EXPECT_EQ(steps.commands, QStringList{command});
  EXPECT_TRUE(steps.notEnough.isEmpty());
}

TEST_F(Par2ThreadTest, DamagedFileWhoseRepairFailsRunsNoCommand) {
  auto t = damagedCollection(false);
  const TPar2 &set = *t->Sets()[0];
  EXPECT_EQ(set.FoundBlocks, set.TotalBlocks - 1);
  EXPECT_EQ(set.RecoveryBlocks, 6);
  EXPECT_EQ(steps.repaired, QStringList{QStringLiteral("set.par2")});
  EXPECT_EQ(setRow()->Status, 4);        // repairing, then the repair failed
  EXPECT_TRUE(steps.commands.isEmpty()); // not complete: nothing runs
  EXPECT_TRUE(steps.notEnough.isEmpty());
  EXPECT_FALSE(holdsScanIndex(set)); // judged: its scan index went
}

TEST_F(Par2ThreadTest, TooFewBlocksAskForMoreAndAMissingFileIsUnrecoverable) {
  auto t = setWithARecoveryOfTwo();
  run(*t, garbageB());
  const TPar2 &set = *t->Sets()[0];
  EXPECT_TRUE(set.Files[1].Name == QStringLiteral("b.bin") ? set.Files[1].Missing
                                                           : set.Files[0].Missing);
  EXPECT_EQ(steps.refunds, QStringList{QStringLiteral("coll-1")});
  EXPECT_EQ(steps.notEnough, QStringList{QStringLiteral("set.par2")});
  EXPECT_EQ(setRow()->Status, 0);
}

// A job made when nothing was left to fetch is no verdict once the queue has
// files of the collection on their way again (volumes resumed meanwhile,
// files still being decoded): the last of those brings it.
TEST_F(Par2ThreadTest, NoVerdictWhileFilesOfTheCollectionAreStillComing) {
  auto t = setWithARecoveryOfTwo();
  steps.stillComing = true;
  run(*t, garbageB());
  EXPECT_TRUE(steps.notEnough.isEmpty());
  EXPECT_FALSE(logTexts().join('\n').contains(QStringLiteral("Damaged")));

  steps.stillComing = false;
  TPar2Job last = decoded(QStringLiteral("late.txt"), "unrelated", true);
  run(*t, last);
  EXPECT_EQ(steps.notEnough, QStringList{QStringLiteral("set.par2")});
}

// A volume lying in the folder before its index comes is read by a check
// job. That job belongs to the set, not to a collection: the set keeps the
// collection it came with, and the collection's end finds it and repairs.
TEST_F(Par2ThreadTest, CheckJobOfAVolumeLeavesTheSetInItsCollection) {
  makeSet(2);
  const QString volume =
      QDir(later).entryList({QStringLiteral("set.vol*.par2")}, QDir::Files).first();
  ASSERT_TRUE(QFile::rename(later + volume, folder + volume));
  auto t = makeThread();
  t->ReadSettings();
  QByteArray damaged = fileBytes(later + QStringLiteral("a.bin"));
  damaged[5000] = char(damaged[5000] ^ 1);
  QFile::remove(later + QStringLiteral("a.bin"));
  run(*t, decoded(QStringLiteral("a.bin"), damaged, false));
  run(*t, arrive(QStringLiteral("b.bin"), false));
  run(*t, arrive(QStringLiteral("set.par2"), true));
  ASSERT_EQ(t->Sets().size(), size_t(1));
  EXPECT_EQ(t->Sets()[0]->CollectionId, QStringLiteral("coll-1"));
  EXPECT_EQ(t->Sets()[0]->CollectionName, QStringLiteral("My collection"));
  EXPECT_GT(t->Sets()[0]->RecoveryBlocks, 0);
  EXPECT_EQ(steps.repaired, QStringList{QStringLiteral("set.par2")});
  EXPECT_TRUE(steps.notEnough.isEmpty());
}

TEST_F(Par2ThreadTest, SplitPiecesWithDefaultSettingsJoinAndAreNotUnrecoverable) {
  makeSet(2);
  const QByteArray whole = fileBytes(later + QStringLiteral("a.bin"));
  QFile::remove(later + QStringLiteral("a.bin"));
  auto t = makeThread();
  t->ReadSettings();
  run(*t, arrive(QStringLiteral("set.par2"), false));
  run(*t, arrive(QStringLiteral("b.bin"), false));
  const qint64 piece = 3 * 16384 + 5000;
  int n = 0;
  for (qint64 at = 0; at < whole.size(); at += piece) {
    const bool last = at + piece >= whole.size();
    run(*t, decoded(QStringLiteral("a.bin.%1").arg(++n, 3, 10, QLatin1Char('0')),
                    whole.mid(at, piece), last));
    EXPECT_TRUE(steps.refunds.isEmpty()) << n;
  }
  const TPar2 &set = *t->Sets()[0];
  EXPECT_EQ(set.FoundBlocks, set.TotalBlocks);
  EXPECT_EQ(fileBytes(folder + QStringLiteral("a.bin")), whole);
  EXPECT_TRUE(steps.notEnough.isEmpty());
  EXPECT_TRUE(steps.repaired.isEmpty());
  EXPECT_EQ(setRow()->Status, 2);
}

TEST_F(Par2ThreadTest, VolumeFirstHostileIndexAndRenamedFile) {
  makeSet();
  auto t = makeThread();
  t->ReadSettings();
  const QStringList volumes =
      QDir(later).entryList({QStringLiteral("set.vol*.par2")}, QDir::Files, QDir::Name);
  run(*t, arrive(volumes.last(), false));
  ASSERT_EQ(t->Sets().size(), size_t(1));
  const int recovery = t->Sets()[0]->RecoveryBlocks;
  run(*t, arrive(QStringLiteral("set.par2"), false)); // adds nothing
  EXPECT_EQ(t->Sets().size(), size_t(1));
  EXPECT_EQ(t->Sets()[0]->RecoveryBlocks, recovery);
  EXPECT_EQ(t->Sets()[0]->IndexFileName, QStringLiteral("set.par2"));

  // A renamed intact file is renamed back by its digest.
  run(*t,
      decoded(QStringLiteral("renamed.dat"), fileBytes(later + QStringLiteral("a.bin")), false));
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("a.bin")));
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("renamed.dat")));

  logTexts();
  QByteArray hostile = fileBytes(folder + volumes.last()).left(200);
  hostile += QByteArray(100, 'x');
  writeFileBytes(folder + QStringLiteral("bad.par2"),
                 QByteArray("PAR2\0PKT", 8) + QByteArray(200, '\xff'));
  queues.Par2Jobs.push(DroppedPar2Job(folder + QStringLiteral("bad.par2")));
  while (t->RunPass()) {
  }
  EXPECT_EQ(t->Sets().size(), size_t(1)); // no packet: handled as a data file
  // A valid packet with an impossible block size.
  const QString evil = folder + QStringLiteral("evil.par2");
  QByteArray main("PAR2\0PKT", 8);
  {
    QByteArray body = QByteArray(16, 'S') + QByteArray("PAR 2.0\0Main\0\0\0\0", 16);
    QByteArray slice(8, '\0');
    slice[5] = 1; // 2^40 bytes
    body += slice + QByteArray(4, '\0');
    QByteArray len(8, '\0');
    const qint64 L = 32 + body.size();
    memcpy(len.data(), &L, 8);
    main += len + QCryptographicHash::hash(body, QCryptographicHash::Md5) + body;
  }
  writeFileBytes(evil, main);
  queues.Par2Jobs.push(DroppedPar2Job(evil));
  while (t->RunPass()) {
  }
  const QStringList log = logTexts();
  EXPECT_EQ(log.filter(evil + QStringLiteral(" - unable to load par2 set!")).size(), 1)
      << log.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(t->Sets().size(), size_t(1));
}

TEST_F(Par2ThreadTest, RestartResumesTheSetsWhereTheyWere) {
  makeSet();
  {
    auto t = makeThread();
    t->ReadSettings();
    run(*t, arrive(QStringLiteral("set.par2"), false, TPar2Job::DoUnpack));
    run(*t, arrive(QStringLiteral("a.bin"), false, TPar2Job::DoUnpack));
    t->SavePar2Info();
  }
  const int foundBefore = rows.SetRowAt(0)->Blocks;
  ASSERT_GT(foundBefore, 0);
  TPar2Row *old = rows.SetRowAt(0);
  rows.RemoveSetRow(old);
  ASSERT_TRUE(QFile::exists(dir.path() + QStringLiteral("/data/misc/par2info.zdk")));

  auto t = makeThread();
  t->ReadSettings();
  t->ReadPar2Info();
  ASSERT_EQ(t->Sets().size(), size_t(1));
  ASSERT_EQ(rows.SetRowCount(), 1);
  EXPECT_EQ(rows.SetRowAt(0)->Blocks, foundBefore);
  EXPECT_EQ(rows.SetRowAt(0)->UnrarState, 1); // kept
  EXPECT_TRUE(steps.extracted.isEmpty());
  EXPECT_EQ(t->Sets()[0]->CollectionId, QStringLiteral("coll-1"));
  // The collection goes on after the restart.
  run(*t, arrive(QStringLiteral("b.bin"), true, TPar2Job::DoUnpack));
  EXPECT_EQ(rows.SetRowAt(0)->Status, 2);
  EXPECT_EQ(steps.extracted, QStringList{QStringLiteral("set.par2")});

  // Delete command: the row and the set go; the list is then empty and
  // the state file is removed.
  queues.Par2Commands.push(std::make_shared<TPar2Command>(
      TPar2Command{TPar2Command::Delete, t->Sets()[0].get(), rows.SetRowAt(0), {}}));
  while (t->RunPass()) {
  }
  EXPECT_TRUE(t->Sets().empty());
  EXPECT_EQ(rows.SetRowCount(), 0);
  t->SavePar2Info();
  EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/data/misc/par2info.zdk")));
}

TEST_F(Par2ThreadTest, RunsAsAThreadAndSavesItsStateAtTheEnd) {
  makeSet();
  QObject mainObject;
  TPar2thread::Context ctx;
  ctx.MainObject = &mainObject;
  ctx.Rows = &rows;
  ctx.DataDir = dir.path() + QStringLiteral("/data/");
  ctx.Settings = [settings = &options] { return ReadPar2Settings(*settings); };
  ctx.Steps = &steps;
  TPar2thread thread(ctx, queues);
  Par2ThreadIdle = false;
  thread.start();
  EXPECT_TRUE(QTest::qWaitFor([] { return Par2ThreadIdle; }, testWaitMs(10000)));
  queues.Par2Jobs.push(arrive(QStringLiteral("set.par2"), false));
  queues.Par2Jobs.push(arrive(QStringLiteral("a.bin"), false));
  queues.Par2Jobs.push(arrive(QStringLiteral("b.bin"), true));
  thread.Terminate(); // queued jobs are still processed
  EXPECT_TRUE(QTest::qWaitFor([&] { return thread.isFinished(); }, testWaitMs(20000)));
  EXPECT_TRUE(thread.isDone());
  ASSERT_EQ(rows.SetRowCount(), 1);
  EXPECT_EQ(rows.SetRowAt(0)->Status, 2);
  EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/data/misc/par2info.zdk")));
}

TEST_F(Par2ThreadTest, DroppedSfvBecomesASetAndChecksItsFiles) {
  const QByteArray data = randomBytes(5000, 3);
  ASSERT_TRUE(writeFileBytes(folder + QStringLiteral("File.Rar"), data));
  const QString line =
      QStringLiteral("file.rar %1\r\nmissing.r00 00000001\r\n")
          .arg(UpdateCRC32(0, data.constData(), data.size()), 8, 16, QLatin1Char('0'));
  ASSERT_TRUE(
      writeFileBytes(folder + QStringLiteral("list.sfv"), "; made here\r\n" + line.toLatin1()));
  auto t = makeThread();
  t->ReadSettings();
  run(*t, DroppedPar2Job(folder + QStringLiteral("list.sfv")));
  ASSERT_EQ(t->Sets().size(), size_t(1));
  const TPar2 &set = *t->Sets()[0];
  EXPECT_TRUE(set.IsSfv);
  EXPECT_EQ(set.FoundBlocks, 1);
  EXPECT_EQ(set.Files[0].Length, data.size());
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("File.Rar"))); // found by listing; kept
  EXPECT_EQ(setRow()->Status, 0);                                  // one file is not there
  EXPECT_EQ(setRow()->Info, QStringLiteral("2 files, made here"));
  EXPECT_EQ(setRow()->Size, data.size());
  // A job for a file that is gone changes nothing.
  run(*t, decoded(QStringLiteral("gone.bin"), QByteArray(), false));
  QFile::remove(folder + QStringLiteral("gone.bin"));
  TPar2Job job = decoded(QStringLiteral("gone2.bin"), "x", false);
  QFile::remove(folder + QStringLiteral("gone2.bin"));
  run(*t, job);
  EXPECT_EQ(t->Sets()[0]->FoundBlocks, 1);
}

TEST_F(Par2ThreadTest, RecheckAfterStartForgetsFoundBlocksOfDeletedFiles) {
  makeSet();
  {
    auto t = makeThread();
    t->ReadSettings();
    run(*t, arrive(QStringLiteral("set.par2"), false));
    run(*t, arrive(QStringLiteral("a.bin"), false));
    run(*t, arrive(QStringLiteral("b.bin"), false));
    EXPECT_EQ(t->Sets()[0]->FoundBlocks, t->Sets()[0]->TotalBlocks);
    t->SavePar2Info();
  }
  rows.RemoveSetRow(rows.SetRowAt(0));
  QFile::remove(folder + QStringLiteral("a.bin"));
  options.RecheckPAR2AfterStart = true;
  auto t = makeThread();
  t->ReadSettings();
  t->ReadPar2Info();
  ASSERT_EQ(t->Sets().size(), size_t(1));
  EXPECT_EQ(t->Sets()[0]->FoundBlocks, 0);
  EXPECT_EQ(queues.Par2Jobs.count(), 1); // b.bin only
  while (t->RunPass()) {
  }
  const TPar2 &set = *t->Sets()[0];
  const int b = set.Files[0].Name == QStringLiteral("b.bin") ? 0 : 1;
  EXPECT_EQ(set.FoundBlocks, set.Files[size_t(b)].BlockCount);
  EXPECT_EQ(set.Files[size_t(1 - b)].FoundCount, 0);
}

// Files decoded before their set's index whose own jobs still wait in the
// queue when the index is processed get no check job: each is matched when
// its own job comes, an intact one by its digest, a damaged one by reading
// it, so every file is judged once and none is read twice.
TEST_F(Par2ThreadTest, FilesWaitingInTheQueueWhenTheIndexComesAreNotCheckedTwice) {
  makeSet();
  auto t = makeThread();
  t->ReadSettings();
  QByteArray damagedB = fileBytes(later + QStringLiteral("b.bin"));
  damagedB[50000] = char(damagedB[50000] ^ 0x55);
  QFile::remove(later + QStringLiteral("b.bin"));
  queues.Par2Jobs.push(arrive(QStringLiteral("a.bin"), false));
  queues.Par2Jobs.push(decoded(QStringLiteral("b.bin"), damagedB, false));

  t->ProcessJob(arrive(QStringLiteral("set.par2"), false));
  QStringList queued;
  queues.Par2Jobs.withLock([&](const std::deque<TPar2Job> &jobs) {
    for (const TPar2Job &job : jobs) {
      queued << Par2BaseName(job.FilePath) + (job.Kind == TPar2Job::CheckAgain ? "/check" : "");
    }
  });
  EXPECT_EQ(queued, (QStringList{QStringLiteral("a.bin"), QStringLiteral("b.bin")}));
  while (t->RunPass()) {
  }
  ASSERT_NE(setRow(), nullptr);
  EXPECT_EQ(setRow()->Children[0]->Status, 2); // a.bin intact
  EXPECT_EQ(setRow()->Children[1]->Status, 1); // b.bin: one block damaged
  EXPECT_EQ(setRow()->Children[1]->Blocks, setRow()->Children[1]->Needed - 1);
  EXPECT_EQ(t->Sets()[0]->FoundBlocks, t->Sets()[0]->TotalBlocks - 1);
}

// Files decoded before their set's index are matched by the digests their
// decoding gave once the index comes, as they would have been had it come
// first: no check job reads them again. A file whose digest is not the set's
// is still read, and its damage found. What is remembered for a collection
// goes with its end.
TEST_F(Par2ThreadTest, FilesBeforeTheirIndexAreMatchedByTheirDecodedDigests) {
  makeSet();
  auto t = makeThread();
  t->ReadSettings();
  run(*t, arrive(QStringLiteral("a.bin"), false));
  QByteArray damagedB = fileBytes(later + QStringLiteral("b.bin"));
  damagedB[50000] = char(damagedB[50000] ^ 0x55);
  QFile::remove(later + QStringLiteral("b.bin"));
  run(*t, decoded(QStringLiteral("b.bin"), damagedB, false));
  EXPECT_EQ(t->RememberedDigests(), 2);

  t->ProcessJob(arrive(QStringLiteral("set.par2"), false));
  QStringList checked;
  queues.Par2Jobs.withLock([&](const std::deque<TPar2Job> &jobs) {
    for (const TPar2Job &job : jobs) {
      checked << Par2BaseName(job.FilePath);
    }
  });
  EXPECT_EQ(checked, QStringList{QStringLiteral("b.bin")});
  ASSERT_NE(setRow(), nullptr);
  EXPECT_EQ(setRow()->Children[0]->Status, 2); // a.bin intact, from its digest
  while (t->RunPass()) {
  }
  EXPECT_EQ(setRow()->Children[1]->Status, 1); // b.bin read: one block damaged
  EXPECT_EQ(setRow()->Children[1]->Blocks, setRow()->Children[1]->Needed - 1);

  // A collection without a set: its digests wait until its end, then go.
  for (const bool last : {false, true}) {
    TPar2Job other =
        decoded(last ? QStringLiteral("y.bin") : QStringLiteral("x.bin"), "bytes", last);
    other.CollectionId = QStringLiteral("coll-2");
    other.CollectionName = QStringLiteral("Other");
    run(*t, other);
    EXPECT_EQ(t->RememberedDigests(), last ? 0 : 1);
  }
}
