// par2info.zdk: round trip, older versions, damaged and torn files; the
// journal of repairs not yet cleaned up.
#include "postprocess/Par2StateFile.h"

#include "BuildPaths.h"
#include "Par2Fixture.h"
#include "postprocess/Par2RepairJournal.h"
#include "postprocess/TPar2.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace par2fixture;

namespace {

// Two sets as the thread keeps them: a PAR2 set with found blocks, a volume
// and a joined file, and an SFV set.
std::vector<std::unique_ptr<TPar2>> sampleSets() {
  std::vector<std::unique_ptr<TPar2>> sets;
  auto p = std::make_unique<TPar2>();
  p->UnrarDir = QStringLiteral("/dl/out/");
  p->Password = QStringLiteral("secret");
  p->UnrarState = 3;
  p->CollectionName = QStringLiteral("Name ä");
  p->Complete = true;
  p->Finished = true;
  p->SetId = Par2DigestFrom(QByteArray(16, 'i'));
  p->Creator = QStringLiteral("par2cmdline");
  p->SliceSize = 4096;
  p->PredictValid = true;
  p->CollectionId = QStringLiteral("c1");
  p->PredictFile = 1;
  p->PredictBlock = 2;
  p->MainSeen = true;
  p->FileDescCount = 2;
  p->IfscCount = 2;
  p->HasCreator = true;
  p->WindowMask = 0x12345678;
  p->IndexFileName = QStringLiteral("x.par2");
  p->SetFileName = QStringLiteral("x.vol00+01.par2");
  p->Folder = QStringLiteral("/dl/x/");
  // ExecuteCommand and DeleteArchives are given values other than their defaults because they are
  // not stored. The round-trip test expects them back empty and 0, which would prove nothing had
  // they been left unset here.
  p->ExecuteCommand = QStringLiteral("not kept");
  p->DeleteArchives = 2;
  for (int i = 0; i < 2; ++i) {
    Tfileinfo f;
    // Each digest gets its own letter: a, m and k for the first file, b, n and l for the second. A
    // reader that swapped two digest fields or two files would therefore be noticed.
    f.Id = Par2DigestFrom(QByteArray(16, char('a' + i)));
    f.MD5 = Par2DigestFrom(QByteArray(16, char('m' + i)));
    f.MD5First16K = Par2DigestFrom(QByteArray(16, char('k' + i)));
    f.Length = 10000 + i;
    f.Name = QStringLiteral("file%1.rar").arg(i);
    f.BlockCount = 3;
    for (int j = 0; j < 3; ++j) {
      f.BlockMD5.push_back(Par2DigestFrom(QByteArray(16, char(j))));
      // The top bit is set, so a checksum that passed through a signed or narrower type on its way
      // would not come back equal.
      f.BlockCRC.push_back(quint32(0x80000000u + j));
      // The first file has one block found and the second two. Together they give the 3 of
      // FoundBlocks below, out of 2 * 3 = 6 for TotalBlocks; keep these totals in step when
      // changing the loop.
      f.BlockFound.push_back(j < i + 1 ? 1 : 0);
    }
    f.FoundCount = i + 1;
    // The two flags are set on different files, so that exchanging them in the record would show.
    f.JoinTarget = i == 1;
    f.Missing = i == 0;
    p->Files.push_back(f);
  }
  p->FileCount = 2;
  p->FoundBlocks = 3;
  p->TotalBlocks = 6;
  p->AddKnownExponent(0);
  p->AddKnownExponent(7);
  p->RecoveryBlocks = 2;
  p->Volumes.push_back(Trecblckinfo{QStringLiteral("x.vol00+01.par2"), 9000, 0, 2, 1});
  p->VolumeCount = 1;
  sets.push_back(std::move(p));

  auto s = std::make_unique<TPar2>();
  s->IsSfv = true;
  s->SetFileName = s->IndexFileName = QStringLiteral("list.sfv");
  s->Folder = QStringLiteral("/dl/y/");
  Tfileinfo f;
  f.Name = QStringLiteral("a.bin");
  f.BlockCount = 1;
  f.BlockCRC = {0xdeadbeef};
  // An SFV set has no block digests, yet the list still holds one zero digest, so that all three
  // block lists have BlockCount entries.
  f.BlockMD5 = {TPar2Digest{}};
  f.BlockFound = {0};
  s->Files.push_back(f);
  s->FileCount = s->FileDescCount = 1;
  s->TotalBlocks = 1;
  sets.push_back(std::move(s));
  return sets;
}

// The pointers are borrowed: the sets must outlive the returned list. Passing a temporary, as in
// view(sampleSets()), works only within the same full expression.
std::vector<const TPar2 *> view(const std::vector<std::unique_ptr<TPar2>> &sets) {
  std::vector<const TPar2 *> out;
  for (const auto &s : sets) {
    out.push_back(s.get());
  }
  return out;
}

// A record as an older version of the program wrote it.
QByteArray oldRecord(const TPar2 &p, int v) {
  // The fields have no tags, so their order is the format. A field added by a later version sits
  // in the middle of the record rather than at its end, and each check on v leaves out what that
  // version did not have. With v = 1 the record starts at UnrarState, with v = 0 at Complete.
  TStateWriter w;
  if (v >= 3)
    w.string(p.UnrarDir);
  if (v >= 2)
    w.string(p.Password);
  if (v >= 1) {
    w.i32(p.UnrarState);
    w.string(p.CollectionName);
  }
  w.boolean(p.Complete);
  if (v >= 4)
    w.boolean(p.Finished);
  w.bytes(p.SetId.data(), 16);
  w.string(p.Creator);
  w.i64(p.SliceSize);
  w.boolean(p.PredictValid);
  w.string(p.CollectionId);
  w.i32(p.PredictFile);
  w.i32(p.PredictBlock);
  w.boolean(p.MainSeen);
  w.i32(p.FileDescCount);
  w.i32(p.IfscCount);
  // A fixed zero byte taken from no field of the set. It has to stay, because without it all that
  // follows would be read one byte off; the zero in each volume entry below is the same.
  w.u8(0);
  w.boolean(p.HasCreator);
  w.i32(p.FoundBlocks);
  w.i32(p.RecoveryBlocks);
  w.i32(p.TotalBlocks);
  if (v >= 7)
    w.boolean(p.IsSfv);
  if (v >= 8)
    w.boolean(p.FetchingMoreBlocks);
  w.u32(p.WindowMask);
  w.string(p.IndexFileName);
  w.string(p.SetFileName);
  w.string(p.Folder);
  w.i32(qint32(p.KnownExponents.size()));
  for (const quint32 e : p.KnownExponents)
    w.u32(e);
  w.i32(qint32(p.Files.size()));
  for (const Tfileinfo &f : p.Files) {
    w.bytes(f.Id.data(), 16);
    w.bytes(f.MD5.data(), 16);
    w.bytes(f.MD5First16K.data(), 16);
    w.i64(f.Length);
    w.string(f.Name);
    // Each of the three block lists carries its own count, separate from the BlockCount written
    // further down.
    w.i32(qint32(f.BlockMD5.size()));
    // The digests go out as one run, 3 * 16 = 48 bytes for a file of three blocks, which relies on
    // their lying in memory without gaps.
    w.bytes(f.BlockMD5.data(), qint64(f.BlockMD5.size()) * 16);
    w.i32(qint32(f.BlockCRC.size()));
    for (const quint32 c : f.BlockCRC)
      w.u32(c);
    w.i32(qint32(f.BlockFound.size()));
    for (const quint8 b : f.BlockFound)
      w.u8(b);
    w.boolean(f.Seen);
    w.i32(f.FoundCount);
    w.i32(f.BlockCount);
    // These flags are stored per file, so reading them for the wrong version would shift the rest
    // of this file's record and all files after it.
    if (v >= 5)
      w.boolean(f.JoinTarget);
    if (v >= 6)
      w.boolean(f.Missing);
  }
  w.i32(qint32(p.Volumes.size()));
  for (const Trecblckinfo &vol : p.Volumes) {
    w.string(vol.Name);
    w.i64(vol.Size);
    w.u8(0);
    w.i32(vol.BlockCount);
    w.i32(vol.DeclaredBlocks);
  }
  return w.data();
}

} // namespace

