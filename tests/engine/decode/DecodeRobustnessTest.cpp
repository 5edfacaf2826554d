/*
 * Feeds random mixtures of control lines, fragments and noise to encoding detection and then to
 * the decoder under each encoding in turn. hostileBody builds a body from the test's generator,
 * and the test checks sizes, offsets and names rather than the decoded content. Each decoding gets
 * a new sink and state, while one decoder serves all rounds, so anything it kept from an earlier
 * body would be exercised too.
 */
#include "engine/decode/ArticleDecoder.h"
#include "engine/decode/ArticleEncoding.h"
#include "support/ArticleEncoder.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// Bodies stitched from the pieces decoders look for, hostile numbers
// included, and random bytes: every decoder must stay within its input and
// the bounds, whatever the mix.
QByteArray hostileBody(std::mt19937 &gen) {
  // Several pieces have no line end, so whatever is drawn next continues their line.
  static const QByteArray pieces[] = {
      "=ybegin part=1 line=128 size=999999999999999999999 name=../../x\r\n",
      "=ybegin part=99999999999 total=-3 size=18446744073709551615 name=\r\n",
      "=ybegin line=1 size=5 name=con\r\n",
      "=ypart begin=9223372036854775807 end=9223372036854775807\r\n",
      "=ypart begin=-9223372036854775808 end=\r\n",
      "=ypart begin=2 end=1\r\n",
      "=yend size=-1 pcrc32= crc32=zzzzzzzzzzzz\r\n",
      "=yend",
      "=",
      "==",
      "=\r\n",
      "\r",
      "\n",
      ".\r\n",
      "begin 644 ../../../etc/passwd\r\n",
      "begin\r\n",
      "end\r\n",
      "M",
      "h",
      "filename=\"",
      "filename=\"..\\\\..\\\\boot.ini\"\r\n",
      "QUJD",
      "====",
      "`\r\n",
  };
  QByteArray body;
  // Zero is possible, so empty bodies are tested as well.
  const int count = int(gen() % 60);
  for (int i = 0; i < count; ++i) {
    if (gen() % 3 == 0)
      body += RandomBytes(qsizetype(gen() % 200), gen());
    else
      body += pieces[gen() % std::size(pieces)];
  }
  return body;
}

TEST(DecodeRobustness, HostileMixturesStayWithinTheirBounds) {
  std::mt19937 gen(20261215);
  TArticleDecoder decoder;
  for (int round = 0; round < 400; ++round) {
    const QByteArray body = hostileBody(gen);
    const TDetectResult detected = DetectEncodingInBuffer(body);
    EXPECT_GE(detected.Size, 0);
    EXPECT_FALSE(detected.SafeName.contains(QLatin1Char('/')));
    for (TArticleEncoding encoding :
         {TArticleEncoding::Yenc, TArticleEncoding::Uuencode, TArticleEncoding::Xxencode,
          TArticleEncoding::Base64, TArticleEncoding::Unknown}) {
      // The limit below is 2 * 1000 = 2000 and a body has at most 59 * 199 = 11741 bytes, so this
      // sink has ample room. A failed write therefore means that a part was placed far outside its
      // bounds.
      TByteArraySink sink(1 << 20);
      TFileDecodeState state;
      // Stands for bytes of earlier parts, which gives parts without a usable begin= a nonzero
      // place to follow on.
      state.Written = 10;
      TDecodeParams p;
      p.CorrectPartOffset = true;
      p.FileSizeLimit = BoundFileSize(1'000'000, 2, 1000);
      const TDecodeResult r = decoder.Decode(encoding, body, sink, state, p);
      ASSERT_FALSE(r.WriteFailed);
      EXPECT_LE(r.Length, body.size());
      EXPECT_GE(r.Offset, 0);
      EXPECT_LE(r.Offset, p.FileSizeLimit);
      // A part may start at the limit at the latest and cannot decode to more bytes than its body
      // has, hence the sum.
      EXPECT_LE(sink.data().size(), p.FileSizeLimit + body.size());
      EXPECT_LE(state.FinalSize(true), p.FileSizeLimit + body.size());
      EXPECT_FALSE(r.SafeFileName.contains(QLatin1Char('/')));
      EXPECT_FALSE(r.SafeFileName.contains(QLatin1Char('\\')));
      EXPECT_NE(r.SafeFileName, QStringLiteral(".."));
    }
  }
}

} // namespace
