/*
 * Tests yEnc decoding from single articles up to whole postings, and the byte kernels underneath.
 * Encoded fixtures or handwritten articles go through DecodeYenc, which fills a sink and updates a
 * TFileDecodeState with checksums, written bytes and the broken mark. Posting tests keep one state
 * over all parts, since placement, holes and final size depend on what came before. The last test
 * bypasses the decoder and compares the kernels with the scalar one on the same body.
 */
#include "BuildPaths.h"
#include "DecodedArticle.h"
#include "engine/decode/ArticleDecoder.h"
#include "engine/decode/YencKernel.h"
#include "support/ArticleEncoder.h"

#include <QFile>

#include <gtest/gtest.h>
#include <tuple>

namespace {

TDecoded decodeYenc(const QByteArray &article, TFileDecodeState &state,
                    const TDecodeParams &params = {}) {
  // The decoder is shared by all calls, so anything left over from one article would show up in
  // the next. Sink and result are new each time; the state belongs to the caller, who can preset
  // it or inspect it afterwards.
  static TArticleDecoder decoder;
  TByteArraySink sink;
  TDecoded out;
  out.Result = decoder.DecodeYenc(article, sink, state, params);
  out.Data = sink.take();
  return out;
}

TDecoded decodeYenc(const QByteArray &article) {
  TFileDecodeState state;
  return decodeYenc(article, state);
}

struct YencRoundTripCase {
  qsizetype size;
  int lineLength;
  bool crlf;
  bool escapeEdges;
};

class YencRoundTrip : public ::testing::TestWithParam<YencRoundTripCase> {};

TEST_P(YencRoundTrip, DecodesToTheOriginalBytesWithMatchingCrcAndMd5) {
  const YencRoundTripCase c = GetParam();
  // The seed depends on size and line length, so each case has its own data and gets the same data
  // again on the next run.
  const QByteArray file = RandomBytes(c.size, quint32(c.size) * 7 + quint32(c.lineLength));
  TYencFixture o;
  o.LineLength = c.lineLength;
  o.CrLf = c.crlf;
  o.EscapeEdges = c.escapeEdges;
  TFileDecodeState state;
  const TDecoded d = decodeYenc(YencArticle(file, o), state);
  // Stops here on a wrong size, before the bytes are compared.
  ASSERT_EQ(d.Data.size(), file.size());
  EXPECT_EQ(d.Data, file);
  EXPECT_TRUE(d.Result.HeaderFound);
  EXPECT_FALSE(d.Result.CRCFailed);
  // The result holds the CRC as hex text for comparison with the article's fields, the state as a
  // number that runs on over the file; for a single article both describe the same bytes.
  EXPECT_EQ(d.Result.Yenc.CalcCRC32, CrcHex(Crc32Of(file)));
  EXPECT_EQ(state.FileCRC, Crc32Of(file));
  EXPECT_EQ(state.Md5.finish(), Md5Of(file));
  EXPECT_EQ(state.Written, file.size());
  EXPECT_FALSE(state.Broken);
}

// 2.5 MB crosses the decode buffer's flushes; line length 1 makes every byte
// a line; very long lines keep the vector path busy.
INSTANTIATE_TEST_SUITE_P(Sizes, YencRoundTrip,
                         ::testing::Values(YencRoundTripCase{1, 128, true, true},
                                           YencRoundTripCase{1000, 128, true, true},
                                           YencRoundTripCase{768000, 128, true, true},
                                           YencRoundTripCase{2'500'000, 128, true, false},
                                           YencRoundTripCase{5000, 1, true, true},
                                           YencRoundTripCase{5000, 2, false, true},
                                           YencRoundTripCase{100'000, 997, false, false},
                                           YencRoundTripCase{100'000, 200'000, true, true}));

TEST(DecodeYenc, EveryByteValueAndTheCriticalCharactersAtLineEdges) {
  // Bytes that encode to NUL, LF, CR, '=', '.', TAB and blank, at every
  // position of short lines, and all 256 values.
  QByteArray file;
  // Encoding adds 0x2A modulo 256: 0xD6 becomes 0x00, 0xE0 becomes LF, 0xE3 CR, 0x13 "=", 0x04
  // ".", 0xDF TAB and 0xF6 a blank. 0x00 and 0xFF encode to the ordinary characters "*" and ")".
  for (int round = 0; round < 40; ++round)
    for (int v : {0xD6, 0xE0, 0xE3, 0x13, 0x04, 0xDF, 0xF6, 0x00, 0xFF})
      file += char(v);
  for (int v = 0; v < 256; ++v)
    file += char(v);
  for (int lineLength : {3, 4, 7, 128}) {
    TYencFixture o;
    o.LineLength = lineLength;
    const QByteArray article = YencArticle(file, o);
    const TDecoded d = decodeYenc(article);
    EXPECT_EQ(d.Data, file) << "line length " << lineLength;
    EXPECT_FALSE(d.Result.CRCFailed);
  }
}

// Numbers are kept as the text of the article, with SizeValue as the parsed form beside it, and
// the blanks around the name are trimmed. The checksum is brought to eight upper-case digits, so
// "abc" reads "00000ABC" and can be compared as text with a calculated one. It is not the CRC of
// these three bytes, which is why CRCFailed is not looked at.
TEST(DecodeYenc, HeaderFieldsOfAMultiPartBegin) {
  const QByteArray article = "=ybegin part=1 line=128 size=1000 name= my file.bin \r\n"
                             "=ypart begin=1 end=3\r\n"
                             "\x6b\x6c\x6d\r\n"
                             "=yend size=3 part=1 pcrc32=abc\r\n";
  const TDecoded d = decodeYenc(article);
  EXPECT_EQ(d.Result.Yenc.Name, QStringLiteral("my file.bin"));
  EXPECT_EQ(d.Result.Yenc.Size, "1000");
  EXPECT_EQ(d.Result.Yenc.SizeValue, 1000);
  EXPECT_EQ(d.Result.Yenc.Line, "128");
  EXPECT_EQ(d.Result.Yenc.Part, "1");
  EXPECT_TRUE(d.Result.Yenc.MultiPart);
  EXPECT_EQ(d.Result.Yenc.PartBegin, "1");
  EXPECT_EQ(d.Result.Yenc.PartEnd, "3");
  EXPECT_EQ(d.Result.Yenc.EndSize, "3");
  EXPECT_EQ(d.Result.Yenc.PCRC32, "00000ABC");
  // "pcrc32=" contains "crc32=", so a plain search for the file checksum would wrongly find the
  // one of the part.
  EXPECT_TRUE(d.Result.Yenc.CRC32.isEmpty());
  EXPECT_EQ(d.Data, QByteArray("\x41\x42\x43"));
  EXPECT_EQ(d.Result.SafeFileName, QStringLiteral("my file.bin"));
}

TEST(DecodeYenc, EscapedAndPlainBytes) {
  // "=" + 0x4A gives 0xE0; 0x2A gives 0.
  const TDecoded d = decodeYenc(QByteArray("=ybegin line=128 size=2 name=a\r\n=\x4a\x2a\r\n"
                                           "=yend size=2\r\n"));
  EXPECT_EQ(d.Data, QByteArray("\xe0\x00", 2));
}

// A ybegin line without name= still starts the data; the name is left to
// the caller (the queue's file name).
TEST(DecodeYenc, WithoutNameTheDataIsStillDecoded) {
  const TDecoded d =
      decodeYenc(QByteArray("=ybegin size=1000 line=128\r\nkkk\r\n=yend size=3\r\n"));
  EXPECT_EQ(d.Data, QByteArray("AAA"));
  EXPECT_TRUE(d.Result.HeaderFound);
  EXPECT_TRUE(d.Result.SafeFileName.isEmpty());
  EXPECT_EQ(d.Result.Yenc.SizeValue, 1000);
}

// Control lines are known by the word they begin with: a ypart or yend line
// that holds "ybegin " further on is not a second header, and data lines
// never start one.
TEST(DecodeYenc, ControlLinesAreKnownByTheirFirstWord) {
  TFileDecodeState state;
  // A second header ends the part, so mistaking one of these lines for it would cost data or the
  // checksum. The pcrc32 value must also end at the blank before the trailing word.
  const TDecoded d = decodeYenc(QByteArray("=ybegin part=1 line=128 size=2 name=a\r\n"
                                           "=ypart begin=1 end=2 ybegin part=1 name=b\r\nkk\r\n"
                                           "=yend size=2 part=1 pcrc32=") +
                                    CrcHex(Crc32Of("AA")) + " ybegin \r\n",
                                state);
  EXPECT_EQ(d.Data, QByteArray("AA"));
  EXPECT_EQ(d.Result.Yenc.PartBegin, "1");
  EXPECT_EQ(d.Result.Yenc.Name, QStringLiteral("a"));
  EXPECT_FALSE(d.Result.CRCFailed);
}

// Articles as real posters wrote them, kept in tests/engine/data/yenc (see
// make_fixtures.py there): 38,400 bytes each, CRC-32 6BB638F1.
TEST(DecodeYencFixtures, RealWorldHeadersDecodeToTheFullData) {
  const struct {
    const char *file;
    const char *name;
  } cases[] = {{"noname.ync", ""}, {"garbled-ypart.ync", "garbled.bin"}};
  // The first article has no usable name and must leave FileName empty. The second has a damaged
  // ypart line, which must not cost any data or mark the file broken.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.file);
    // The directory macro has to be a string literal, because it is joined with the rest of the
    // path at compile time.
    QFile f(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/yenc/") + QLatin1String(c.file));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    TFileDecodeState state;
    const TDecoded d = decodeYenc(f.readAll(), state);
    EXPECT_EQ(d.Data.size(), 38400);
    EXPECT_EQ(d.Result.Yenc.CalcCRC32, "6BB638F1");
    EXPECT_FALSE(d.Result.CRCFailed);
    EXPECT_EQ(state.FileCRC, 0x6BB638F1u);
    EXPECT_FALSE(state.Broken);
    EXPECT_EQ(state.FileName, QLatin1String(c.name));
  }
}

TEST(DecodeYenc, ASecondBeginEndsThePart) {
  // "ll" would decode to "BB"; neither those bytes nor the name "b" may reach the result of the
  // first part.
  const TDecoded d = decodeYenc(QByteArray("=ybegin line=128 size=2 name=a\r\nkk\r\n"
                                           "=ybegin line=128 size=2 name=b\r\nll\r\n"));
  EXPECT_EQ(d.Data, QByteArray("AA"));
  EXPECT_EQ(d.Result.Yenc.Name, QStringLiteral("a"));
}

TEST(DecodeYenc, EmptyInputLeavesTheFileCrcAlone) {
  TFileDecodeState state;
  // A value that no decoding produced here, so that any update of the CRC, even by an empty part,
  // would be noticed.
  state.FileCRC = 0x12345678;
  const TDecoded d = decodeYenc(QByteArray(), state);
  EXPECT_TRUE(d.Data.isEmpty());
  EXPECT_EQ(state.FileCRC, 0x12345678u);
  EXPECT_EQ(state.Written, 0);
}

TEST(DecodeYenc, ArticleHeadersBeforeTheBodyAreNotTakenForControlLines) {
  const QByteArray file = RandomBytes(5000, 3);
  TYencFixture o;
  // The look-alikes stand in the middle of header lines, whereas a control line starts its line.
  // Taking the Subject for a header would yield the name "evil" and part 9; taking the note would
  // yield the begin 99999.
  o.Headers = "From: poster <p@example.invalid>\r\n"
              "Subject: [1/1] \"file.bin\" yEnc (1/1) =ybegin part=9 line=1 size=5 name=evil\r\n"
              "X-Note: a=y line with =ypart begin=99999 end=1\r\n"
              "Message-ID: <abc@example.invalid>";
  const TDecoded d = decodeYenc(YencArticle(file, o));
  EXPECT_EQ(d.Data, file);
  EXPECT_EQ(d.Result.Yenc.Name, QStringLiteral("file.bin"));
  EXPECT_EQ(d.Result.Yenc.PartBegin, "1");
  EXPECT_FALSE(d.Result.CRCFailed);
}

TEST(DecodeYenc, CrcChecksOfAPart) {
  const QByteArray file = RandomBytes(3000, 5);
  struct Case {
    TFixtureCrc crc;
    bool failed;
  };
  // A part without its checksum counts as failed, just like one with a wrong checksum, and both
  // mark the file broken.
  for (const Case c : {Case{TFixtureCrc::Correct, false}, Case{TFixtureCrc::Wrong, true},
                       Case{TFixtureCrc::Missing, true}}) {
    TYencFixture o;
    o.PartCrc = c.crc;
    // Part 1 of 1 is also the last part, and its crc32 of the whole file would equal the CRC of
    // the part. Leaving it out makes sure that nothing can stand in for a missing pcrc32.
    o.FileCrcOnLastPart = false;
    TFileDecodeState state;
    const TDecoded d = decodeYenc(YencPartArticle(file, 1, 1, 1, file.size(), o), state);
    EXPECT_EQ(d.Result.CRCFailed, c.failed);
    EXPECT_EQ(state.Broken, c.failed);
    EXPECT_EQ(d.Data, file); // the data stays, right or wrong
  }
}

TEST(DecodeYenc, PcrcWinsOverTheFileCrc) {
  const QByteArray file = RandomBytes(3000, 6);
  const QList<QByteArray> parts = YencPosting(file, 1000);
  // The last part carries pcrc32 of the part and crc32 of the whole file.
  const TDecoded d = decodeYenc(parts.last());
  EXPECT_EQ(d.Result.Yenc.CRC32, CrcHex(Crc32Of(file)));
  EXPECT_EQ(d.Result.Yenc.PCRC32, CrcHex(Crc32Of(file.mid(2000))));
  EXPECT_FALSE(d.Result.CRCFailed);
}

// A whole posting decoded part after part into one sink.
struct TAssembly {
  QByteArray Data;
  TFileDecodeState State;
  QList<TDecodeResult> Results;
};

// Decodes the parts in the given order, where an index is zero-based and a negative one stands for
// a part that never arrived. Such a part must be reported to the state, which needs it for the
// broken mark and for the holes in the final size.
void assemble(const QList<QByteArray> &parts, const QList<int> &order, const TDecodeParams &p,
              TAssembly &a) {
  TArticleDecoder decoder;
  TByteArraySink sink;
  for (int index : order) {
    if (index < 0) {
      a.State.MarkMissingPart();
      continue;
    }
    a.Results.append(decoder.DecodeYenc(parts[index], sink, a.State, p));
  }
  a.Data = sink.take();
  // The final size is known only after the last part. Growing the data fills it with zeros, the
  // way a hole at the end of a file reads; shrinking cuts it.
  a.Data.resize(a.State.FinalSize(p.CorrectPartOffset), '\0');
}

TEST(DecodeYencPosting, PartsInOrderGiveTheFile) {
  const QByteArray file = RandomBytes(10 * 384000 + 1234, 11);
  const QList<QByteArray> parts = YencPosting(file, 384000);
  // Ten full parts and one of 1234 bytes.
  ASSERT_EQ(parts.size(), 11);
  TAssembly a;
  assemble(parts, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {}, a);
  EXPECT_EQ(a.Data, file);
  EXPECT_EQ(a.State.FileCRC, Crc32Of(file));
  EXPECT_EQ(a.State.Md5.finish(), Md5Of(file));
  EXPECT_FALSE(a.State.Broken);
  EXPECT_EQ(a.State.HeaderSize, file.size());
  EXPECT_EQ(a.State.FileName, QStringLiteral("file.bin"));
  EXPECT_EQ(a.Results[10].Yenc.PartValue, 11);
  EXPECT_EQ(a.Results[10].Yenc.TotalValue, 11);
}

TEST(DecodeYencPosting, AWrongPartCrcMarksTheFileBroken) {
  const QByteArray file = RandomBytes(5000, 12);
  QList<QByteArray> parts = YencPosting(file, 1000);
  TYencFixture bad;
  bad.PartCrc = TFixtureCrc::Wrong;
  // Begin and end count from 1 and include both ends, so part 3 at index 2 covers 2001 to 3000.
  // Only its stated checksum is wrong, the bytes are right, which is why the data still matches
  // while the broken mark stays set after two good parts.
  parts[2] = YencPartArticle(file, 3, 5, 2001, 3000, bad);
  TAssembly a;
  assemble(parts, {0, 1, 2, 3, 4}, {}, a);
  EXPECT_EQ(a.Data, file);
  EXPECT_TRUE(a.State.Broken);
  EXPECT_TRUE(a.Results[2].CRCFailed);
  EXPECT_FALSE(a.Results[1].CRCFailed);
}

TEST(DecodeYencPosting, CorrectPartOffsetPlacesPartsByBegin) {
  const QByteArray file = RandomBytes(5 * 1000 + 17, 13);
  const QList<QByteArray> parts = YencPosting(file, 1000);
  TDecodeParams p;
  p.CorrectPartOffset = true;
  // The article size includes control lines and escapes, so it exceeds the 1000 bytes inside. Six
  // times that is more than 5017, and the bound comes out as the true file size.
  p.FileSizeLimit = BoundFileSize(file.size(), parts.size(), parts[0].size());
  TAssembly a;
  assemble(parts, {4, 2, 0, 5, 1, 3}, p, a);
  EXPECT_EQ(a.Data, file);
  EXPECT_TRUE(a.Results[0].PlacedByBegin);
  // The first part decoded is index 4 with begin=4001, and offsets count from zero.
  EXPECT_EQ(a.Results[0].Offset, 4000);
  // The file CRC follows the order of decoding, the file its placement.
  EXPECT_NE(a.State.FileCRC, Crc32Of(file));
}

TEST(DecodeYencPosting, MissingPartsLeaveHolesWhenPlacedAndCloseUpOtherwise) {
  const QByteArray file = RandomBytes(4000, 14);
  const QList<QByteArray> parts = YencPosting(file, 1000);
  {
    TDecodeParams p;
    p.CorrectPartOffset = true;
    p.FileSizeLimit = BoundFileSize(file.size(), 4, parts[0].size());
    TAssembly a;
    // Parts 2 and 4 go to 1000 and 3000, leaving zeros at 0 to 999 and 2000 to 2999.
    assemble(parts, {-1, 1, -1, 3}, p, a);
    QByteArray expected = file;
    expected.replace(0, 1000, QByteArray(1000, '\0'));
    expected.replace(2000, 1000, QByteArray(1000, '\0'));
    EXPECT_EQ(a.Data, expected);
    EXPECT_TRUE(a.State.Broken);
    EXPECT_EQ(a.State.FinalSize(true), 4000);
  }
  {
    TAssembly a;
    assemble(parts, {0, -1, 2, 3}, {}, a);
    // Without placement each part follows the bytes already written, so the missing 1000 bytes
    // vanish and the file has 3000. Only the broken mark tells that something is lost.
    EXPECT_EQ(a.Data, file.left(1000) + file.mid(2000));
    EXPECT_TRUE(a.State.Broken);
  }
  {
    // The last part missing, placed: the file keeps its header size.
    TDecodeParams p;
    p.CorrectPartOffset = true;
    p.FileSizeLimit = 4000;
    TAssembly a;
    assemble(parts, {0, 1, 2, -1}, p, a);
    EXPECT_EQ(a.Data, file.left(3000) + QByteArray(1000, '\0'));
  }
}

// A begin= beyond the file's bound is rejected (the part follows the bytes
// before it), and a header size larger than the parts give is no reason to
// pad: with both parts present the file is exactly their bytes.
TEST(DecodeYencPosting, ImplausibleBeginNeverPadsBeyondTheParts) {
  const QByteArray file = RandomBytes(768000, 15);
  TYencFixture o;
  QByteArray first = YencPartArticle(file, 1, 2, 1, 384000, o);
  QByteArray second = YencPartArticle(file, 2, 2, 384001, 768000, o);
  for (QByteArray *a : {&first, &second})
    a->replace("size=768000 name", "size=1000000 name");
  // The range still spans 384000 bytes; only its place is impossible. It starts beyond twice the
  // size of the article, which is what the limit below comes to.
  second.replace("begin=384001 end=768000", "begin=900001 end=1284000");
  TDecodeParams p;
  p.CorrectPartOffset = true;
  p.FileSizeLimit = BoundFileSize(1000000, 2, second.size());
  TAssembly a;
  assemble({first, second}, {0, 1}, p, a);
  EXPECT_TRUE(a.Results[1].BeginRejected);
  // The rejected part falls back to the end of the first one.
  EXPECT_EQ(a.Results[1].Offset, 384000);
  EXPECT_EQ(a.State.FinalSize(true), 768000);
  EXPECT_EQ(a.Data, file);
}

// With parts missing, the file keeps their holes (up to its header size), but
// a header size beyond the parts and their holes is not padded.
TEST(DecodeYencPosting, MissingPartsKeepTheirHolesButNoMore) {
  const QByteArray file = RandomBytes(3 * 384000, 16);
  QList<QByteArray> parts = YencPosting(file, 384000);
  for (QByteArray &a : parts)
    a.replace("size=1152000 name", "size=2000000 name");
  TDecodeParams p;
  p.CorrectPartOffset = true;
  p.FileSizeLimit = BoundFileSize(2000000, 3, parts[0].size());
  // Makes sure that the limit alone would allow a longer file, so that the sizes checked below
  // come from the parts and their holes.
  ASSERT_GT(p.FileSizeLimit, file.size());
  const QByteArray hole(384000, '\0');
  const struct {
    QList<int> order;
    // In the first case the third part's own end gives 1152000. In the second nothing lies behind
    // the gap, so the size is 768000 written bytes plus a hole of one part, still far below the
    // 2000000 of the header.
    QByteArray expected;
  } cases[] = {{{0, -1, 2}, file.left(384000) + hole + file.mid(768000)},
               {{0, 1, -1}, file.left(768000) + hole}};
  for (const auto &c : cases) {
    TAssembly a;
    assemble(parts, c.order, p, a);
    EXPECT_EQ(a.State.FinalSize(true), file.size());
    EXPECT_EQ(a.Data, c.expected);
  }
}

struct HostileCase {
  const char *name;
  QByteArray ybegin; // fields between "=ybegin " and " name="
  QByteArray ypart;  // the ypart line's fields, or empty for none
  qint64 expectedOffset;
  bool rejected;
};

class YencHostileSizes : public ::testing::TestWithParam<HostileCase> {};

TEST_P(YencHostileSizes, NeitherAllocateNorSeekBeyondTheBound) {
  const HostileCase c = GetParam();
  const QByteArray piece = RandomBytes(700, 21);
  TYencFixture o;
  QByteArray article = "=ybegin " + c.ybegin + " name=x.bin\r\n";
  if (!c.ypart.isEmpty())
    article += "=ypart " + c.ypart + "\r\n";
  // The trailer is correct for the piece, so the header and ypart fields are all that is hostile.
  article += YencEncodeLines(piece, o) + "=yend size=700 pcrc32=" + CrcHex(Crc32Of(piece)) + "\r\n";

  TFileDecodeState state;
  state.Written = 300; // bytes of earlier parts
  TDecodeParams p;
  p.CorrectPartOffset = true;
  // Three parts of at most 1000 bytes limit the file to 3000, whatever the much larger size
  // argument says.
  p.FileSizeLimit = BoundFileSize(state.Written + 1000000, 3, 1000);
  TArticleDecoder decoder;
  // A seek to one of the huge offsets would exceed this megabyte and show up as a failed write.
  TByteArraySink sink(1 << 20);
  const TDecodeResult r = decoder.DecodeYenc(article, sink, state, p);
  EXPECT_FALSE(r.WriteFailed);
  EXPECT_EQ(r.Offset, c.expectedOffset);
  EXPECT_EQ(r.BeginRejected, c.rejected);
  // Nothing was written for the earlier 300 bytes, so only the part itself is compared, and no
  // byte may follow it.
  EXPECT_EQ(sink.data().mid(r.Offset), piece);
  EXPECT_LE(state.HeaderSize, 3000);
  EXPECT_LE(state.FinalSize(true), 3000);
}

// Rejected is true when begin= is a number out of range, such as 0, -5 or 3001 with a limit of
// 3000. It is false when no number could be read, as with "abc" or a value beyond 64 bits. Both
// fall back to 300, the end of the earlier bytes. A good begin=1001 goes to 1000, and an article
// without part= or ypart line starts at 0 in spite of those 300 bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, YencHostileSizes,
    ::testing::Values(
        HostileCase{"huge_begin", "part=2 size=1000000", "begin=999999999999999999 end=1", 300,
                    true},
        HostileCase{"begin_over_int64", "part=2 size=10", "begin=99999999999999999999999 end=5",
                    300, false},
        HostileCase{"begin_past_bound", "part=2 size=3000", "begin=3001 end=3700", 300, true},
        HostileCase{"negative_begin", "part=2 size=3000", "begin=-5 end=3", 300, true},
        HostileCase{"zero_begin", "part=2 size=3000", "begin=0 end=3", 300, true},
        HostileCase{"text_begin", "part=2 size=3000", "begin=abc end=3", 300, false},
        HostileCase{"valid_begin", "part=2 size=3000", "begin=1001 end=1700", 1000, false},
        HostileCase{"no_ypart", "size=99999999999999999999", "", 0, false},
        HostileCase{"huge_counters", "part=4294967297 total=-1 size=1e9", "begin=1 end=700", 0,
                    false}),
    [](const ::testing::TestParamInfo<HostileCase> &info) { return std::string(info.param.name); });

// The kernel over a body cut into pieces at random points, with little room
// and small line budgets, gives what one scalar run over the whole gives.
class YencKernelPieces : public ::testing::TestWithParam<std::tuple<int, bool>> {};

TEST_P(YencKernelPieces, EveryKernelAgreesWithTheScalarOne) {
  TYencFixture o;
  o.LineLength = std::get<0>(GetParam());
  o.CrLf = std::get<1>(GetParam());
  QByteArray body = YencEncodeLines(RandomBytes(20000, 31), o);
  // Escapes before line ends, doubled "=" and a lone CR inside a line.
  body.replace(500, 0, "=\r\nA==B\rC");
  // Replacing zero bytes inserts. This goes in behind the first insertion and leaves it intact,
  // adding an escape before a bare LF and runs of CR at line starts, each followed by an escape.
  body.replace(1000, 0, "=\n\r\r=A\r\n\r\r=B");
  const auto *src = reinterpret_cast<const unsigned char *>(body.constData());
  const size_t len = size_t(body.size());

  // Runs one kernel over the whole body with at most `piece` input bytes, `room` output bytes and
  // `budget` lines per call. The kernel state lives across calls, because a cut may fall between
  // "=" and the escaped byte or inside a line end. Returns all output joined and the total of
  // lines.
  auto runAll = [&](TYencKernel kernel, size_t piece, size_t room, size_t budget) {
    QByteArray out;
    QByteArray dst(qsizetype(room), '\0');
    TYencKernelState st;
    size_t at = 0;
    size_t lines = 0;
    while (at < len) {
      const size_t n = std::min(piece, len - at);
      const TYencKernelRun r =
          kernel(src + at, n, reinterpret_cast<unsigned char *>(dst.data()), room, st, budget);
      out.append(dst.constData(), qsizetype(r.Produced));
      lines += r.Lines;
      at += r.Consumed;
      // A kernel refuses to go past an "=" at a line start, since that may open a control line,
      // and this is the one permitted reason for consuming nothing. Stepping over it here also
      // keeps the loop moving if a kernel gets stuck.
      if (r.Consumed == 0 && at < len) {
        EXPECT_EQ(src[at], '=');
        EXPECT_TRUE(st.LineStart);
        st.Escape = true; // what the caller does with an "=" at a line start
        st.LineStart = false;
        ++at;
      }
    }
    return std::make_pair(out, lines);
  };
  // The reference run has no cuts: all input at once, room for all of it and no limit on lines.
  const auto reference = runAll(YencKernelScalar, len, len, SIZE_MAX);
  // Pieces of 7 bytes keep the input very short, and a room of a single byte makes the output the
  // limit at nearly every step.
  for (const auto &[piece, room, budget] : {std::tuple<size_t, size_t, size_t>{len, len, SIZE_MAX},
                                            {7, 64, 3},
                                            {100, 33, 1},
                                            {4096, 4096, 1000},
                                            {31, 1, SIZE_MAX}}) {
    for (const TYencKernelEntry &k : YencAvailableKernels()) {
      const auto got = runAll(k.Run, piece, room, budget);
      EXPECT_EQ(got.first, reference.first)
          << k.Name << " " << piece << " " << room << " " << budget;
      // A line end split between two calls must be counted once, or the totals would differ.
      EXPECT_EQ(got.second, reference.second);
    }
  }
}

// Lengths of 63, 64 and 65 put line ends just before, on and after a 64-byte boundary, length 1
// has line ends nearly everywhere and 5000 hardly any. Each is run with and without CR before the
// LF.
INSTANTIATE_TEST_SUITE_P(LineLengths, YencKernelPieces,
                         ::testing::Combine(::testing::Values(1, 63, 64, 65, 128, 5000),
                                            ::testing::Bool()));

} // namespace
