/*
 * Checks that an article's encoding, status, name and size are detected from its bytes, whether
 * they sit in memory or in a file. Short hand-written bodies go through DetectEncodingInBuffer,
 * are then written to a temporary folder and read back through DetectEncodingInFile, and both
 * results must match the same expected row. Separate tests cover larger generated articles, lines
 * that cross read blocks, a missing file and a negative size. Tests that need a folder create
 * their own, so they share no state.
 */
#include "engine/decode/ArticleEncoding.h"
#include "support/ArticleEncoder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct DetectCase {
  // Becomes the suffix of the generated test's name, so it must be unique in the table and hold
  // only letters, digits and underscores.
  const char *name;
  QByteArray body;
  TArticleEncoding encoding;
  TDetectStatus status;
  QString rawName;
  // 0 when the body gives no usable size, which includes the BadSize rows.
  qint64 size;
};

// Builds a full uuencoded line without its line end: 'M' stands for 45 data bytes, which take 60
// characters, so the line is 61 long.
QByteArray uuLine(char fill) {
  return "M" + QByteArray(60, fill);
}

// The blanks around the name are deliberate: the expected name keeps both, so only the line end
// may be cut off.
const QByteArray yencBody = "=ybegin part=1 line=128 size=1000 name= my file.bin \r\nkkk\r\n";

class DetectTable : public ::testing::TestWithParam<DetectCase> {};

