/*
 * Checks that names read from an article are reduced to bare file names and that header sizes
 * cannot inflate a file. ArticleSafeFileName runs first on its own against a table of raw and
 * expected names, then inside TArticleDecoder, where the result and the file state must both carry
 * the reduced name. The other tests pin how header bytes become text and how BoundFileSize
 * computes its limit.
 */
#include "engine/decode/ArticleDecoder.h"
#include "engine/decode/ArticleFileName.h"
#include "support/ArticleEncoder.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
  const char *raw;
  const char *safe;
};

class HostileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(HostileNames, LandAsABareSafeName) {
  const NameCase c = GetParam();
  const QString safe = ArticleSafeFileName(QString::fromUtf8(c.raw));
  EXPECT_EQ(safe, QString::fromUtf8(c.safe));
  EXPECT_FALSE(safe.contains(QLatin1Char('/')));
  EXPECT_FALSE(safe.contains(QLatin1Char('\\')));
  EXPECT_NE(safe, QStringLiteral(".."));
  EXPECT_NE(safe, QStringLiteral("."));
}

// Both kinds of slash cut the path, but a colon is merely dropped: "C:evil.bat" becomes
// "Cevil.bat". Outer blanks and a trailing dot do not hide a device name, so " con.txt. " still
// ends up as "_con.txt".
INSTANTIATE_TEST_SUITE_P(
    Table, HostileNames,
    ::testing::Values(
        NameCase{"file.rar", "file.rar"}, NameCase{"../../evil.exe", "evil.exe"},
        NameCase{"..\\..\\Startup\\x.exe", "x.exe"}, NameCase{"/etc/passwd", "passwd"},
        NameCase{"C:\\Windows\\win.ini", "win.ini"}, NameCase{"C:evil.bat", "Cevil.bat"},
        NameCase{"..", ""}, NameCase{".", ""}, NameCase{"dir/", ""}, NameCase{"con", "_con"},
        NameCase{" con.txt. ", "_con.txt"}, NameCase{"LPT1.part01.rar", "_LPT1.part01.rar"},
        NameCase{"co", "co"}, NameCase{"a:b?.nfo", "ab.nfo"},
        NameCase{"tab\there|<>*\".bin", "tabhere.bin"}, NameCase{"file\x01\x1f.bin", "file.bin"},
        NameCase{"caf\xc3\xa9.mkv", "caf\xc3\xa9.mkv"}));

TEST(ArticleSafeFileName, LongNamesKeepTheirExtensionWithinNameMax) {
  const QString longName = QString(400, QLatin1Char('a')) + QStringLiteral(".part01.rar");
  const QString safe = ArticleSafeFileName(longName);
  EXPECT_LE(safe.toUtf8().size(), 255);
  EXPECT_TRUE(safe.endsWith(QStringLiteral(".rar")));
  // The limit counts UTF-8 bytes, not characters: 300 of these take 600 bytes, so cutting at 255
  // characters would leave the name too long.
  const QString wide = QString(300, QChar(0x00E9)) + QStringLiteral(".bin");
  EXPECT_LE(ArticleSafeFileName(wide).toUtf8().size(), 255);
}

TEST(ArticleHeaderText, Utf8OrLatin1) {
  EXPECT_EQ(ArticleHeaderText("caf\xc3\xa9"), QString::fromUtf8("caf\xc3\xa9"));
  // A lone 0xE9 at the end is not valid UTF-8, so the bytes are read as Latin-1.
  EXPECT_EQ(ArticleHeaderText("caf\xe9"), QString::fromLatin1("caf\xe9"));
}

TEST(DecodeNames, EveryDecoderReportsOnlyBareSafeNames) {
  const QByteArray file = RandomBytes(100, 2);
  TArticleDecoder decoder;
  TYencFixture y;
  y.Name = "../../../home/user/.bashrc";
  TLineFixture l;
  l.Name = "/tmp/../x/../../evil";
  struct Case {
    TArticleEncoding encoding;
    QByteArray article;
    QString safe;
  };
  for (const Case &c :
       {Case{TArticleEncoding::Yenc, YencArticle(file, y), QStringLiteral(".bashrc")},
        Case{TArticleEncoding::Uuencode, UUArticle(file, l), QStringLiteral("evil")},
        Case{TArticleEncoding::Xxencode, XXArticle(file, l), QStringLiteral("evil")},
        Case{TArticleEncoding::Base64, Base64Article(file, l), QStringLiteral("evil")}}) {
    TByteArraySink sink;
    TFileDecodeState state;
    const TDecodeResult r = decoder.Decode(c.encoding, c.article, sink, state);
    EXPECT_EQ(r.SafeFileName, c.safe);
    EXPECT_EQ(state.FileName, c.safe);
    EXPECT_EQ(sink.data(), file);
  }
}

// The bound is the smaller of the header size and parts times part size: 10 * 800000 caps the
// second case at 8000000.
TEST(BoundFileSize, BoundsHeaderSizesByTheParts) {
  EXPECT_EQ(BoundFileSize(1000, 2, 800), 1000);
  EXPECT_EQ(BoundFileSize(1'000'000'000'000'000, 10, 800'000), 8'000'000);
  EXPECT_EQ(BoundFileSize(-1, 10, 800), 0);
  EXPECT_EQ(BoundFileSize(1000, 0, 800), 0);
  // Parts times part size would overflow qint64 here; the answer must be the cap.
  EXPECT_EQ(BoundFileSize(std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max(),
                          std::numeric_limits<qint64>::max()),
            MaxYencFileSize);
}

} // namespace
