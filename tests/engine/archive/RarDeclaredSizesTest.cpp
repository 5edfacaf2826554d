// Sizes as RAR headers declare them (the 64-bit fields of RAR4, the numbers
// of RAR5) are outside input: a set that declares sizes near 2^63 must not
// make the extraction's progress total or the scan's position overflow, and
// one past 2^63 - 1 is no size.
#include "engine/archive/RarArchive.h"
#include "engine/archive/RarHeaderScan.h"
#include "foundation/Crc32.h"
#include "support/AddressSpaceLimit.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <unistd.h>

namespace {

void le(QByteArray &out, quint64 value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    out.append(char(value >> (8 * i)));
  }
}

// One RAR4 block: header CRC (low 16 bits of the CRC-32 of what follows it),
// type, flags, size, then the fields.
QByteArray block(int type, int flags, const QByteArray &fields) {
  QByteArray head;
  le(head, quint64(type), 1);
  le(head, quint64(flags), 2);
  le(head, quint64(fields.size() + 7), 2);
  head += fields;
  QByteArray out;
  le(out, UpdateCRC32(0, head.constData(), head.size()) & 0xffff, 2);
  return out + head;
}

// A stored file entry whose header declares `declared` unpacked bytes and
// `packedSize` packed ones (by default the data's size).
QByteArray storedEntry(const QByteArray &name, const QByteArray &data, quint64 declared,
                       std::optional<quint64> packedSize = {}) {
  const quint64 packed = packedSize.value_or(quint64(data.size()));
  QByteArray fields;
  le(fields, packed & 0xffffffff, 4);   // packed size, low
  le(fields, declared & 0xffffffff, 4); // unpacked size, low
  le(fields, 2, 1);                     // host OS: Windows
  le(fields, UpdateCRC32(0, data.constData(), data.size()), 4);
  le(fields, 0x5a000000, 4); // time
  le(fields, 29, 1);         // version
  le(fields, 0x30, 1);       // stored
  le(fields, quint64(name.size()), 2);
  le(fields, 0x20, 4);           // attributes
  le(fields, packed >> 32, 4);   // packed size, high
  le(fields, declared >> 32, 4); // unpacked size, high
  fields += name;
  return block(0x74, 0x8000 | 0x0100, fields) + data;
}

// A RAR4 archive of these entries, written as crafted.rar in dir.
QString writeSet(const QTemporaryDir &dir, const QList<QByteArray> &entries) {
  QByteArray set("Rar!\x1a\x07\x00", 7);
  set += block(0x73, 0, QByteArray(6, '\0'));
  for (const QByteArray &entry : entries) {
    set += entry;
  }
  set += block(0x7b, 0x4000, {});
  const QString path = dir.filePath(QStringLiteral("crafted.rar"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(set) != set.size()) {
    return {};
  }
  return path;
}

} // namespace

TEST(RarDeclaredSizes, ATotalBeyondTheRangeOfSizesKeepsTheProgressInBounds) {
  const quint64 huge = (quint64(1) << 62) + 12345;
  QTemporaryDir dir;
  const QString path =
      writeSet(dir, {storedEntry("a.bin", "aaaa", huge), storedEntry("b.bin", "bbbb", huge),
                     storedEntry("c.bin", "cccc", 4)});
  ASSERT_FALSE(path.isEmpty());

  RarArchive rar;
  rar.ForceTestToEnd = true;
  QList<std::pair<qint64, qint64>> progress;
  QStringList extracted;
  rar.events.onProgress = [&](qint64 total, qint64 done, qint64, qint64) {
    progress.append({total, done});
  };
  rar.events.onFileProcessed = [&](const QString &entry, const QString &, RarArchive::Operation,
                                   int result) {
    if (result == RarArchive::Success) {
      extracted << entry;
    }
  };
  ASSERT_TRUE(rar.openAndList(path));
  ASSERT_EQ(rar.files().size(), 3);
  EXPECT_EQ(rar.files()[0].unpackedSize, qint64(huge));
  EXPECT_FALSE(rar.extract(dir.filePath(QStringLiteral("out")), true));
  // The two entries that lie about their size fail; the honest one comes out,
  // its progress within a total that did not wrap.
  EXPECT_EQ(extracted, QStringList{QStringLiteral("c.bin")});
  ASSERT_FALSE(progress.isEmpty());
  for (const auto &[total, done] : progress) {
    EXPECT_GE(total, done);
    EXPECT_GT(total, 0);
  }
}

