// The MD5 kernels and the running context agree with an independent MD5
// (Qt's) for every number of side-by-side streams, every kernel this
// processor has, and every way of cutting a stream.
#include "engine/decode/Md5Compress.h"

#include "engine/decode/Md5CompressLanes.h"
#include "engine/decode/Md5Context.h"
#include "support/ArticleEncoder.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr md5compress::TState Start = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};

// The digest of Blocks whole blocks run through State: padding of a stream
// of exactly that length, as TMd5Context would add it.
QByteArray digestAfter(const md5compress::TState &State, size_t Blocks) {
  md5compress::TState s;
  std::memcpy(s, State, sizeof s);
  unsigned char pad[64] = {0x80};
  const uint64_t bits = uint64_t(Blocks) * 512;
  for (int i = 0; i < 8; ++i)
    pad[56 + i] = static_cast<unsigned char>(bits >> (8 * i));
  md5compress::blocks(s, pad, 1);
  QByteArray out(16, Qt::Uninitialized);
  for (int i = 0; i < 16; ++i)
    out[i] = char(s[i / 4] >> (8 * (i % 4)));
  return out;
}

struct TStreams {
  explicit TStreams(int Count, size_t Blocks) {
    for (int i = 0; i < Count; ++i) {
      Data.push_back(RandomBytes(qsizetype(Blocks * 64), quint32(100 + i)));
      std::memcpy(States[i], Start, sizeof Start);
    }
    for (int i = 0; i < Count; ++i) {
      StatePtrs[i] = &States[i];
      DataPtrs[i] = reinterpret_cast<const unsigned char *>(Data[i].constData());
    }
  }
  std::vector<QByteArray> Data;
  md5compress::TState States[16];
  md5compress::TState *StatePtrs[16];
  const unsigned char *DataPtrs[16];
};

// Two streams go interleaved in general-purpose registers on any processor.
TEST(Md5Compress, EveryNumberOfLanesGivesEachStreamItsOwnDigest) {
  constexpr size_t Blocks = 37;
  for (int count = 1; count <= std::max(2, md5compress::laneWidth()); ++count) {
    SCOPED_TRACE(count);
    TStreams streams(count, Blocks);
    md5compress::lanes(streams.StatePtrs, streams.DataPtrs, count, Blocks);
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(digestAfter(streams.States[i], Blocks), Md5Of(streams.Data[i])) << "stream " << i;
    }
  }
}

TEST(Md5Compress, AHelperTakesAPairOrTheWidestVector) {
  const int width = md5compress::helperWidth();
  EXPECT_TRUE(width == 2 || width == md5compress::laneWidth()) << width;
}

// Each vector kernel on its own, at each of its widths, where the processor
// has it: the dispatch above reaches only the best one.
TEST(Md5Compress, EachVectorKernelAtEachWidth) {
#if defined(__x86_64__)
  struct TKernel {
    const char *Name;
    bool Present;
    void (*Run)(int, md5compress::TState *const *, const unsigned char *const *, size_t);
    std::vector<int> Widths;
  };
  const TKernel kernels[] = {
      {"avx2", __builtin_cpu_supports("avx2") != 0, md5compress::lanesAvx2, {4, 8}},
      {"avx512",
       __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl"),
       md5compress::lanesAvx512,
       {4, 8, 16}},
  };
  int ran = 0;
  for (const TKernel &k : kernels) {
    if (!k.Present)
      continue;
    for (int width : k.Widths) {
      SCOPED_TRACE(testing::Message() << k.Name << " x" << width);
      TStreams streams(width, 5);
      k.Run(width, streams.StatePtrs, streams.DataPtrs, 5);
      for (int i = 0; i < width; ++i) {
        EXPECT_EQ(digestAfter(streams.States[i], 5), Md5Of(streams.Data[i])) << "stream " << i;
      }
      ++ran;
    }
  }
  if (ran == 0)
    GTEST_SKIP() << "this processor has no vector kernel";
#else
  GTEST_SKIP() << "no vector kernels on this processor family";
#endif
}

// Lengths around the padding's edges (55, 56, 63, 64 bytes and beyond), fed
// whole and in pieces, and a context that goes on from another's bytes.
TEST(Md5Context, DigestOfAnyLengthFedInAnyPieces) {
  const QByteArray data = RandomBytes(4096 + 77, 9);
  for (qsizetype len : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 128, 1000, 4096 + 77}) {
    const QByteArray part = data.left(len);
    for (qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(64), qsizetype(100), len + 1}) {
      SCOPED_TRACE(testing::Message() << len << " bytes in pieces of " << piece);
      TMd5Context ctx;
      for (qsizetype at = 0; at < len; at += piece)
        ctx.update(part.constData() + at, size_t(std::min(piece, len - at)));
      EXPECT_EQ(ctx.finish(), Md5Of(part));
      EXPECT_EQ(ctx.finish(), Md5Of(QByteArray())); // it started again
    }
  }
  TMd5Context first, second;
  first.update(data.constData(), 100);
  second.copyFrom(first);
  second.update(data.constData() + 100, size_t(data.size() - 100));
  EXPECT_EQ(second.finish(), Md5Of(data));
  EXPECT_EQ(TMd5Context().finish().toHex(), "d41d8cd98f00b204e9800998ecf8427e");
}

} // namespace
