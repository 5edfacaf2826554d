/*
 * Exercises the line-based decoders (UU, XX and Base64), the storing of undecoded bodies and the
 * sinks that decoded bytes go to. Most decoding tests go through decode(), which uses a fresh
 * decoder, sink and file state and checks the running checksums on the way. Round trips over
 * encoded random data cover the sizes, while short handwritten articles pin the rules for single
 * lines. The file tests write through TFileSink, close it and only then read the file back.
 */
#include "DecodedArticle.h"
#include "engine/decode/ArticleDecoder.h"
#include "support/ArticleEncoder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The state starts empty for each call, so its CRC and MD5 must equal those of this one article's
// data. Callers get that check without asking for it.
TDecoded decode(TArticleEncoding encoding, const QByteArray &article) {
  TArticleDecoder decoder;
  TByteArraySink sink;
  TFileDecodeState state;
  TDecoded out;
  out.Result = decoder.Decode(encoding, article, sink, state);
  out.Data = sink.take();
  EXPECT_EQ(state.FileCRC, Crc32Of(out.Data));
  EXPECT_EQ(state.Md5.finish(), Md5Of(out.Data));
  return out;
}

struct LineEncodingCase {
  const char *name;
  TArticleEncoding encoding;
  std::function<QByteArray(const QByteArray &, const TLineFixture &)> encode;
  qsizetype size;
  bool crlf;
};

class LineEncodingRoundTrip : public ::testing::TestWithParam<LineEncodingCase> {};

TEST_P(LineEncodingRoundTrip, DecodesToTheOriginalWithItsName) {
  const LineEncodingCase c = GetParam();
  const QByteArray file = RandomBytes(c.size, quint32(c.size) + 99);
  TLineFixture o;
  o.CrLf = c.crlf;
  o.Name = "some file.rar";
  const TDecoded d = decode(c.encoding, c.encode(file, o));
  EXPECT_EQ(d.Data.size(), file.size());
  EXPECT_EQ(Crc32Of(d.Data), Crc32Of(file));
  EXPECT_EQ(Md5Of(d.Data), Md5Of(file));
  EXPECT_EQ(d.Result.SafeFileName, QStringLiteral("some file.rar"));
}

const auto uu = [](const QByteArray &f, const TLineFixture &o) { return UUArticle(f, o); };
const auto xx = [](const QByteArray &f, const TLineFixture &o) { return XXArticle(f, o); };
const auto b64 = [](const QByteArray &f, const TLineFixture &o) { return Base64Article(f, o); };

// Sizes are picked for their last group: 1 byte and 1500001 bytes leave one byte over a multiple
// of three, 5702 leaves two and so needs one "=", and 4 leaves one and needs "==". 45 * 100 fills
// a hundred UU lines of 45 bytes exactly.
INSTANTIATE_TEST_SUITE_P(
    Table, LineEncodingRoundTrip,
    ::testing::Values(
        LineEncodingCase{"uu_small", TArticleEncoding::Uuencode, uu, 1, true},
        LineEncodingCase{"uu_lines", TArticleEncoding::Uuencode, uu, 45 * 100, false},
        LineEncodingCase{"uu_large", TArticleEncoding::Uuencode, uu, 1'500'001, true},
        LineEncodingCase{"xx_small", TArticleEncoding::Xxencode, xx, 2, true},
        LineEncodingCase{"xx_large", TArticleEncoding::Xxencode, xx, 1'200'007, false},
        LineEncodingCase{"b64_small", TArticleEncoding::Base64, b64, 4, true},
        LineEncodingCase{"b64_pad1", TArticleEncoding::Base64, b64, 5702, true},
        LineEncodingCase{"b64_large", TArticleEncoding::Base64, b64, 1'300'000, false}),
    [](const ::testing::TestParamInfo<LineEncodingCase> &info) {
      return std::string(info.param.name);
    });