TEST_P(DetectTable, InMemoryAndInAFileAlike) {
  const DetectCase c = GetParam();
  const TDetectResult mem = DetectEncodingInBuffer(c.body);
  EXPECT_EQ(mem.Encoding, c.encoding);
  EXPECT_EQ(mem.Status, c.status);
  EXPECT_EQ(mem.Name, c.rawName);
  EXPECT_EQ(mem.Size, c.size);

  QTemporaryDir dir;
  QFile f(dir.filePath("part.1"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(c.body);
  // Closing flushes QFile's buffer; without it the detector could read a file that is still empty.
  f.close();
  const TDetectResult stored = DetectEncodingInFile(dir.filePath("part.1"));
  EXPECT_EQ(stored.Encoding, c.encoding);
  EXPECT_EQ(stored.Status, c.status);
  EXPECT_EQ(stored.Name, c.rawName);
  EXPECT_EQ(stored.Size, c.size);
}

// Unknown comes with status Ok: finding no encoding is not an error, even for an empty body. A
// yEnc header counts only at the start of a line, and the first one wins, so a later size=5 leaves
// 1000 in place. A size that runs into the end of the data is BadSize, as it may be cut short. In
// cr_inside_counts_not the line has 62 bytes, but 61 without the CR, which is the full length, and
// it needs no closing LF.
INSTANTIATE_TEST_SUITE_P(
    Rules, DetectTable,
    ::testing::Values(DetectCase{"yenc_name_untrimmed", yencBody, TArticleEncoding::Yenc,
                                 TDetectStatus::Ok, " my file.bin ", 1000},
                      DetectCase{"yenc_without_name", "=ybegin size=1000 line=128\r\n",
                                 TArticleEncoding::Yenc, TDetectStatus::Ok, "", 1000},
                      DetectCase{"yenc_size_last",
                                 "=ybegin size=1000 line=128\r\n"
                                 "=ybegin size=5\r\n",
                                 TArticleEncoding::Yenc, TDetectStatus::Ok, "", 1000},
                      DetectCase{"yenc_size_at_end", "\r\n=ybegin line=128 size=1000",
                                 TArticleEncoding::Yenc, TDetectStatus::BadSize, "", 0},
                      DetectCase{"yenc_size_text", "=ybegin size=abc name=x\r\n",
                                 TArticleEncoding::Yenc, TDetectStatus::BadSize, "", 0},
                      DetectCase{"yenc_upper_keys", "=ybegin SIZE=77 NAME=Big.Bin\r\n",
                                 TArticleEncoding::Yenc, TDetectStatus::Ok, "Big.Bin", 77},
                      DetectCase{"yenc_inside_header", "Subject: a =ybegin size=5 name=x\r\n",
                                 TArticleEncoding::Unknown, TDetectStatus::Ok, "", 0},
                      DetectCase{"base64_76", QByteArray(76, 'Q') + "\r\n",
                                 TArticleEncoding::Base64, TDetectStatus::Ok, "", 0},
                      DetectCase{"base64_76_with_blank", QByteArray(75, 'Q') + " \r\n",
                                 TArticleEncoding::Unknown, TDetectStatus::Ok, "", 0},
                      DetectCase{"uu", "begin 644 x\r\n" + uuLine('!') + "\r\n",
                                 TArticleEncoding::Uuencode, TDetectStatus::Ok, "", 0},
                      DetectCase{"uu_with_vowel", uuLine('e') + "\r\n", TArticleEncoding::Unknown,
                                 TDetectStatus::Ok, "", 0},
                      DetectCase{"uu_with_a_then_uu", uuLine('a') + "\n" + uuLine('B') + "\n",
                                 TArticleEncoding::Uuencode, TDetectStatus::Ok, "", 0},
                      DetectCase{"xx", "h" + QByteArray(60, 'Z') + "\r\n",
                                 TArticleEncoding::Xxencode, TDetectStatus::Ok, "", 0},
                      DetectCase{"xx_with_dot", "h" + QByteArray(59, 'Z') + ".\r\n",
                                 TArticleEncoding::Unknown, TDetectStatus::Ok, "", 0},
                      DetectCase{"cr_inside_counts_not",
                                 "h" + QByteArray(30, 'Z') + "\r" + QByteArray(30, 'Z'),
                                 TArticleEncoding::Xxencode, TDetectStatus::Ok, "", 0},
                      DetectCase{"plain_text", "Hello,\r\n\r\nthis is text.\r\n",
                                 TArticleEncoding::Unknown, TDetectStatus::Ok, "", 0},
                      DetectCase{"empty", "", TArticleEncoding::Unknown, TDetectStatus::Ok, "", 0}),
    [](const ::testing::TestParamInfo<DetectCase> &info) { return std::string(info.param.name); });

TEST(DetectEncodingInFile, FixturesOfEveryEncoding) {
  const QByteArray file = RandomBytes(200000, 5);
  struct Case {
    QByteArray article;
    TArticleEncoding encoding;
  };
  TYencFixture headers;
  headers.Headers = "From: x\r\nSubject: \"file.bin\" yEnc (1/1)";
  for (const Case &c : {Case{YencArticle(file, headers), TArticleEncoding::Yenc},
                        Case{UUArticle(file), TArticleEncoding::Uuencode},
                        Case{XXArticle(file), TArticleEncoding::Xxencode},
                        Case{Base64Article(file), TArticleEncoding::Base64}}) {
    QTemporaryDir dir;
    QFile f(dir.filePath("p"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.article);
    f.close();
    const TDetectResult r = DetectEncodingInFile(dir.filePath("p"));
    EXPECT_EQ(r.Encoding, c.encoding);
    // The buffer is given the whole article too, so both ways in must agree on large input.
    EXPECT_EQ(DetectEncodingInBuffer(c.article).Encoding, c.encoding);
  }
}

TEST(DetectEncodingInFile, LinesAcrossReadBlocksAndOverLongLines) {
  QTemporaryDir dir;
  // A 1.5 MB text line without LF, then a yEnc header that straddles the
  // 61,440-byte read blocks.
  QByteArray body(1'500'000, 'x');
  body += "\n";
  // Pads so that the header starts just before a block boundary. The body is 1,500,001 bytes here,
  // 25,441 into a block, so 35,989 fill bytes and the LF bring it to 61,431: the block ends after
  // the header's first 9 bytes.
  body += QByteArray(61'430 - (body.size() % 61'440 + 61'440) % 61'440, 'y') + "\n";
  body += "=ybegin line=128 size=4242 name=across.bin\r\n";
  QFile f(dir.filePath("p"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(body);
  f.close();
  const TDetectResult r = DetectEncodingInFile(dir.filePath("p"));
  EXPECT_EQ(r.Encoding, TArticleEncoding::Yenc);
  EXPECT_EQ(r.Size, 4242);
  EXPECT_EQ(r.Name, QStringLiteral("across.bin"));
}

TEST(DetectEncodingInFile, AMissingFileFails) {
  QTemporaryDir dir;
  // A failed read has its own status, which tells it apart from an empty part, whose status is Ok.
  EXPECT_EQ(DetectEncodingInFile(dir.filePath("none")).Status, TDetectStatus::ReadFailed);
}

TEST(DetectEncoding, NegativeSizesCountAsNone) {
  EXPECT_EQ(DetectEncodingInBuffer("=ybegin size=-5 name=x\r\n").Size, 0);
}

} // namespace
