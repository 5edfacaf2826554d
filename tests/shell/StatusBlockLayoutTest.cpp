// The status blocks' bytes: every field at its offset, counted strings cut
// at their maximum (never inside a character), the date as days since
// 30 December 1899, and the same fields read back.
#include "shell/StatusBlockLayout.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Noon gives the date a fraction of exactly one half, which a double holds without rounding. The
// 300 letters are more than a single length byte can count.
TStatusBlockFields sample() {
  TStatusBlockFields f;
  f.RequestTime = QDateTime(QDate(2026, 12, 16), QTime(12, 0));
  f.Version = QStringLiteral("0.39.23");
  f.Connected = true;
  f.Scheduler = true;
  f.SpeedLimit = QStringLiteral("No limit");
  f.Speed = QStringLiteral("1.25 MB/s");
  f.QueueSize = QStringLiteral("12.5 GB");
  f.Eta = QStringLiteral("1h 2m 5s");
  f.Transferred = QStringLiteral("3.00 GB");
  f.FreeSpace = QStringLiteral(" Free: 120.50 GB");
  f.Collection = QString(300, QLatin1Char('n')); // cut to 255
  f.CollectionRemaining = QStringLiteral("1,234 MB");
  f.CollectionEta = QStringLiteral("Unknown");
  return f;
}

// A counted string is one length byte followed by its text. Without the cast a length of 255 could
// turn into -1 where char is signed, and mid() would then return the whole rest of the block.
QByteArray counted(const QByteArray &block, int offset) {
  return block.mid(offset + 1, quint8(block[offset]));
}

TEST(StatusBlockLayout, FieldsStandAtTheirOffsets) {
  const TStatusBlockFields f = sample();
  const QByteArray one = StatusBlockLayout::encode(f, 1);
  const QByteArray two = StatusBlockLayout::encode(f, 2);
  // The sizes follow from the last field of each form: 171 + 1 + 255 = 427, and 448 + 1 + 40 =
  // 489. They are asserted first because the lines below index into the blocks.
  ASSERT_EQ(one.size(), 427);
  ASSERT_EQ(two.size(), 489);
  // 2026-12-16 12:00 local is day 46372.5.
  EXPECT_DOUBLE_EQ(qFromLittleEndian<double>(one.constData()), 46372.5);
  EXPECT_EQ(counted(one, 8), "0.39.23");
  EXPECT_EQ(int(one[19]), 1);
  EXPECT_EQ(int(one[20]), 0);
  EXPECT_EQ(int(one[21]), 1);
  EXPECT_EQ(int(one[22]), 0);
  EXPECT_EQ(counted(one, 23), "No limit");
  EXPECT_EQ(counted(one, 40), "1.25 MB/s");
  EXPECT_EQ(counted(one, 57), "12.5 GB");
  EXPECT_EQ(counted(one, 78), "1h 2m 5s");
  EXPECT_EQ(counted(one, 109), "3.00 GB");
  EXPECT_EQ(counted(one, 140), " Free: 120.50 GB");
  EXPECT_EQ(quint8(one[171]), 255);
  EXPECT_EQ(counted(one, 171), QByteArray(255, 'n'));
  // Form 2 is form 1 unchanged with two more strings behind it, so the earlier offsets serve both.
  EXPECT_EQ(two.left(427), one);
  EXPECT_EQ(counted(two, 427), "1,234 MB");
  EXPECT_EQ(counted(two, 448), "Unknown");
}

TEST(StatusBlockLayout, LongTextsAreCutAtTheirMaximumNeverInsideACharacter) {
  TStatusBlockFields f;
  f.Version = QStringLiteral("0.39.23-extra-long");
  // The field runs from 40 to 57: a length byte and 16 for text. Fifteen digits and the two bytes
  // of ü make 17, so the whole ü is dropped and 15 bytes remain.
  f.Speed = QStringLiteral("123456789012345ü"); // ü's two bytes would end at 17
  f.CollectionEta = QString(50, QLatin1Char('e'));
  const QByteArray two = StatusBlockLayout::encode(f, 2);
  EXPECT_EQ(counted(two, 8), "0.39.23-ex");
  EXPECT_EQ(counted(two, 40), "123456789012345");
  EXPECT_EQ(counted(two, 448), QByteArray(40, 'e'));
  // Cut or short, a text leaves the block's size as it was.
  EXPECT_EQ(two.size(), 489);
}

TEST(StatusBlockLayout, ReadsBackWhatItWrote) {
  TStatusBlockFields f = sample();
  // The sample's 300 letters would come back as 255 and never compare equal, so a name that fits
  // takes their place.
  f.Collection = QStringLiteral("Söme.Collection");
  EXPECT_EQ(StatusBlockLayout::decode(StatusBlockLayout::encode(f, 2), 2), f);
  // Form 1 has no room for these two texts, so they read back empty.
  TStatusBlockFields one = f;
  one.CollectionRemaining.clear();
  one.CollectionEta.clear();
  EXPECT_EQ(StatusBlockLayout::decode(StatusBlockLayout::encode(f, 1), 1), one);
}

} // namespace