TEST(DecodeUU, BeginLineNames) {
  struct Case {
    QByteArray line;
    QString name;
  };
  // A mode is dropped only when it is three digits with a name behind it: "begin 644 " keeps "644
  // " as the name, and the four digits of "begin 0755 x.bin" stay too.
  for (const Case &c : {Case{"begin 644 file.bin", "file.bin"}, Case{"begin file.bin", "file.bin"},
                        Case{"begin ", ""}, Case{"begin 6", "6"}, Case{"begin 644 ", "644 "},
                        Case{"begin 0755 x.bin", "0755 x.bin"}}) {
    // In the data line "#" is 35 - 32 = 3 bytes, and 8, 6, ), C stand for 24, 22, 9 and 35, whose
    // 24 bits spell "abc".
    const TDecoded d = decode(TArticleEncoding::Uuencode, c.line + "\r\n#86)C\r\nend\r\n");
    EXPECT_EQ(d.Result.FileName, c.name) << c.line.constData();
    EXPECT_EQ(d.Data, QByteArray("abc"));
  }
}

TEST(DecodeUU, LinesThatDoNotFitTheirCountAreSkipped) {
  // "M" promises 45 bytes: a line of 40 characters cannot hold them.
  const QByteArray shortLine = "M" + QByteArray(39, '!');
  // 45 bytes would need 60 characters after the count. The blank and the grave accent both count
  // zero bytes, so those lines add nothing and do not end the data; "end" does.
  const TDecoded d = decode(TArticleEncoding::Uuencode,
                            "begin 644 a\n" + shortLine + "\n#86)C\n \n`\nend\n#86)C\n");
  EXPECT_EQ(d.Data, QByteArray("abc")); // after "end" nothing more
}

TEST(DecodeUU, GraveAccentStandsForZeroAndTrailingCountLinesAreIgnored) {
  // The length is given because the literal starts with NUL bytes, where a plain conversion would
  // stop.
  const QByteArray file("\0\0\0abc", 6);
  const QByteArray article = UUArticle(file);
  EXPECT_TRUE(article.contains("````")); // the zero bytes
  EXPECT_EQ(decode(TArticleEncoding::Uuencode, article).Data, file);
}

TEST(DecodeUU, ACarriageReturnInsideALineIsDropped) {
  // With the inner CR removed the line has the four characters that its count of 3 needs. It also
  // decodes with no begin line before it.
  EXPECT_EQ(decode(TArticleEncoding::Uuencode, "#86\r)C\r\n").Data, QByteArray("abc"));
}

TEST(DecodeXX, CountAlphabetAndShortLines) {
  const QByteArray file = RandomBytes(100, 7);
  QByteArray article = XXEncodeLines(file, true);
  // A count of "+" (0) and characters outside the alphabet start no line.
  article = "+AAAA\r\n*AAAA\r\nh\r\n" + article;
  EXPECT_EQ(decode(TArticleEncoding::Xxencode, article).Data, file);
}

TEST(DecodeBase64, LineRules) {
  struct Case {
    const char *name;
    QByteArray article;
    QByteArray expected;
  };
  // A line whose length is not a multiple of four is dropped whole, not decoded as far as it goes.
  // Length alone is not enough: the Content-Type line has 24 characters and must be refused for
  // its content.
  const Case cases[] = {
      // The "=" inside the line decodes with the value 29, as the line rules say.
      {"two_pad", "QUJD\r\nQQ==QQ==\r\n", QByteArray("ABC\x41\x07\x5d\x41")},
      {"seven_skipped", "QUJDQUJ\r\n", ""},
      {"one_pad", "QUI=\r\n", "AB"},
      {"header_skipped", "Content-Type: text/plain\r\nQUJD\r\n", "ABC"},
      {"boundary_skipped", "--=_abc\r\nQUJD\r\n", "ABC"},
      {"lf_only", "QUJD\nQUJD\n", "ABCABC"},
  };
  for (const Case &c : cases) {
    const TDecoded d = decode(TArticleEncoding::Base64, c.article);
    EXPECT_EQ(d.Data, c.expected) << c.name;
  }
  // A length-8 line ending in "==" gives 4 bytes.
  EXPECT_EQ(decode(TArticleEncoding::Base64, "QUJDRA==\r\n").Data, QByteArray("ABCD"));
}

