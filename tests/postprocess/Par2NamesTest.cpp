// Name rules of PAR2 and SFV files, and the sets' block index.
#include "postprocess/Par2Names.h"

#include "postprocess/TIntegerList.h"

#include <gtest/gtest.h>

// Kind 1 is a volume name, 2 is no PAR2 name and 0 is the rest. The declared blocks are the number
// after "+" or "-": "vol07+08" gives 8, "vol000-003" gives 3. An unreadable count keeps kind 1
// with 0 blocks, while "vol1" with no second part is kind 0.
TEST(Par2Names, KindsAndDeclaredBlocks) {
  struct Case {
    const char *name;
    int kind;
    int declared;
  } cases[] = {
      {"x.par2", 0, 0},          {"X.PAR2", 0, 0},
      {"x.vol07+08.par2", 1, 8}, {"x.vol1.par2", 0, 0},
      {"x.rar", 2, 0},           {"x.vol000-003.par2", 1, 3},
      {"x.vol07+xx.par2", 1, 0}, {"dir/x.VOL07+08.PAR2", 1, 8},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Par2FileKind(QString::fromLatin1(c.name)), c.kind);
    EXPECT_EQ(DeclaredVolumeBlocks(QString::fromLatin1(c.name)), c.declared);
  }
  EXPECT_EQ(IndexNameOfVolume(QStringLiteral("x.vol07+08.par2")), QStringLiteral("x.par2"));
}

TEST(Par2Names, HexCommentsAndMasks) {
  EXPECT_TRUE(IsHexText(QString()));
  EXPECT_TRUE(IsHexText(QStringLiteral("1234ABCD")));
  EXPECT_FALSE(IsHexText(QStringLiteral("1234abcg")));
  // The size stands at the start of a comment line that names the file; a line with the name alone
  // gives 0.
  EXPECT_EQ(SfvCommentFileSize(QStringLiteral("file.rar"),
                               {QStringLiteral("1048576  12:00.00 2010-01-01 file.rar")}),
            1048576);
  EXPECT_EQ(SfvCommentFileSize(QStringLiteral("file.rar"), {QStringLiteral("file.rar")}), 0);
  EXPECT_TRUE(Par2MaskMatches(QStringLiteral("movie.mkv.???"), QStringLiteral("Movie.MKV.001")));
  EXPECT_FALSE(Par2MaskMatches(QStringLiteral("movie.mkv.???"), QStringLiteral("movie.mkv.0001")));
  EXPECT_TRUE(Par2MaskMatches(QStringLiteral("x.vol*.par2"), QStringLiteral("x.vol00+01.par2")));
}

TEST(Par2Names, OutsideNamesBecomeBareNamesInTheFolder) {
  // Both kinds of slash separate folders and only the last part is kept; ".." leaves an empty
  // name.
  EXPECT_EQ(Par2SafeName(QStringLiteral("../../.config/autostart/x.desktop")),
            QStringLiteral("x.desktop"));
  EXPECT_EQ(Par2SafeName(QStringLiteral("..\\..\\evil.exe")), QStringLiteral("evil.exe"));
  EXPECT_EQ(Par2SafeName(QStringLiteral("..")), QString());
  // A name with a folder part is refused here, not cut down to "b".
  EXPECT_EQ(Par2PathInFolder(QStringLiteral("/d/"), QStringLiteral("a/b")), QString());
  EXPECT_EQ(Par2PathInFolder(QStringLiteral("/d/"), QStringLiteral("ok.bin")),
            QStringLiteral("/d/ok.bin"));
}

TEST(TIntegerList, OrderOfEqualKeysAndUnsignedKeys) {
  TIntegerList list;
  list.Add(5, 1, 1);
  list.Add(3, 0, 0);
  list.Add(5, 2, 2);
  list.Add(0x80000001u, 7, 7);
  list.Add(0x7fffffffu, 6, 6);
  // Keys sort as unsigned numbers: as signed ones, 0x80000001 would be negative and come first.
  EXPECT_EQ(list.Keys, (std::vector<quint32>{3, 5, 5, 0x7fffffffu, 0x80000001u}));
  list.BuildIndex();
  TLongwordarray p1, p2;
  ASSERT_TRUE(list.FindAll(5, p1, p2));
  // Entries of an equal key come back with the last added first.
  EXPECT_EQ(p1, (TLongwordarray{2, 1}));
  p1.clear();
  EXPECT_FALSE(list.FindAll(0x12000000u, p1, p2));
  EXPECT_FALSE(list.FindAll(4, p1, p2));
  TIntegerList strict;
  strict.Duplicates = TIntegerList::DupError;
  strict.Add(9, 0, 0);
  EXPECT_THROW(strict.Add(9, 0, 0), std::runtime_error);
}
