// The block scan against the par2 program: per damage pattern, the blocks
// found in a file equal what "par2 verify" reports for the same file.
#include "Par2Fixture.h"
#include "foundation/Crc32.h"
#include "postprocess/Par2BlockFiles.h"
#include "postprocess/TPar2.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

using namespace par2fixture;

namespace {

struct Damage {
  const char *what;
  // Writes the files to scan into folder from the original data; returns
  // their names in scan order.
  std::function<QStringList(const QString &folder, const QByteArray &data)> make;
};

QStringList one(const QString &folder, const QString &name, const QByteArray &bytes) {
  writeFileBytes(folder + name, bytes);
  return {name};
}

QByteArray flip(QByteArray d, std::initializer_list<qint64> at) {
  for (const qint64 i : at) {
    d[i] = char(d[i] ^ 0x5a);
  }
  return d;
}

// Pieces of a little more than three blocks each: every piece holds whole
// blocks (so its place in the joined file is known) and a boundary block.
QStringList pieces(const QString &folder, const QByteArray &data, qint64 blockSize) {
  const qint64 pieceSize = 3 * blockSize + 1000;
  QStringList names;
  for (qint64 at = 0, n = 1; at < data.size(); at += pieceSize, ++n) {
    const QString name = QStringLiteral("data.bin.%1").arg(n, 3, 10, QLatin1Char('0'));
    writeFileBytes(folder + name, data.mid(at, pieceSize));
    names << name;
  }
  return names;
}

const QString DataName = QStringLiteral("data.bin");
qint64 CurrentBlockSize = 4096;

const Damage Damages[] = {
    {"intact", [](const QString &f, const QByteArray &d) { return one(f, DataName, d); }},
    {"one damaged byte",
     [](const QString &f, const QByteArray &d) { return one(f, DataName, flip(d, {70001})); }},
    {"damage in three blocks",
     [](const QString &f, const QByteArray &d) {
       return one(f, DataName, flip(d, {10, 100000, d.size() - 1}));
     }},
    {"inserted bytes shift the data",
     [](const QString &f, const QByteArray &d) {
       return one(f, DataName, d.left(50000) + QByteArray("inserted!") + d.mid(50000));
     }},
    {"removed bytes shift the data",
     [](const QString &f, const QByteArray &d) {
       return one(f, DataName, d.left(123457) + d.mid(123457 + 13));
     }},
    {"truncated", [](const QString &f,
                     const QByteArray &d) { return one(f, DataName, d.left(d.size() - 70000)); }},
    {"renamed",
     [](const QString &f, const QByteArray &d) { return one(f, QStringLiteral("other.name"), d); }},
    {"renamed and damaged",
     [](const QString &f, const QByteArray &d) {
       return one(f, QStringLiteral("x.rar"), flip(d, {5, 200000}));
     }},
    {"garbage in front",
     [](const QString &f, const QByteArray &d) {
       return one(f, DataName, randomBytes(777, 9) + d);
     }},
    {"much garbage in front and in the middle",
     [](const QString &f, const QByteArray &d) {
       return one(f, DataName,
                  randomBytes(400001, 10) + d.left(150000) + randomBytes(333333, 11) +
                      d.mid(150000));
     }},
    {"split pieces",
     [](const QString &f, const QByteArray &d) { return pieces(f, d, CurrentBlockSize); }},
};

class Par2ScanTest : public ::testing::TestWithParam<int> {};

} // namespace

