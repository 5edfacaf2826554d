#include "foundation/Crc32.h"

#include <QByteArray>

#include <gtest/gtest.h>
#include <random>
#include <zlib.h>

namespace {

// The table walk exactly as written down: one byte at a time, no inversions.
quint32 referenceRaw(quint32 crc, const QByteArray &data) {
  for (const char c : data) {
    crc = CRC32Table[(crc ^ quint8(c)) & 0xFF] ^ (crc >> 8);
  }
  return crc;
}

QByteArray randomBytes(std::mt19937 &rng, qsizetype size) {
  QByteArray data(size, Qt::Uninitialized);
  for (char &c : data) {
    c = char(rng());
  }
  return data;
}

TEST(Crc32Test, KnownValues) {
  EXPECT_EQ(CRC32Table[0], 0u);
  EXPECT_EQ(CRC32Table[1], 0x77073096u);
  EXPECT_EQ(CRC32Table[255], 0x2D02EF8Du);
  EXPECT_EQ(UpdateCRC32Raw(0, "abc", 3), 0xCA6598D0u);
  EXPECT_EQ(UpdateCRC32(0, "abc", 3), 0x352441C2u);
  EXPECT_EQ(UpdateCRC32(UpdateCRC32(0, "a", 1), "bc", 2), 0x352441C2u);
  EXPECT_EQ(UpdateCRC32(0, "123456789", 9), 0xCBF43926u);
}

TEST(Crc32Test, NullBufferOrEmptyLengthKeepsTheCrc) {
  for (const quint32 crc : {0u, 1u, 0xDEADBEEFu}) {
    EXPECT_EQ(UpdateCRC32(crc, nullptr, 10), crc);
    EXPECT_EQ(UpdateCRC32(crc, "x", 0), crc);
    EXPECT_EQ(UpdateCRC32(crc, "x", -5), crc);
    EXPECT_EQ(UpdateCRC32Raw(crc, nullptr, 10), crc);
    EXPECT_EQ(UpdateCRC32Raw(crc, "x", 0), crc);
    EXPECT_EQ(UpdateCRC32Raw(crc, "x", -5), crc);
  }
}

// Both forms against zlib on random data, whole and fed in random pieces, from
// random starting values: standard == crc32(c), raw == ~crc32(~c) == the
// byte-wise table walk.
TEST(Crc32Test, AgreesWithZlibOnRandomData) {
  std::mt19937 rng(20261215);
  for (int round = 0; round < 200; ++round) {
    const qsizetype size = round < 100 ? round : qsizetype(rng() % 200000);
    const QByteArray data = randomBytes(rng, size);
    const quint32 start = round % 3 == 0 ? 0 : quint32(rng());
    const auto *bytes = reinterpret_cast<const Bytef *>(data.constData());

    const quint32 zlibStd = quint32(crc32(start, bytes, uInt(size)));
    const quint32 zlibRaw = ~quint32(crc32(~start, bytes, uInt(size)));
    ASSERT_EQ(UpdateCRC32(start, data.constData(), size), zlibStd) << "size " << size;
    ASSERT_EQ(UpdateCRC32Raw(start, data.constData(), size), zlibRaw) << "size " << size;
    ASSERT_EQ(zlibRaw, referenceRaw(start, data)) << "size " << size;

    quint32 std = start;
    quint32 raw = start;
    for (qsizetype pos = 0; pos < size;) {
      const qsizetype piece = qMin<qsizetype>(size - pos, 1 + rng() % 5000);
      std = UpdateCRC32(std, data.constData() + pos, piece);
      raw = UpdateCRC32Raw(raw, data.constData() + pos, piece);
      pos += piece;
    }
    ASSERT_EQ(std, zlibStd);
    ASSERT_EQ(raw, zlibRaw);
  }
}

// Large buffers take another path than small ones: every length around the
// switch and the 64- and 16-byte steps of the large path, from every
// alignment, fed whole and split.
TEST(Crc32Test, AgreesWithZlibAcrossTheLargeBufferPath) {
  std::mt19937 rng(16122026);
  const QByteArray data = randomBytes(rng, 1100);
  for (qsizetype offset = 0; offset < 16; ++offset) {
    for (qsizetype size = 200; size <= 1084; size += offset == 0 ? 1 : 37) {
      const char *start = data.constData() + offset;
      const auto *bytes = reinterpret_cast<const Bytef *>(start);
      const quint32 seed = quint32(rng());
      const quint32 expected = quint32(crc32(seed, bytes, uInt(size)));
      ASSERT_EQ(UpdateCRC32(seed, start, size), expected) << offset << " " << size;
      const qsizetype split = size / 3;
      ASSERT_EQ(UpdateCRC32(UpdateCRC32(seed, start, split), start + split, size - split), expected)
          << offset << " " << size;
    }
  }
}

} // namespace
