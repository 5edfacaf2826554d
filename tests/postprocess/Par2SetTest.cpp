// Loading PAR2 sets made by the par2 program, hostile packets, SFV lists and
// the whole-file matches.
#include "Par2Fixture.h"
#include "Par2PacketBuilder.h"
#include "postprocess/Par2Names.h"
#include "postprocess/TPar2.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace par2fixture;
namespace pk = par2packets;

namespace {

// Checks how a PAR2 or SFV set is loaded and how whole files are matched to it. Real sets come
// from the par2 program through makeSet, which a test must call before it uses a, b or
// volumeNames; hostile input is put together packet by packet instead. Both kinds are written to a
// temporary folder that each test gets afresh, then loaded into a TPar2 whose counts, names and
// hashes are compared with the source bytes. The last test also lets the set rename files on disk,
// so the order of its steps matters.
class Par2SetTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(par2Available());
    folder = dir.path() + QLatin1Char('/');
  }
  QString path(const QString &name) const { return folder + name; }
  // Two data files and a set with volumes.
  void makeSet(int blockSize = 4096, int recovery = 8, int volumes = 3) {
    // Neither length is a multiple of 4096, so both files end in a short block. The fixed second
    // arguments differ, which gives the two files separate contents.
    a = randomBytes(100000, 1);
    b = randomBytes(30001, 2);
    ASSERT_TRUE(writeFileBytes(path(QStringLiteral("a.bin")), a));
    ASSERT_TRUE(writeFileBytes(path(QStringLiteral("b.bin")), b));
    ASSERT_TRUE(par2Create(folder, QStringLiteral("set.par2"),
                           {QStringLiteral("a.bin"), QStringLiteral("b.bin")}, blockSize, recovery,
                           volumes));
    // The pattern leaves out the index file set.par2. Sorting by name gives the volume tests a
    // stable first and last entry.
    volumeNames =
        QDir(folder).entryList({QStringLiteral("set.vol*.par2")}, QDir::Files, QDir::Name);
  }
  QTemporaryDir dir;
  QString folder;
  QByteArray a, b;
  QStringList volumeNames;
};

TPar2Digest md5Of(const QByteArray &data) {
  return Par2DigestFrom(QCryptographicHash::hash(data, QCryptographicHash::Md5));
}

} // namespace

TEST_F(Par2SetTest, IndexFileGivesTheCompleteSet) {
  makeSet();
  TPar2 set;
  TPar2LoadResult r;
  set.LoadPar2File(path(QStringLiteral("set.par2")), r);
  ASSERT_TRUE(r.Success);
  EXPECT_TRUE(set.Complete);
  EXPECT_TRUE(set.MainSeen);
  EXPECT_EQ(set.SliceSize, 4096);
  EXPECT_EQ(set.FileCount, 2);
  EXPECT_EQ(set.TotalBlocks, 25 + 8); // ceil(100000/4096) + ceil(30001/4096)
  EXPECT_EQ(r.Blocks, set.TotalBlocks);
  // Added counts recovery blocks, and the index file carries none, so it stays 0 although the load
  // succeeds.
  EXPECT_EQ(r.Added, 0);
  EXPECT_EQ(set.RecoveryBlocks, 0);
  EXPECT_TRUE(set.HasCreator);
  EXPECT_TRUE(set.Creator.contains(QStringLiteral("par2cmdline")));
  EXPECT_EQ(set.SetFileName, QStringLiteral("set.par2"));
  EXPECT_EQ(set.IndexFileName, QStringLiteral("set.par2"));
  EXPECT_EQ(set.Folder, folder);
  ASSERT_GE(set.FindFileById(set.Files[0].Id), 0);
  for (const Tfileinfo &f : set.Files) {
    EXPECT_EQ(f.BlockMD5.size(), size_t(f.BlockCount));
    // The order of the files inside the set is not assumed; the name decides which source bytes to
    // compare with.
    const QByteArray &data = f.Name == QStringLiteral("a.bin") ? a : b;
    EXPECT_EQ(f.Length, data.size());
    EXPECT_EQ(f.MD5, md5Of(data));
    EXPECT_EQ(f.MD5First16K, md5Of(data.left(16384)));
  }
}

