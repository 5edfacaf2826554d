// Several MD5 pipelines on one shared helper: each stream gets its own
// digest, whatever its pieces and however the feeders interleave, and the
// streams that have bytes at the same time are digested side by side.
#include "engine/decode/Md5Lanes.h"

#include "engine/decode/Md5Compress.h"
#include "engine/decode/Md5Context.h"
#include "engine/decode/Md5Pipeline.h"
#include "support/ArticleEncoder.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each feeder alternates copied pieces of odd sizes (so no block ends on a
// 64-byte boundary) with handed-over buffers, on a thread of its own.
void feed(TMd5Pipeline &Md5, const QByteArray &Data, int Seed) {
  QByteArray buffer(TMd5Pipeline::BlockSize, Qt::Uninitialized);
  qsizetype at = 0;
  for (int round = 0; at < Data.size(); ++round) {
    const qsizetype copied =
        std::min<qsizetype>((round * 7919 + Seed * 31) % 5000 + 1, Data.size() - at);
    Md5.update(Data.constData() + at, size_t(copied));
    at += copied;
    const qsizetype len = std::min(buffer.size() - (round + Seed) % 5 * 999, Data.size() - at);
    std::memcpy(buffer.data(), Data.constData() + at, size_t(len));
    Md5.take(buffer, len);
    at += len;
  }
}

// One helper with the widest lanes, or several helpers with a pair each.
struct TLanesShape {
  int Helpers;
  int Width;
};

class Md5LanesShapes : public testing::TestWithParam<TLanesShape> {};

TEST_P(Md5LanesShapes, StreamsFedAtOnceEachGetTheirOwnDigest) {
  TMd5Lanes lanes(GetParam().Helpers, GetParam().Width);
  constexpr int Streams = 5;
  std::vector<QByteArray> data;
  std::vector<std::unique_ptr<TMd5Pipeline>> pipelines;
  for (int i = 0; i < Streams; ++i) {
    // Different lengths: streams end while others still run.
    data.push_back(RandomBytes(TMd5Pipeline::BlockSize * (6 + i) + 4321 * i + 13, quint32(i + 1)));
    pipelines.push_back(std::make_unique<TMd5Pipeline>(&lanes));
  }
  std::vector<QByteArray> digests(Streams);
  for (int pass = 0; pass < 2; ++pass) { // the second pass reuses the streams
    std::vector<std::thread> feeders;
    for (int i = 0; i < Streams; ++i)
      feeders.emplace_back([&, i] {
        feed(*pipelines[size_t(i)], data[size_t(i)], i + pass);
        digests[size_t(i)] = pipelines[size_t(i)]->finish();
      });
    for (std::thread &t : feeders)
      t.join();
    for (int i = 0; i < Streams; ++i) {
      EXPECT_EQ(digests[size_t(i)], Md5Of(data[size_t(i)])) << "pass " << pass << ", stream " << i;
    }
  }
  EXPECT_GT(lanes.sharedRounds(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Shapes, Md5LanesShapes,
                         testing::Values(TLanesShape{1, md5compress::laneWidth()},
                                         TLanesShape{1, 2}, TLanesShape{2, 2}, TLanesShape{3, 2}),
                         [](const testing::TestParamInfo<TLanesShape> &info) {
                           return std::to_string(info.param.Helpers) + "x" +
                                  std::to_string(info.param.Width);
                         });

// Files assembled at once on two helpers of a pair each, an odd number of
// them at most times: a helper whose gathering leaves it one stream while
// the other helper digests does not digest it alone (that costs a core as
// much as a pair); the stream joins a pair at the next round, and every
// digest stays right.
TEST(Md5Lanes, ALoneStreamWaitsForAPairWhileTheOtherHelperRuns) {
  TMd5Lanes lanes(2, 2);
  constexpr int Streams = 5;
  std::vector<QByteArray> data;
  std::vector<std::unique_ptr<TMd5Pipeline>> pipelines;
  for (int i = 0; i < Streams; ++i) {
    data.push_back(RandomBytes(TMd5Pipeline::BlockSize * (16 + 8 * i), quint32(i + 40)));
    pipelines.push_back(std::make_unique<TMd5Pipeline>(&lanes));
  }
  std::vector<QByteArray> digests(Streams);
  std::vector<std::thread> feeders;
  for (int i = 0; i < Streams; ++i)
    feeders.emplace_back([&, i] {
      feed(*pipelines[size_t(i)], data[size_t(i)], i);
      digests[size_t(i)] = pipelines[size_t(i)]->finish();
    });
  for (std::thread &t : feeders)
    t.join();
  for (int i = 0; i < Streams; ++i)
    EXPECT_EQ(digests[size_t(i)], Md5Of(data[size_t(i)])) << "stream " << i;
  // A stream goes alone only while no other helper digests (when no other
  // stream had bytes, as at the start and the ends).
  EXPECT_GT(lanes.sharedRounds(), 0u);
  EXPECT_EQ(lanes.soloRoundsBesideOthers(), 0u)
      << lanes.soloRounds() << " rounds alone, " << lanes.sharedRounds() << " shared";
}

// A stream that starts again (a file's assembly tried again) while another
// stream of the same helper runs on.
TEST(Md5Lanes, ResetWhileAnotherStreamRuns) {
  TMd5Lanes lanes(2, 2);
  const QByteArray other = RandomBytes(TMd5Pipeline::BlockSize * 12 + 5, 3);
  const QByteArray data = RandomBytes(TMd5Pipeline::BlockSize * 4 + 99, 4);
  TMd5Pipeline background(&lanes);
  QByteArray backgroundDigest;
  std::thread t([&] {
    feed(background, other, 2);
    backgroundDigest = background.finish();
  });

  TMd5Pipeline md5(&lanes);
  const QByteArray junk = RandomBytes(TMd5Pipeline::BlockSize * 2 + 3, 5);
  md5.update(junk.constData(), size_t(junk.size()));
  md5.reset();
  md5.update(data.constData(), size_t(data.size()));
  EXPECT_EQ(md5.finish(), Md5Of(data));
  md5.update(junk.constData(), 10);
  md5.reset();
  EXPECT_EQ(md5.finish(), Md5Of(QByteArray()));

  t.join();
  EXPECT_EQ(backgroundDigest, Md5Of(other));
}

} // namespace