TEST(DecodeBase64, FileNames) {
  struct Case {
    QByteArray line;
    QString name;
  };
  // FileName keeps the name as the article gives it, path included and quotes removed; only
  // SafeFileName is reduced, as the last check shows.
  for (const Case &c : {Case{"Content-Disposition: attachment; filename=\"a b.bin\"", "a b.bin"},
                        Case{"Content-Disposition: attachment; filename=plain.bin", "plain.bin"},
                        Case{"filename=\"../../etc/x\"", "../../etc/x"}}) {
    const TDecoded d = decode(TArticleEncoding::Base64, c.line + "\r\n\r\nQUJD\r\n");
    EXPECT_EQ(d.Result.FileName, c.name);
    EXPECT_EQ(d.Data, QByteArray("ABC"));
  }
  EXPECT_EQ(decode(TArticleEncoding::Base64, "filename=\"../../etc/x\"\r\n").Result.SafeFileName,
            QStringLiteral("x"));
}

// Markers count only where they can stand: an XX data line whose count is
// "b" may spell "begin", and a Base64 data line may spell "filename=".
TEST(DecodeLineMarkers, DataLinesThatSpellAMarkerAreData) {
  // These three bytes encode to "egin", and 3 + 36 = 39 bytes give the count character "b".
  const QByteArray xxData = QByteArray("\xAA\xCB\xB3") + RandomBytes(36, 8);
  const QByteArray xxLine = XXEncodeLines(xxData, true);
  // If the line stopped spelling "begin", the test would pass without proving anything.
  ASSERT_TRUE(xxLine.startsWith("begin"));
  EXPECT_EQ(decode(TArticleEncoding::Xxencode, "begin 644 x.bin\r\n" + xxLine).Data, xxData);
  const TDecoded b64 = decode(TArticleEncoding::Base64, "QUJD\r\nAAAfilename=\r\n");
  EXPECT_EQ(b64.Data, QByteArray::fromHex("41424300001f8a57a76a67"));
  EXPECT_TRUE(b64.Result.FileName.isEmpty());
}

TEST(DecodeUndecoded, StoresTheBodyAfterTheEarlierParts) {
  TArticleDecoder decoder;
  TByteArraySink sink;
  TFileDecodeState state;
  decoder.StoreUndecoded("hello\r\n", sink, state);
  const TDecodeResult r = decoder.Decode(TArticleEncoding::Unknown, "world\r\n", sink, state);
  // The second body starts at 7, the length of "hello\r\n", because both calls share one state.
  EXPECT_EQ(r.Offset, 7);
  EXPECT_EQ(sink.data(), QByteArray("hello\r\nworld\r\n"));
  EXPECT_EQ(state.FileCRC, 0u); // not kept for undecoded files
}

TEST(DecodeSleep, SleepsEveryCycleOfLines) {
  TArticleDecoder decoder;
  TByteArraySink sink;
  TFileDecodeState state;
  TDecodeParams p;
  p.SleepLines = 10;
  p.SleepMs = 5;
  QByteArray article;
  for (int i = 0; i < 40; ++i)
    article += "QUJD\r\n";
  QElapsedTimer t;
  t.start();
  decoder.DecodeBase64(article, sink, state, p);
  // 40 lines with a pause every 10 make four sleeps of 5 ms, 20 ms in all; 18 leaves some room for
  // timer rounding.
  EXPECT_GE(t.elapsed(), 18);
  EXPECT_EQ(sink.data().size(), 120);
}

