/*
 * Compares what readAtMost returns with the start of a known byte pattern, for files, for a seeked
 * buffer and for a device that trickles its data. The last test runs the read in a child process
 * with little address space, where reserving the whole bound up front would fail.
 */
#include "foundation/BoundedFileRead.h"

#include "support/AddressSpaceLimit.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <gtest/gtest.h>

namespace {

// The letters repeat every 26 bytes, so a piece that is lost, doubled or out of place shows up in
// the comparison unless it is shifted by a multiple of 26.
QByteArray pattern(qsizetype size) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i)
    bytes[i] = char('a' + i % 26);
  return bytes;
}

// A device that hands out at most a few bytes a call and knows no size, as
// a pipe does.
class Trickle : public QIODevice {
public:
  explicit Trickle(QByteArray bytes) : m_bytes(std::move(bytes)) { open(ReadOnly); }
  bool isSequential() const override { return true; }

protected:
  qint64 readData(char *data, qint64 max) override {
    // The third term reaches 0 at the end of the data, so the copy never runs past m_bytes and
    // later calls return 0.
    const qint64 n = std::min<qint64>({max, 7, m_bytes.size() - m_at});
    std::memcpy(data, m_bytes.constData() + m_at, size_t(n));
    m_at += n;
    return n;
  }
  qint64 writeData(const char *, qint64) override { return -1; }

private:
  QByteArray m_bytes;
  qint64 m_at = 0;
};

} // namespace

TEST(BoundedFileRead, ReadsTheFileUpToTheBound) {
  QTemporaryDir dir;
  const struct {
    // The sizes lie below, at and one byte above the limit; the last pair cuts a larger file at an
    // odd length.
    qsizetype size;
    qint64 limit;
  } cases[] = {{0, 10}, {1, 10}, {10, 10}, {11, 10}, {300'000, 1 << 30}, {300'000, 200'001}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, limit " << c.limit);
    const QByteArray bytes = pattern(c.size);
    QFile file(dir.filePath(QStringLiteral("f")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(readAtMost(file, c.limit), bytes.left(qsizetype(c.limit)));
  }
}

TEST(BoundedFileRead, ReadsFromThePositionAndFromDevicesWithoutASize) {
  const QByteArray bytes = pattern(100'000);
  QBuffer buffer;
  buffer.setData(bytes);
  ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
  ASSERT_TRUE(buffer.seek(40));
  EXPECT_EQ(readAtMost(buffer, 1 << 20), bytes.mid(40));

  Trickle pipe(bytes);
  EXPECT_EQ(readAtMost(pipe, 1 << 20), bytes);
  Trickle cut(bytes);
  EXPECT_EQ(readAtMost(cut, 1001), bytes.left(1001));
}

// Where the address space is tight (or the commit limit strict), a bound of
// a gigabyte for a small file must not be reserved: that allocation fails.
TEST(BoundedFileReadDeathTest, ABoundFarAboveTheFileReservesNothing) {
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("small")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(pattern(5000));
  file.close();
  // The limit is set in the child only, so the other tests keep their address space. Exit code 2
  // tells a failed open from a wrong result, which gives 1.
  EXPECT_EXIT(
      {
        QFile in(file.fileName());
        if (!in.open(QIODevice::ReadOnly))
          std::_Exit(2);
        limitAddressSpace(256 << 20);
        std::_Exit(readAtMost(in, qint64(1) << 30).size() == 5000 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}