TEST(Par2StateFile, RoundTripKeepsEveryStoredField) {
  const auto sets = sampleSets();
  // Set on the first set only, so that the checks at the end can tell a stored value from one
  // applied to both.
  sets[0]->FetchingMoreBlocks = true;
  const QByteArray bytes = WritePar2InfoBytes(view(sets));
  EXPECT_TRUE(bytes.startsWith(QByteArray("Ver\x08", 4)));
  std::vector<std::unique_ptr<TPar2>> back;
  ASSERT_TRUE(ReadPar2InfoBytes(bytes, back));
  ASSERT_EQ(back.size(), size_t(2));
  // Comparing the bytes of a second write covers all that the writer stores. A field the writer
  // itself left out would be missed that way, hence the checks by name below.
  EXPECT_EQ(WritePar2InfoBytes(view(back)), bytes);
  const TPar2 &p = *back[0];
  EXPECT_EQ(p.CollectionName, QStringLiteral("Name ä"));
  EXPECT_EQ(p.Password, QStringLiteral("secret"));
  EXPECT_EQ(p.Files[1].BlockCRC[2], 0x80000002u);
  EXPECT_TRUE(p.Files[1].JoinTarget);
  EXPECT_TRUE(p.Files[0].Missing);
  EXPECT_TRUE(p.IsKnownExponent(7));
  EXPECT_TRUE(p.ExecuteCommand.isEmpty());
  EXPECT_EQ(p.DeleteArchives, 0);
  EXPECT_FALSE(p.CandidatesBuilt);
  EXPECT_TRUE(back[1]->IsSfv);
  EXPECT_TRUE(p.FetchingMoreBlocks);
  EXPECT_FALSE(back[1]->FetchingMoreBlocks);
}