TEST_F(Par2SetTest, VolumeFirstThenFurtherVolumes) {
  makeSet(4096, 8, 3);
  ASSERT_GE(volumeNames.size(), 2);
  // Starting from a volume instead of the index shows that a volume alone describes the whole set.
  // SetFileName then keeps the loaded file's name, while IndexFileName is still set.par2.
  const QString first = volumeNames.last();
  TPar2 set;
  TPar2LoadResult r;
  set.LoadPar2File(path(first), r);
  ASSERT_TRUE(r.Success);
  EXPECT_EQ(set.SetFileName, first);
  EXPECT_EQ(set.IndexFileName, QStringLiteral("set.par2"));
  ASSERT_EQ(set.VolumeCount, 1);
  // The count declared by the volume's file name must agree with the packets really read from it,
  // which the next check ties to Added.
  EXPECT_EQ(set.Volumes[0].DeclaredBlocks, DeclaredVolumeBlocks(first));
  EXPECT_EQ(set.Volumes[0].BlockCount, r.Added);
  EXPECT_EQ(set.RecoveryBlocks, r.Added);

  // The first volume is already counted here, so the loop below leaves out the last name in the
  // list. Adding it again would push the total past the 8 blocks made.
  int total = set.RecoveryBlocks;
  for (const QString &v : volumeNames.mid(0, volumeNames.size() - 1)) {
    TPar2LoadResult rv;
    set.LoadRecoveryVolume(path(v), rv);
    EXPECT_TRUE(rv.Success) << v.toStdString();
    EXPECT_EQ(rv.Blocks, DeclaredVolumeBlocks(v));
    total += set.Volumes.back().BlockCount;
  }
  EXPECT_EQ(set.RecoveryBlocks, 8);
  EXPECT_EQ(total, 8);
  // Eight different exponents are known after all volumes, one per recovery block, so no block was
  // counted twice.
  EXPECT_EQ(set.KnownExponents.size(), size_t(8));
  // The same volume again adds nothing; the index file is no volume.
  TPar2LoadResult again;
  set.LoadRecoveryVolume(path(first), again);
  EXPECT_FALSE(again.Success);
  set.LoadRecoveryVolume(path(QStringLiteral("set.par2")), again);
  EXPECT_FALSE(again.Success);
  EXPECT_EQ(set.RecoveryBlocks, 8);
  EXPECT_TRUE(ReadPar2SetId(path(QStringLiteral("set.par2")), set.SetId));
}

