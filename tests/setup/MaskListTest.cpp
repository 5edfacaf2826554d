// File-mask settings as the options dialog's check lists read and store them.
#include "setup/MaskList.h"

#include <gtest/gtest.h>

TEST(MaskList, TokensWithAndWithoutTheirFlag) {
  const QList<TMaskRow> rows = ParseMaskList("1*.nfo|0*.jpg||*.txt");
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0], (TMaskRow{"*.nfo", true}));
  EXPECT_EQ(rows[1], (TMaskRow{"*.jpg", false}));
  EXPECT_EQ(rows[2], (TMaskRow{"*.txt", false}));
  EXPECT_EQ(JoinMaskList(rows), "1*.nfo|0*.jpg|0*.txt");
  EXPECT_EQ(JoinMaskList({}), "");
  EXPECT_TRUE(ParseMaskList("").isEmpty());
}

TEST(MaskList, TypedMasksAreTrimmedAndNeverSplit) {
  EXPECT_EQ(CleanMask("  *.srr "), "*.srr");
  EXPECT_EQ(CleanMask("   "), "");
  EXPECT_EQ(CleanMask("*.a|*.b"), ""); // would become two rows at the next load
}