TEST_P(Par2ScanTest, BlocksFoundPerFileEqualWhatPar2VerifyReports) {
  ASSERT_TRUE(par2Available());
  const int blockSize = GetParam();
  CurrentBlockSize = blockSize;
  QTemporaryDir dir;
  const QString base = dir.path() + QStringLiteral("/origin/");
  QDir().mkpath(base);
  // Not a multiple of any block size: the last block is short.
  const QByteArray data = randomBytes(300001, quint32(blockSize));
  ASSERT_TRUE(writeFileBytes(base + DataName, data));
  ASSERT_TRUE(par2Create(base, QStringLiteral("set.par2"), {DataName}, blockSize, 4,
                         blockSize == 4096 ? 3 : 1));
  const QStringList par2Files = QDir(base).entryList({QStringLiteral("*.par2")}, QDir::Files);

  int caseNo = 0;
  for (const Damage &damage : Damages) {
    SCOPED_TRACE(damage.what);
    const QString folder = dir.path() + QStringLiteral("/case%1/").arg(++caseNo);
    QDir().mkpath(folder);
    for (const QString &p : par2Files) {
      ASSERT_TRUE(QFile::copy(base + p, folder + p));
    }
    const QStringList scanned = damage.make(folder, data);
    QStringList extra = scanned;
    extra.removeAll(DataName);
    QString output;
    const QMap<QString, int> expected =
        par2VerifyCounts(folder, QStringLiteral("set.par2"), extra, &output);

    TPar2 set;
    TPar2LoadResult loaded;
    set.LoadPar2File(folder + QStringLiteral("set.par2"), loaded);
    ASSERT_TRUE(loaded.Success);
    ASSERT_EQ(set.Files.size(), size_t(1));
    const int blocks = set.Files[0].BlockCount;
    int boundaryBlocks = 0;
    for (int k = 0; k < scanned.size(); ++k) {
      const QString &name = scanned[k];
      SCOPED_TRACE(name.toStdString());
      ASSERT_TRUE(expected.contains(name)) << output.toStdString();
      const int want = expected[name] < 0 ? blocks : expected[name];
      TPar2LoadResult r;
      set.ScanFile(folder + name, r);
      // A block that straddles two pieces is in neither; once both pieces
      // are in the joined file it is checked there and counts for the
      // second piece, which the par2 program does not do.
      const bool split = std::string(damage.what) == "split pieces";
      const int extraFound = split && k > 0 ? 1 : 0;
      boundaryBlocks += extraFound;
      EXPECT_EQ(r.Added, want + extraFound);
      EXPECT_EQ(r.Success, r.Added > 0);
    }
    int sum = 0;
    for (const quint8 f : set.Files[0].BlockFound) {
      sum += f;
    }
    EXPECT_EQ(sum, set.FoundBlocks);
    EXPECT_EQ(set.Files[0].FoundCount, set.FoundBlocks);

    if (std::string(damage.what) == "renamed") {
      EXPECT_TRUE(QFile::exists(folder + DataName)); // an intact copy takes the set's name
      EXPECT_FALSE(QFile::exists(folder + scanned[0]));
    }
    if (std::string(damage.what) == "renamed and damaged") {
      // A damaged file under a name the set does not know takes the name of
      // the file its blocks belong to, for the repair to mend in place.
      EXPECT_TRUE(QFile::exists(folder + DataName));
      EXPECT_FALSE(QFile::exists(folder + scanned[0]));
      EXPECT_FALSE(set.Files[0].Intact);
      EXPECT_TRUE(set.ExtraFiles.isEmpty());
    }
    if (std::string(damage.what) == "split pieces") {
      // Every piece went into the joined file, which is the original again.
      EXPECT_EQ(set.FoundBlocks, blocks);
      EXPECT_EQ(fileBytes(folder + DataName), data);
      for (const QString &piece : scanned) {
        EXPECT_FALSE(QFile::exists(folder + piece));
      }
      EXPECT_TRUE(set.Files[0].JoinTarget);
      // The joined file scanned itself is never deleted or written.
      set.ResetFoundBlocks();
      set.ReleaseScanIndex(); // the next scan builds it again
      TPar2LoadResult again;
      set.ScanFile(folder + DataName, again);
      EXPECT_EQ(again.Added, blocks);
      EXPECT_EQ(fileBytes(folder + DataName), data);
      EXPECT_GT(boundaryBlocks, 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, Par2ScanTest, ::testing::Values(4096, 16384, 65536));

namespace {

class Par2ScanEdges : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    folder = dir.path() + QLatin1Char('/');
    data = randomBytes(50000, 5);
    ASSERT_TRUE(writeFileBytes(folder + QStringLiteral("movie.mkv"), data));
    ASSERT_TRUE(
        par2Create(folder, QStringLiteral("m.par2"), {QStringLiteral("movie.mkv")}, 4096, 2, 1));
    TPar2LoadResult r;
    set.LoadPar2File(folder + QStringLiteral("m.par2"), r);
    ASSERT_TRUE(r.Success);
  }
  QTemporaryDir dir;
  QString folder;
  QByteArray data;
  TPar2 set;
};

} // namespace

TEST_F(Par2ScanEdges, PieceStaysWhenTheJoinedFileHasAnotherSize) {
  ASSERT_TRUE(writeFileBytes(folder + QStringLiteral("movie.mkv"), "someone else's file"));
  ASSERT_TRUE(writeFileBytes(folder + QStringLiteral("movie.mkv.001"), data.left(30000)));
  TPar2LoadResult r;
  set.ScanFile(folder + QStringLiteral("movie.mkv.001"), r);
  EXPECT_EQ(r.Added, 30000 / 4096);
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("movie.mkv.001")));
  EXPECT_EQ(fileBytes(folder + QStringLiteral("movie.mkv")), QByteArray("someone else's file"));
  EXPECT_FALSE(set.Files[0].JoinTarget);
}

