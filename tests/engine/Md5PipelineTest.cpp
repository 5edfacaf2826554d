// The MD5 pipeline gives the digest of what was fed, in pieces of any size.
#include "engine/Md5Pipeline.h"

#include "support/ArticleEncoder.h"

#include <gtest/gtest.h>

namespace {

TEST(Md5PipelineTest, DigestOfPiecesOfAnySize) {
  const QByteArray data = RandomBytes(TMd5Pipeline::BlockSize * 11 + 12345, 4);
  TMd5Pipeline md5;
  // One pipeline serves all four piece sizes, so finish() must also leave it ready for new input;
  // bytes kept from one round would spoil the next digest.
  for (qsizetype piece : {qsizetype(1), qsizetype(1000), qsizetype(TMd5Pipeline::BlockSize),
                          qsizetype(3 * TMd5Pipeline::BlockSize + 7)}) {
    SCOPED_TRACE(piece);
    for (qsizetype at = 0; at < data.size(); at += piece)
      md5.update(data.constData() + at, size_t(std::min(piece, data.size() - at)));
    EXPECT_EQ(md5.finish(), Md5Of(data));
  }
  // Nothing was fed since the last finish(), so the digest is that of empty input.
  EXPECT_EQ(md5.finish(), Md5Of(QByteArray()));
}

TEST(Md5PipelineTest, ResetForgetsWhatWasFed) {
  TMd5Pipeline md5;
  // Three blocks' worth plus 5 bytes, so reset() has more than a single block to forget.
  const QByteArray junk = RandomBytes(TMd5Pipeline::BlockSize * 3 + 5, 1);
  md5.update(junk.constData(), size_t(junk.size()));
  md5.reset();
  md5.update("abc", 3);
  EXPECT_EQ(md5.finish(), Md5Of("abc"));
}

} // namespace