// par2info-version7.zdk holds sampleSets() as the program wrote them before
// it recorded its post-processing steps there (version 7): such a file still
// loads, every field as it was, no step pending.
TEST(Par2StateFile, AFileWrittenBeforeTheStepsWereRecordedStillLoads) {
  const QString path =
      QStringLiteral(ZENDRIK_SOURCE_DIR "/tests/postprocess/data/par2info-version7.zdk");
  std::vector<std::unique_ptr<TPar2>> back;
  QString error;
  ASSERT_TRUE(ReadPar2InfoFile(path, back, &error)) << qPrintable(error);
  ASSERT_EQ(back.size(), size_t(2));
  // Both sides are written in the current format, so the comparison is of content and not of
  // version. It also ties sampleSets() to the stored file: changing a stored value there makes
  // this test fail.
  EXPECT_EQ(WritePar2InfoBytes(view(back)), WritePar2InfoBytes(view(sampleSets())));
  EXPECT_EQ(back[0]->UnrarState, 3);
  EXPECT_FALSE(back[0]->FetchingMoreBlocks);
  EXPECT_EQ(back[0]->Password, QStringLiteral("secret"));
  EXPECT_TRUE(back[1]->IsSfv);
}

TEST(Par2StateFile, OlderVersionsReadWithTheirFieldsOnly) {
  const auto sets = sampleSets();
  // Without this the version 8 record would hold the default, and the check of that field could
  // not tell whether it was read.
  sets[0]->FetchingMoreBlocks = true;
  for (int v = 0; v <= 9; ++v) {
    SCOPED_TRACE(v);
    // Version 0 had no header at all: its file begins directly with the first record.
    QByteArray bytes = v == 0 ? QByteArray() : QByteArray("Ver", 3) + char(v);
    // Version 9 stands for a file from a newer program. Its header says 9 but its records have the
    // layout of 8, and the reader is expected to take them as such.
    const int recordVersion = qMin(v, 8);
    for (const auto &s : sets) {
      bytes += oldRecord(*s, recordVersion);
    }
    std::vector<std::unique_ptr<TPar2>> back;
    ASSERT_TRUE(ReadPar2InfoBytes(bytes, back));
    ASSERT_EQ(back.size(), size_t(2));
    const TPar2 &p = *back[0];
    // Each expectation flips at the version that brought the field; below it the default must come
    // back. Password, for example, is empty for 0 and 1 and filled from 2 on.
    EXPECT_EQ(p.UnrarDir.isEmpty(), recordVersion < 3);
    EXPECT_EQ(p.Password.isEmpty(), recordVersion < 2);
    EXPECT_EQ(p.CollectionName.isEmpty(), recordVersion < 1);
    EXPECT_EQ(p.UnrarState, recordVersion < 1 ? 0 : 3);
    EXPECT_EQ(p.Finished, recordVersion >= 4);
    EXPECT_EQ(p.Files[1].JoinTarget, recordVersion >= 5);
    EXPECT_EQ(p.Files[0].Missing, recordVersion >= 6);
    EXPECT_EQ(back[1]->IsSfv, recordVersion >= 7);
    EXPECT_EQ(p.FetchingMoreBlocks, recordVersion >= 8);
    // These two lie behind fields that depend on the version, so they come out right only if the
    // reader skipped exactly the absent ones.
    EXPECT_EQ(p.Files[1].FoundCount, 2);
    EXPECT_EQ(p.Folder, QStringLiteral("/dl/x/"));
  }
}