TEST_F(Par2ScanEdges, RenameNeverReplacesAndNotAPiece) {
  ASSERT_TRUE(writeFileBytes(folder + QStringLiteral("movie.mkv.0001"), data));
  TPar2LoadResult r;
  set.ScanFile(folder + QStringLiteral("movie.mkv.0001"), r);
  EXPECT_EQ(r.Added, set.TotalBlocks);
  EXPECT_FALSE(set.Files[0].JoinTarget);                                 // four digits: no piece
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("movie.mkv.0001"))); // name taken
  EXPECT_EQ(fileBytes(folder + QStringLiteral("movie.mkv")), data);
}

// A damaged file under another name keeps it while the name of its blocks'
// file is taken or may still be taken by a file on its way; it is then one
// of the files the repair reads.
TEST_F(Par2ScanEdges, ADamagedFileTakesItsNameOnlyWhenTheNameIsFree) {
  QByteArray damaged = data;
  damaged[10] = char(damaged[10] ^ 0x40);
  ASSERT_TRUE(writeFileBytes(folder + QStringLiteral("gamma.txt"), damaged));
  struct Case {
    const char *what;
    bool nameTaken;  // a file of that name is there
    bool nameComing; // the queue may still bring a file of that name
    bool renamed;
  };
  const Case cases[] = {
      {"the name is taken", true, false, false},
      {"a file of the name is on its way", false, true, false},
      {"the name is free", false, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(folder + QStringLiteral("movie.mkv"));
    if (c.nameTaken) {
      ASSERT_TRUE(writeFileBytes(folder + QStringLiteral("movie.mkv"), "someone else's file"));
    }
    set.ResetFoundBlocks();
    set.ExtraFiles.clear();
    set.MayTakeName = [&](const QString &) { return !c.nameComing; };
    TPar2LoadResult r;
    set.ScanFile(folder + QStringLiteral("gamma.txt"), r);
    EXPECT_EQ(r.Added, set.TotalBlocks - 1);
    EXPECT_EQ(QFile::exists(folder + QStringLiteral("gamma.txt")), !c.renamed);
    EXPECT_EQ(set.ExtraFiles.isEmpty(), c.renamed);
    if (c.renamed) {
      EXPECT_EQ(fileBytes(folder + QStringLiteral("movie.mkv")), damaged);
    } else if (c.nameTaken) {
      EXPECT_EQ(fileBytes(folder + QStringLiteral("movie.mkv")), QByteArray("someone else's file"));
    }
  }
}

TEST_F(Par2ScanEdges, WithoutBlockSizeOrForAnSfvSetNothingIsFound) {
  TPar2 noMain = set;
  noMain.SliceSize = 0;
  noMain.ResetFoundBlocks();
  TPar2LoadResult r;
  noMain.ScanFile(folder + QStringLiteral("movie.mkv"), r);
  EXPECT_FALSE(r.Success);

  ASSERT_TRUE(writeFileBytes(
      folder + QStringLiteral("list.sfv"),
      QStringLiteral("movie.mkv %1\nempty.bin 00000000\n")
          .arg(UpdateCRC32(0, data.constData(), data.size()), 8, 16, QLatin1Char('0'))
          .toLatin1()));
  TPar2 sfv;
  ASSERT_TRUE(sfv.LoadSfvFile(folder + QStringLiteral("list.sfv")));
  ASSERT_TRUE(
      QFile::copy(folder + QStringLiteral("movie.mkv"), folder + QStringLiteral("copy.mkv")));
  sfv.ScanFile(folder + QStringLiteral("copy.mkv"), r); // right CRC, other name
  EXPECT_FALSE(r.Success);
  ASSERT_TRUE(writeFileBytes(folder + QStringLiteral("empty.bin"), QByteArray()));
  sfv.ScanFile(folder + QStringLiteral("empty.bin"), r);
  EXPECT_FALSE(r.Success);
  sfv.ScanFile(folder + QStringLiteral("movie.mkv"), r);
  EXPECT_TRUE(r.Success);
  EXPECT_EQ(sfv.Files[0].Length, data.size());
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("copy.mkv")));
}