TEST_F(Par2SetTest, DamagedAndHostilePacketsAreRejectedWithoutHarm) {
  // The ids and the hash are plain 16-byte fills. The valid set describes one file of 8192 bytes
  // in blocks of 4096, which gives the 2 blocks that its checksum packet lists.
  const QByteArray sid(16, 's');
  const QByteArray fid(16, 'f');
  const QByteArray md5(16, 'm');
  const QByteArray good = pk::fileDesc(sid, fid, md5, 8192, "a.bin") + pk::ifsc(sid, fid, 2) +
                          pk::mainPacket(sid, 4096, {fid});
  // Byte 70 lies behind the 64-byte packet header, in the part covered by the packet's MD5.
  // Flipping one bit there makes the stored hash wrong while magic and length stay valid.
  QByteArray wrongMd5 = pk::fileDesc(sid, fid, md5, 8192, "a.bin");
  wrongMd5[70] = char(wrongMd5[70] ^ 1);
  // A damaged packet whose length covers the valid packets behind it.
  const QByteArray nested = QByteArray("PAR2\0PKT", 8) + pk::le64(1000) + QByteArray(48, 'z') +
                            good + QByteArray(1000, 'p');
  // The field complete is the expected load result; slice and name are compared only when it is
  // true. A set without a Main packet still loads, with slice 0, since file description and block
  // checksums are there.
  struct Case {
    const char *what;
    QByteArray bytes;
    bool complete;
    qint64 slice;
    QString name;
  } cases[] = {
      {"valid", good, true, 4096, QStringLiteral("a.bin")},
      {"valid behind garbage", QByteArray(70000, 'x') + good, true, 4096, QStringLiteral("a.bin")},
      {"magic inside a damaged packet", nested, true, 4096, QStringLiteral("a.bin")},
      {"wrong md5", wrongMd5 + pk::ifsc(sid, fid, 2), false, 0, QString()},
      {"length not a multiple of 4",
       pk::packet(sid, Par2TypeCreator, QByteArray(8, 'c'), 90) + good, true, 4096,
       QStringLiteral("a.bin")},
      {"length below a header", pk::packet(sid, Par2TypeCreator, QByteArray(), 16) + good, true,
       4096, QStringLiteral("a.bin")},
      {"length beyond the file", good + pk::packet(sid, Par2TypeCreator, {}, 1LL << 40), true, 4096,
       QStringLiteral("a.bin")},
      {"huge length field", pk::packet(sid, Par2TypeMain, pk::le64(4096), 0x7ffffffcLL), false, 0,
       QString()},
      {"truncated inside the IFSC",
       pk::fileDesc(sid, fid, md5, 8192, "a.bin") + pk::ifsc(sid, fid, 2).chopped(10), false, 0,
       QString()},
      {"huge block size",
       pk::fileDesc(sid, fid, md5, 8192, "a.bin") + pk::ifsc(sid, fid, 2) +
           pk::mainPacket(sid, 1LL << 40, {fid}),
       false, 0, QString()},
      {"block size not a multiple of 4",
       pk::fileDesc(sid, fid, md5, 8192, "a.bin") + pk::ifsc(sid, fid, 2) +
           pk::mainPacket(sid, 4097, {fid}),
       false, 0, QString()},
      {"huge file count in Main",
       pk::fileDesc(sid, fid, md5, 8192, "a.bin") + pk::ifsc(sid, fid, 2) +
           pk::mainPacket(sid, 4096, {fid}, 0xffffffffu),
       true, 4096, QStringLiteral("a.bin")},
      {"length does not fit the blocks",
       pk::fileDesc(sid, fid, md5, 1LL << 50, "a.bin") + pk::ifsc(sid, fid, 2) +
           pk::mainPacket(sid, 4096, {fid}),
       false, 0, QString()},
      {"path in the name",
       pk::fileDesc(sid, fid, md5, 8192, "../../.config/autostart/x.desktop") +
           pk::ifsc(sid, fid, 2) + pk::mainPacket(sid, 4096, {fid}),
       true, 4096, QStringLiteral("x.desktop")},
      {"name that is only dots", pk::fileDesc(sid, fid, md5, 8192, "..") + pk::ifsc(sid, fid, 2),
       false, 0, QString()},
      {"no Main packet", pk::fileDesc(sid, fid, md5, 8192, "a.bin") + pk::ifsc(sid, fid, 2), true,
       0, QStringLiteral("a.bin")},
      {"missing IFSC", pk::fileDesc(sid, fid, md5, 8192, "a.bin"), false, 0, QString()},
      {"empty", QByteArray(), false, 0, QString()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = path(QStringLiteral("t.par2"));
    ASSERT_TRUE(writeFileBytes(file, c.bytes));
    // A new set per case keeps packets accepted from one input from completing the next; the file
    // t.par2 is simply overwritten.
    TPar2 set;
    TPar2LoadResult r;
    set.LoadPar2File(file, r);
    EXPECT_EQ(r.Success, c.complete);
    if (c.complete) {
      EXPECT_EQ(set.SliceSize, c.slice);
      ASSERT_EQ(set.Files.size(), size_t(1));
      EXPECT_EQ(set.Files[0].Name, c.name);
      // Without a Main packet there is no block size to divide the length by, yet the count must
      // still be 2.
      EXPECT_EQ(set.TotalBlocks, 2);
    } else if (!c.bytes.isEmpty() && set.Files.size() == 1 && set.MainSeen == false &&
               set.SliceSize == 0) {
      EXPECT_FALSE(set.Complete);
    }
  }
}

TEST_F(Par2SetTest, SfvLists) {
  // An entry needs a space before eight hex digits. The creator is expected even where no entry is
  // found, as in the list of comments only.
  struct Case {
    const char *what;
    QByteArray text;
    int entries;
    QString creator;
  } cases[] = {
      {"entry", "file.rar 1234ABCD\r\n", 1, QString()},
      {"tab before the crc", "file.rar\t1234ABCD\n", 0, QString()},
      {"not hex", "file.rar 1234abcg\n", 0, QString()},
      {"comments only", "; hello\n; 1 2 3\n", 0, QStringLiteral("hello")},
      {"creator and size",
       "; made by me\n; 1048576  12:00.00 2010-01-01 file.rar\nfile.rar 1234abcd\n", 1,
       QStringLiteral("made by me")},
      {"a CR anywhere is dropped", "fi\rle.rar 1234abcd\r\n", 1, QString()},
      // The rest of an over-long comment line is never read as an entry.
      {"over-long line",
       "; made by me\n; " + QByteArray(70000, 'x') + " evil.rar deadbeef\nfile.rar 1234abcd\n", 1,
       QStringLiteral("made by me")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = path(QStringLiteral("List.SFV"));
    ASSERT_TRUE(writeFileBytes(file, c.text));
    TPar2 set;
    // Loading reports success only if at least one entry was read, but Creator is checked in both
    // outcomes.
    EXPECT_EQ(set.LoadSfvFile(file), c.entries > 0);
    EXPECT_EQ(set.Creator, c.creator);
    if (c.entries > 0) {
      ASSERT_EQ(set.Files.size(), size_t(c.entries));
      EXPECT_TRUE(set.IsSfv);
      EXPECT_EQ(set.Files[0].Name, QStringLiteral("file.rar"));
      // An SFV entry is held as a file with a single block whose CRC is that of the whole file,
      // hence TotalBlocks of 1. Upper and lower case digits give the same value.
      EXPECT_EQ(set.Files[0].BlockCRC[0], 0x1234abcdu);
      EXPECT_EQ(set.TotalBlocks, 1);
      EXPECT_EQ(set.SetFileName, QStringLiteral("List.SFV"));
      // The set id is the MD5 of the lower-case list name followed by its size in bytes. The first
      // case has 8 + 1 + 8 + 2 = 19 bytes, so the hashed text is "list.sfv19", although the file
      // is called List.SFV.
      const QByteArray id = QCryptographicHash::hash(
          QByteArray("list.sfv") + QByteArray::number(c.text.size()), QCryptographicHash::Md5);
      EXPECT_EQ(Par2DigestBytes(set.SetId), id);
      // The length can come only from the comment line that names the file, as the entry itself
      // holds just name and CRC.
      if (c.text.contains("1048576")) {
        EXPECT_EQ(set.Files[0].Length, 1048576);
      }
    }
  }
}

TEST_F(Par2SetTest, WholeFileMatchesMarkOnceAndRenameWithoutReplacing) {
  makeSet();
  TPar2 set;
  TPar2LoadResult r;
  set.LoadPar2File(path(QStringLiteral("set.par2")), r);
  ASSERT_TRUE(r.Success);
  const int aIndex = set.Files[0].Name == QStringLiteral("a.bin") ? 0 : 1;
  const int aBlocks = set.Files[size_t(aIndex)].BlockCount;

  // Found under another case of its name: marked, and given the set's name.
  ASSERT_TRUE(QFile::rename(path(QStringLiteral("a.bin")), path(QStringLiteral("A.BIN"))));
  // The return value is the number of blocks newly marked, here 25 for 100000 bytes. The same file
  // offered again adds 0, which keeps FoundBlocks from growing twice.
  EXPECT_EQ(set.MarkFileByNameAndMD5(md5Of(a), path(QStringLiteral("A.BIN"))), aBlocks);
  EXPECT_TRUE(QFile::exists(path(QStringLiteral("a.bin"))));
  // This holds only on a file system that tells upper from lower case.
  EXPECT_FALSE(QFile::exists(path(QStringLiteral("A.BIN"))));
  EXPECT_EQ(set.MarkFileByNameAndMD5(md5Of(a), path(QStringLiteral("a.bin"))), 0);
  EXPECT_EQ(set.FoundBlocks, aBlocks);

  // b under another name: renamed back, unless a file of that name exists.
  ASSERT_TRUE(QFile::rename(path(QStringLiteral("b.bin")), path(QStringLiteral("other.bin"))));
  // Occupies the name with other content, so the match must count the blocks of b without renaming
  // over this file.
  ASSERT_TRUE(writeFileBytes(path(QStringLiteral("b.bin")), "keep me"));
  EXPECT_GT(set.MarkFileByMD5(md5Of(b), path(QStringLiteral("other.bin"))), 0);
  EXPECT_EQ(fileBytes(path(QStringLiteral("b.bin"))), QByteArray("keep me"));
  EXPECT_TRUE(QFile::exists(path(QStringLiteral("other.bin"))));
  QFile::remove(path(QStringLiteral("b.bin")));
  // Marking and renaming are independent: the blocks were counted by the earlier call, so this one
  // returns 0, yet it still moves the file to the name that is now free.
  EXPECT_EQ(set.MarkFileByMD5(md5Of(b), path(QStringLiteral("other.bin"))), 0);
  EXPECT_EQ(fileBytes(path(QStringLiteral("b.bin"))), b);
  EXPECT_EQ(set.FoundBlocks, set.TotalBlocks);
  // The per-file counts must add up to the set's total, 25 + 8 = 33, since both are kept
  // separately.
  int sum = 0;
  for (const Tfileinfo &f : set.Files) {
    sum += f.FoundCount;
  }
  EXPECT_EQ(sum, set.FoundBlocks);

  // A reset has to clear the total and the per-file counts together, or the sum checked above
  // would no longer match.
  set.ResetFoundBlocks();
  EXPECT_EQ(set.FoundBlocks, 0);
  EXPECT_EQ(set.Files[0].FoundCount, 0);
}