TEST(DecodeFile, AnArticleDecodesIntoItsFile) {
  QTemporaryDir dir;
  const QByteArray file = RandomBytes(20000, 41);
  TArticleDecoder decoder;
  TFileSink out;
  ASSERT_TRUE(out.create(dir.filePath("out.bin")));
  TFileDecodeState state;
  const TDecodeResult r = decoder.Decode(TArticleEncoding::Yenc, YencArticle(file), out, state);
  EXPECT_FALSE(r.WriteFailed);
  EXPECT_FALSE(r.CRCFailed);
  ASSERT_TRUE(out.close());
  QFile written(dir.filePath("out.bin"));
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll(), file);
}

TEST(DecodeFile, FileSinkPlacesPartsWithHolesAndCutsToSize) {
  QTemporaryDir dir;
  TFileSink out;
  ASSERT_TRUE(out.create(dir.filePath("o")));
  ASSERT_TRUE(out.preallocate(100));
  ASSERT_TRUE(out.writeAt(50, "xyz", 3));
  ASSERT_TRUE(out.resize(60));
  ASSERT_TRUE(out.close());
  QFile f(dir.filePath("o"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The resize wins over the preallocated 100 bytes: 50 zeros, 3 written bytes and 7 zeros make
  // 60.
  EXPECT_EQ(f.readAll(), QByteArray(50, '\0') + "xyz" + QByteArray(7, '\0'));
  TFileSink closed;
  EXPECT_FALSE(closed.writeAt(0, "a", 1));
}

// Long runs are handed to the write-out thread while writing goes on; jumps
// back start a new run; closing right after the last write loses nothing.
TEST(DecodeFile, FileSinkLongRunsArriveWhole) {
  QTemporaryDir dir;
  const QByteArray block = RandomBytes(1 << 20, 3);
  const qint64 blocks = 3 * TFileSink::WriteBehindBytes / block.size();
  QByteArray expected(blocks * block.size(), '\0');
  TFileSink out;
  ASSERT_TRUE(out.create(dir.filePath("long")));
  ASSERT_TRUE(out.preallocate(expected.size()));
  for (qint64 i = blocks - 1; i >= blocks / 2; --i) { // the back half, block by block
    ASSERT_TRUE(out.writeAt(i * block.size(), block.constData(), block.size()));
    std::memcpy(expected.data() + i * block.size(), block.constData(), size_t(block.size()));
  }
  for (qint64 i = 0; i < blocks / 2; ++i) {   // then the front half in one run
    // Shifting the start by i stays inside the block, since i is less than the number of bytes
    // left off the end. The differing contents would reveal blocks written to each other's place.
    const char *data = block.constData() + i; // each block a little different
    ASSERT_TRUE(out.writeAt(i * block.size(), data, block.size() - blocks));
    std::memcpy(expected.data() + i * block.size(), data, size_t(block.size() - blocks));
    // The rest of the block goes in as a small write of its own, so one run mixes large and tiny
    // pieces that follow on exactly.
    ASSERT_TRUE(out.writeAt(i * block.size() + block.size() - blocks, block.constData(), blocks));
    std::memcpy(expected.data() + (i + 1) * block.size() - blocks, block.constData(),
                size_t(blocks));
  }
  ASSERT_TRUE(out.close());
  QFile f(dir.filePath("long"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Compared as a bool so that a failure does not print both huge arrays.
  EXPECT_TRUE(f.readAll() == expected);
}

TEST(DecodeSinkFailure, AFailedWriteIsReportedAndMarksTheFileBroken) {
  TArticleDecoder decoder;
  // A sink limited to 10 bytes cannot take the 100 decoded ones, which forces the write error.
  TByteArraySink tiny(10);
  TFileDecodeState state;
  const TDecodeResult r = decoder.DecodeYenc(YencArticle(RandomBytes(100, 1)), tiny, state);
  EXPECT_TRUE(r.WriteFailed);
  EXPECT_TRUE(state.Broken);
}

} // namespace