// Blocks of the same content: a window over an extra file finds one of them,
// as par2 itself counts it, not all.
TEST_F(Par2ScanEdges, OneWindowFindsOneOfTheBlocksWithTheSameContentAsPar2Does) {
  QTemporaryDir other;
  const QString f = other.path() + QLatin1Char('/');
  ASSERT_TRUE(writeFileBytes(f + QStringLiteral("z1.bin"), QByteArray(8192, '\0')));
  ASSERT_TRUE(writeFileBytes(f + QStringLiteral("z2.bin"), QByteArray(4096, '\0')));
  ASSERT_TRUE(par2Create(f, QStringLiteral("z.par2"),
                         {QStringLiteral("z1.bin"), QStringLiteral("z2.bin")}, 4096, 1, 1));
  TPar2 zeros;
  TPar2LoadResult r;
  zeros.LoadPar2File(f + QStringLiteral("z.par2"), r);
  ASSERT_TRUE(r.Success);
  // par2 looks at an extra file only while the set's own files are missing.
  ASSERT_TRUE(QFile::remove(f + QStringLiteral("z1.bin")));
  ASSERT_TRUE(QFile::remove(f + QStringLiteral("z2.bin")));
  ASSERT_TRUE(writeFileBytes(f + QStringLiteral("probe.bin"), QByteArray(4096, '\0')));
  const QMap<QString, int> par2 =
      par2VerifyCounts(f, QStringLiteral("z.par2"), {QStringLiteral("probe.bin")});
  ASSERT_EQ(par2.value(QStringLiteral("probe.bin"), -2), 1);
  zeros.ScanFile(f + QStringLiteral("probe.bin"), r);
  // One block per place, as par2 counts: the other blocks of zeros are
  // still to come from their own files.
  EXPECT_EQ(r.Added, 1);
  EXPECT_EQ(zeros.FoundBlocks, 1);
}