// A packed size of 2^64 - 45 read as it stands is -45: the header's own size
// back, so the scan would read the same header for ever, an entry more each
// time. The scan runs in a child with little memory and time for that.
TEST(RarDeclaredSizesDeathTest, APackedSizePastTheRangeEndsTheScan) {
  const QByteArray name = "a.bin";
  const quint64 headSize = 7 + 33 + quint64(name.size());
  QTemporaryDir dir;
  const QString path = writeSet(dir, {storedEntry(name, "hello", 5, ~headSize + 1)});
  ASSERT_FALSE(path.isEmpty());
  EXPECT_EXIT(
      {
        limitAddressSpace(256 << 20);
        ::alarm(20);
        const RarHeaderScan scan = scanRarHeaders({path});
        std::_Exit(scan.ok && scan.damaged && scan.entries.isEmpty() ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

namespace {

// A RAR5 number: seven bits a byte, the lowest first, the high bit telling
// that another byte follows.
void vint(QByteArray &out, quint64 value) {
  do {
    out.append(char((value & 0x7f) | (value > 0x7f ? 0x80 : 0)));
    value >>= 7;
  } while (value);
}

// One RAR5 block: CRC-32 of the size and body, the size, then the body.
QByteArray block5(const QByteArray &body) {
  QByteArray sized;
  vint(sized, quint64(body.size()));
  sized += body;
  QByteArray out;
  le(out, UpdateCRC32(0, sized.constData(), sized.size()), 4);
  return out + sized;
}

// A RAR5 archive whose one stored entry declares `dataSize` bytes of data
// and holds `data`.
QByteArray rar5Set(const QByteArray &name, const QByteArray &data, quint64 dataSize) {
  QByteArray main;
  vint(main, 1); // main header
  vint(main, 0); // header flags
  vint(main, 0); // archive flags
  QByteArray file;
  vint(file, 2);      // file header
  vint(file, 0x0002); // header flags: a data area follows
  vint(file, dataSize);
  vint(file, 0); // file flags
  vint(file, quint64(data.size()));
  vint(file, 0x20); // attributes
  vint(file, 0);    // compression: stored
  vint(file, 0);    // host OS: Windows
  vint(file, quint64(name.size()));
  file += name;
  QByteArray end;
  vint(end, 5); // end of archive
  vint(end, 0);
  vint(end, 0);
  return QByteArray("Rar!\x1a\x07\x01\x00", 8) + block5(main) + block5(file) + data + block5(end);
}

struct DataSizeCase {
  const char *name;
  int format;
};

void PrintTo(const DataSizeCase &c, std::ostream *os) {
  *os << c.name;
}

class RarDataSizeAtTheLimit : public testing::TestWithParam<DataSizeCase> {};

} // namespace

// A data area of 2^63 - 1 bytes runs past the end of the file as any longer
// than what follows does: the scan lists the entry and ends cut short, its
// headers sound (the position past it would overflow the 64-bit range).
TEST_P(RarDataSizeAtTheLimit, EndsTheScanCutShort) {
  const quint64 limit = quint64(std::numeric_limits<qint64>::max());
  QTemporaryDir dir;
  QString path;
  if (GetParam().format == 4) {
    path = writeSet(dir, {storedEntry("a.bin", "hello", 5, limit)});
  } else {
    path = dir.filePath(QStringLiteral("crafted.rar"));
    QFile file(path);
    const QByteArray set = rar5Set("a.bin", "hello", limit);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(set) == set.size());
  }
  ASSERT_FALSE(path.isEmpty());
  const RarHeaderScan scan = scanRarHeaders({path});
  EXPECT_TRUE(scan.ok);
  EXPECT_EQ(scan.format, GetParam().format);
  ASSERT_EQ(scan.entries.size(), 1);
  EXPECT_EQ(scan.entries[0].name, QStringLiteral("a.bin"));
  EXPECT_EQ(scan.entries[0].packedSize, qint64(limit));
  EXPECT_TRUE(scan.truncated);
  EXPECT_FALSE(scan.damaged);
}

INSTANTIATE_TEST_SUITE_P(Formats, RarDataSizeAtTheLimit,
                         testing::Values(DataSizeCase{"rar4", 4}, DataSizeCase{"rar5", 5}),
                         [](const testing::TestParamInfo<DataSizeCase> &info) {
                           return std::string(info.param.name);
                         });