TEST(Par2StateFile, DamagedFilesKeepTheSetsBeforeTheDamage) {
  const auto sets = sampleSets();
  std::vector<const TPar2 *> three = view(sets);
  // The first set again, as a third record: damage there leaves two whole records in front of it.
  three.push_back(sets[0].get());
  const QByteArray full = WritePar2InfoBytes(three);
  // Its size is also the offset at which the third record starts in full, so a cut 40 bytes later
  // falls inside that record.
  const QByteArray firstTwo = WritePar2InfoBytes(view(sets));
  // Here sets is the number that must survive and ok the reader's result. A file ending right
  // after its header, or after the three letters alone, counts as empty and not as damaged.
  struct Case {
    const char *what;
    QByteArray bytes;
    size_t sets;
    bool ok;
  } cases[] = {
      {"cut inside the third record", full.left(firstTwo.size() + 40), 2, false},
      {"torn at its very end", full.chopped(1), 2, false},
      {"three bytes", QByteArray("Ver"), 0, true},
      {"header only", QByteArray("Ver\x07", 4), 0, true},
      {"huge string length", QByteArray("Ver\x07", 4) + QByteArray("\xff\xff\xff\x7f", 4), 0,
       false},
      {"negative count",
       firstTwo + QByteArray(4, '\0') + QByteArray(4, '\0') + QByteArray("\x00\x00\x00\x00", 4) +
           QByteArray(200, '\xff'),
       2, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::unique_ptr<TPar2>> back;
    QString error;
    // The list is filled even when the result is false, so a caller can go on with the sets read
    // before the damage.
    EXPECT_EQ(ReadPar2InfoBytes(c.bytes, back, &error), c.ok);
    EXPECT_EQ(back.size(), c.sets);
    EXPECT_EQ(error.isEmpty(), c.ok);
  }
}

TEST(Par2StateFile, SaveReplacesWholeAndAnEmptyListDeletesTheFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("par2info.zdk"));
  const auto sets = sampleSets();
  ASSERT_TRUE(SavePar2InfoFile(path, view(sets)));
  // The file holds the passwords of the sets, so neither the group nor others may read it.
  EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
  // A torn write of another program run: the complete file is replaced in
  // one step; no temporary file stays behind.
  std::vector<const TPar2 *> one{sets[1].get()};
  ASSERT_TRUE(SavePar2InfoFile(path, one));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("par2info.zdk")});
  std::vector<std::unique_ptr<TPar2>> back;
  ASSERT_TRUE(ReadPar2InfoFile(path, back));
  ASSERT_EQ(back.size(), size_t(1));
  EXPECT_TRUE(back[0]->IsSfv);
  ASSERT_TRUE(SavePar2InfoFile(path, {}));
  EXPECT_FALSE(QFile::exists(path));
  back.clear();
  // A file that is not there reads as success with no sets, which matches saving an empty list by
  // deleting it.
  EXPECT_TRUE(ReadPar2InfoFile(path, back));
  EXPECT_TRUE(back.empty());
}

// Repairs stay in the journal until they leave it; a torn end keeps the
// entries before it, and an empty journal is no file.
TEST(Par2RepairJournalFile, EntriesStayUntilRemoved) {
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath(QStringLiteral("misc")));
  Par2RepairJournal journal(dir.path() + QLatin1Char('/'));
  const Par2RepairJournal::Entry a{QStringLiteral("/dl/a.par2"),
                                   QStringLiteral("a.par2"),
                                   {QStringLiteral("a.bin"), QStringLiteral("b c.bin")},
                                   {QStringLiteral("/dl/gamma.txt")}}; // an extra file for par2
  const Par2RepairJournal::Entry b{
      QStringLiteral("/dl/b.vol00+01.par2"), QStringLiteral("b.par2"), {QStringLiteral("b.bin")}};
  journal.Add(a);
  journal.Add(b);
  journal.Add(a); // again: still once
  // Adding a again also moved it to the end, behind b. The cut below depends on this order.
  EXPECT_EQ(journal.Entries(), (QList<Par2RepairJournal::Entry>{b, a}));
  QFile file(journal.Path());
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  // Three bytes less damage only the last entry, which is a; b before it stays readable. The next
  // check also shows that Entries() reads the file anew, as the journal was not told of the
  // change.
  ASSERT_TRUE(file.resize(file.size() - 3));
  file.close();
  EXPECT_EQ(journal.Entries(), QList<Par2RepairJournal::Entry>{b});
  // With b gone no readable entry is left, so the file goes too, along with the torn remains of a.
  journal.Remove(b.SetPath);
  EXPECT_TRUE(journal.Entries().isEmpty());
  EXPECT_FALSE(QFile::exists(journal.Path()));
  // A journal written before the extra files were kept still loads.
  TStateWriter older;
  older.bytes("ZPR1", 4);
  older.string(b.SetPath);
  older.string(b.IndexFileName);
  // The number of file names, followed by that one name. The older entry ends there, and b fits
  // the comparison because it has no extra files.
  older.i32(1);
  older.string(b.FileNames.first());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(older.data());
  file.close();
  EXPECT_EQ(journal.Entries(), QList<Par2RepairJournal::Entry>{b});
}