// Where blocks repeat or a file ends in zeros, the scan counts what par2
// counts, and no found block makes a damaged file pass for intact.
TEST(Par2ScanLikePar2, RepeatedBlocksShiftsAndZeroTails) {
  ASSERT_TRUE(par2Available());
  constexpr int S = 4096;
  QByteArray data = randomBytes(200000, 77);
  data.replace(6 * S, S, data.mid(5 * S, S));           // block 6 is block 5
  data.replace(180000, 20000, QByteArray(20000, '\0')); // a tail of zeros
  QByteArray twinFlipped = data;
  twinFlipped[5 * S + 100] = char(twinFlipped[5 * S + 100] ^ 0x04);
  // Reached by sliding (after a damaged block), the zero tail's first
  // window is a candidate for every block of zeros.
  QByteArray cutAfterDamage = data.left(data.size() - 6000);
  cutAfterDamage[179000] = char(cutAfterDamage[179000] ^ 0x20);
  struct Case {
    const char *what;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"intact", data},
      {"first byte removed", data.mid(1)},
      {"last byte removed", data.left(data.size() - 1)},
      {"byte inserted at the start", "\x5a" + data},
      {"bit flipped in a block with a twin", twinFlipped},
      {"cut inside the zero tail", data.left(data.size() - 6000)},
      {"cut by more than the zero tail", data.left(data.size() - 30000)},
      {"cut inside the zero tail, damaged before it", cutAfterDamage},
  };
  QTemporaryDir dir;
  const QString base = dir.path() + QStringLiteral("/origin/");
  QDir().mkpath(base);
  ASSERT_TRUE(writeFileBytes(base + DataName, data));
  ASSERT_TRUE(par2Create(base, QStringLiteral("set.par2"), {DataName}, S, 4, 1));
  int n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QString folder = dir.path() + QStringLiteral("/case%1/").arg(++n);
    QDir().mkpath(folder);
    ASSERT_TRUE(
        QFile::copy(base + QStringLiteral("set.par2"), folder + QStringLiteral("set.par2")));
    ASSERT_TRUE(writeFileBytes(folder + DataName, c.bytes));
    QString output;
    const QMap<QString, int> expected =
        par2VerifyCounts(folder, QStringLiteral("set.par2"), {}, &output);
    ASSERT_TRUE(expected.contains(DataName)) << output.toStdString();
    TPar2 set;
    TPar2LoadResult r;
    set.LoadPar2File(folder + QStringLiteral("set.par2"), r);
    ASSERT_TRUE(r.Success);
    set.ScanFile(folder + DataName, r);
    const int blocks = set.Files[0].BlockCount;
    EXPECT_EQ(r.Added, expected[DataName] < 0 ? blocks : expected[DataName])
        << output.toStdString();
    EXPECT_EQ(fileBytes(folder + DataName), c.bytes); // never renamed or changed
  }
}

TEST(Par2Window, TableEntriesEqualTheStepByStepDefinition) {
  for (const qint64 slice : {4LL, 64LL, 4096LL, 1000004LL}) {
    TPar2 set;
    set.SliceSize = slice;
    set.ComputeWindowMask();
    for (int b = 0; b < 256; b += 37) {
      set.ComputeWindowEntry(quint8(b));
      quint32 v = CRC32Table[size_t(b)];
      for (qint64 i = 0; i < slice; ++i) {
        v = CRC32Table[v & 0xff] ^ (v >> 8);
      }
      EXPECT_EQ(set.WindowTable[size_t(b)], v) << slice << " " << b;
    }
    const QByteArray zeros(slice, '\0');
    EXPECT_EQ(set.WindowMask, UpdateCRC32(0, zeros.constData(), zeros.size()));
  }
  EXPECT_TRUE(IsSplitPiece(QStringLiteral("/x/Movie.MKV.001"), QStringLiteral("movie.mkv")));
  EXPECT_FALSE(IsSplitPiece(QStringLiteral("/x/movie.mkv.1"), QStringLiteral("movie.mkv")));
  EXPECT_FALSE(IsSplitPiece(QStringLiteral("/x/movie.mkv"), QStringLiteral("movie.mkv")));
}
