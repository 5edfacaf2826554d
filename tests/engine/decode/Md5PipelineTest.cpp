// The MD5 pipeline gives the digest of what was fed, in pieces of any size,
// copied or handed over.
#include "engine/decode/Md5Pipeline.h"

#include "support/ArticleEncoder.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>

namespace {

TEST(Md5PipelineTest, DigestOfPiecesOfAnySize) {
  const QByteArray data = RandomBytes(TMd5Pipeline::BlockSize * 11 + 12345, 4);
  TMd5Pipeline md5;
  for (qsizetype piece : {qsizetype(1), qsizetype(1000), qsizetype(TMd5Pipeline::BlockSize),
                          qsizetype(3 * TMd5Pipeline::BlockSize + 7)}) {
    SCOPED_TRACE(piece);
    for (qsizetype at = 0; at < data.size(); at += piece)
      md5.update(data.constData() + at, size_t(std::min(piece, data.size() - at)));
    EXPECT_EQ(md5.finish(), Md5Of(data));
  }
  EXPECT_EQ(md5.finish(), Md5Of(QByteArray()));
}

// Handed-over buffers keep their place in the stream among copied pieces,
// and what comes back is an unshared buffer the writer may fill at once.
TEST(Md5PipelineTest, HandedOverBuffersMixWithCopiedPieces) {
  const QByteArray data = RandomBytes(TMd5Pipeline::BlockSize * 20 + 999, 8);
  TMd5Pipeline md5;
  QByteArray buffer(TMd5Pipeline::BlockSize, Qt::Uninitialized);
  qsizetype at = 0;
  for (int round = 0; at < data.size(); ++round) {
    // A copied piece, then a full or partly filled buffer handed over.
    const qsizetype copied = std::min<qsizetype>(round * 333, data.size() - at);
    md5.update(data.constData() + at, size_t(copied));
    at += copied;
    const qsizetype len = std::min(buffer.size() - round % 3 * 1000, data.size() - at);
    std::memcpy(buffer.data(), data.constData() + at, size_t(len));
    const char *given = buffer.constData();
    md5.take(buffer, len);
    at += len;
    ASSERT_GE(buffer.size(), TMd5Pipeline::BlockSize);
    ASSERT_TRUE(buffer.isDetached());
    ASSERT_NE(buffer.constData(), given); // the one handed over stays until digested
    std::memset(buffer.data(), 0xAB, size_t(buffer.size())); // scribbling is harmless
  }
  EXPECT_EQ(md5.finish(), Md5Of(data));
}

// The blocks handed over come back for the next ones: a long stream goes
// through a few blocks (the writer's, the one waiting, the one digested),
// never through one per block fed.
TEST(Md5PipelineTest, AFewBlocksCarryAnyLengthOfStream) {
  const QByteArray data = RandomBytes(TMd5Pipeline::BlockSize * 40, 5);
  TMd5Pipeline md5;
  QByteArray buffer(TMd5Pipeline::BlockSize, Qt::Uninitialized);
  std::set<const char *> blocks;
  for (qsizetype at = 0; at < data.size(); at += TMd5Pipeline::BlockSize) {
    blocks.insert(buffer.constData());
    std::memcpy(buffer.data(), data.constData() + at, size_t(TMd5Pipeline::BlockSize));
    md5.take(buffer, TMd5Pipeline::BlockSize);
  }
  EXPECT_EQ(md5.finish(), Md5Of(data));
  EXPECT_LE(blocks.size(), TMd5Pipeline::MaxPendingBlocks + 2);
}

TEST(Md5PipelineTest, ResetForgetsWhatWasFed) {
  TMd5Pipeline md5;
  const QByteArray junk = RandomBytes(TMd5Pipeline::BlockSize * 3 + 5, 1);
  md5.update(junk.constData(), size_t(junk.size()));
  md5.reset();
  md5.update("abc", 3);
  EXPECT_EQ(md5.finish(), Md5Of("abc"));
}

} // namespace
