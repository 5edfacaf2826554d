// The write pipeline writes what it is handed at its offsets, in order, while
// the digest reads the same buffers; a failed write fails what follows.
#include "engine/decode/WritePipeline.h"

#include "engine/decode/DecodeSink.h"
#include "engine/decode/Md5Pipeline.h"
#include "support/ArticleEncoder.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

// Takes writes until the byte count reaches FailFrom, then refuses them.
class RefusingSink : public TDecodeSink {
public:
  explicit RefusingSink(qint64 FailFrom) : m_failFrom(FailFrom) {}
  bool writeAt(qint64 Offset, const char *Data, qint64 Len) override {
    if (m_written + Len > m_failFrom)
      return false;
    m_written += Len;
    return m_bytes.writeAt(Offset, Data, Len);
  }
  qint64 written() const { return m_written; }
  const QByteArray &data() const { return m_bytes.data(); }

private:
  qint64 m_failFrom;
  qint64 m_written = 0;
  TByteArraySink m_bytes;
};

// As the decoder feeds it: each filled buffer goes to the writes and to the
// digest at once, and the decoder goes on in a buffer that nobody else reads.
TEST(WritePipelineTest, WritesAndDigestShareTheBuffers) {
  const QByteArray data = RandomBytes(TMd5Pipeline::BlockSize * 13 + 4321, 5);
  TByteArraySink target;
  TMd5Pipeline md5;
  QByteArray digested;
  {
    TWritePipeline writes(target);
    QByteArray buffer = writes.freeBuffer(TMd5Pipeline::BlockSize);
    for (qsizetype at = 0, round = 0; at < data.size(); ++round) {
      const qsizetype len = std::min(buffer.size() - round % 4 * 777, data.size() - at);
      ASSERT_TRUE(buffer.isDetached());
      std::memcpy(buffer.data(), data.constData() + at, size_t(len));
      ASSERT_TRUE(writes.write(at, buffer, len));
      if (round % 5 == 4) {
        buffer = writes.freeBuffer(buffer.size()); // not digested: a buffer of the writes
      } else {
        digested += data.mid(at, len);
        md5.take(buffer, len);
      }
      at += len;
    }
    ASSERT_TRUE(writes.drain());
    EXPECT_EQ(target.data(), data);
  }
  EXPECT_EQ(md5.finish(), Md5Of(digested));
}

TEST(WritePipelineTest, AFailedWriteFailsTheWritesAfterIt) {
  RefusingSink target(3000);
  TWritePipeline writes(target);
  const QByteArray piece(1000, 'x');
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(writes.write(i * 1000, piece, 1000));
  ASSERT_TRUE(writes.drain());
  EXPECT_TRUE(writes.write(3000, piece, 1000)); // refused on the helper thread
  EXPECT_FALSE(writes.drain());
  EXPECT_FALSE(writes.write(4000, piece, 1000));
  EXPECT_FALSE(writes.drain());
  EXPECT_EQ(target.written(), 3000);
  EXPECT_EQ(target.data(), QByteArray(3000, 'x'));
}

// Queued writes are done before the pipeline goes, so the file they go to
// can be closed right after it.
TEST(WritePipelineTest, EndWaitsForTheQueuedWrites) {
  TByteArraySink target;
  const QByteArray big = RandomBytes(1 << 20, 9);
  {
    TWritePipeline writes(target);
    for (int i = 0; i < 8; ++i)
      ASSERT_TRUE(writes.write(qint64(i) << 20, big, big.size()));
  }
  ASSERT_EQ(target.data().size(), qint64(8) << 20);
  EXPECT_EQ(target.data().right(big.size()), big);
}

} // namespace
