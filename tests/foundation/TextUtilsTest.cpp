/*
 * Feeds short texts to the HTML, XML, code page, URL, token and MD5 helpers and compares the exact
 * output. Functions that turn one QString into another go through a shared checker; the rest are
 * compared directly. Many rows pin down what happens to malformed input.
 */
#include "foundation/TextUtils.h"

#include "foundation/Md5.h"
#include "foundation/Tokens.h"
#include "foundation/UrlCoding.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char *input;
  const char *expected;
};

using TextFn = QString (*)(const QString &);

// Inputs are read as UTF-8 and results compared as UTF-8 bytes, so the tables can stay plain C
// strings.
void expectCases(TextFn fn, std::initializer_list<Case> cases) {
  for (const Case &c : cases) {
    EXPECT_EQ(fn(QString::fromUtf8(c.input)).toStdString(), std::string(c.expected))
        << "input: " << c.input;
  }
}

} // namespace

TEST(TextUtils, StripHtmlTags) {
  // A "<" with no ">" after it is text and stays, as in "c<d".
  expectCases(StripHtmlTags, {{"a < b", "a < b"},
                              {"x<b>y</b>", "xy"},
                              {"a<b>c<d", "ac<d"},
                              {"<>", ""},
                              {"plain", "plain"}});
}

TEST(TextUtils, StripHtmlLinks) {
  // Only lower-case link tags are removed, and a tag that is never closed stays.
  expectCases(StripHtmlLinks, {{"see <a href=\"x\">here</a>!", "see here!"},
                               {"<A HREF=\"x\">k</A>", "<A HREF=\"x\">k</A>"},
                               {"a <a href=\"x\" no end", "a <a href=\"x\" no end"}});
}

TEST(TextUtils, XmlEscapeAndUnescape) {
  EXPECT_EQ(XmlEscape("a\"b&c'd<e>f"), "a&quot;b&amp;c&apos;d&lt;e&gt;f");
  EXPECT_EQ(XmlUnescape("a&quot;b&amp;c&apos;d&lt;e&gt;f"), "a\"b&c'd<e>f");
  // Each entity over the whole text in order: "&amp;lt;" turns into "<".
  EXPECT_EQ(XmlUnescape("&amp;lt;"), "<");
  EXPECT_EQ(XmlUnescape(XmlEscape("Tom & \"Jerry\" <3>")), "Tom & \"Jerry\" <3>");
}

TEST(TextUtils, HtmlToPlainText) {
  // A bare ">" is dropped but "&gt;" survives as ">", so entities have to be decoded after the
  // tags are stripped.
  expectCases(HtmlToPlainText, {{"", ""},
                                {"line1<br />line2", "line1 - line2"},
                                {"<p>a  b</p>\r\n<b>c</b>", "a bc"},
                                {"x \t<i>y</i>", "xy"},
                                {"1 &lt; 2 &amp;&amp; 3 &gt; 2", "1 < 2 && 3 > 2"},
                                {"a > b", "a  b"}});
}

TEST(TextUtils, HtmlListToPlainText) {
  // The ID and Name entries are left out; each entry kept is followed by " - ", the last one too.
  expectCases(HtmlListToPlainText,
              {{"<ul><li>ID: 123</li><li>Name: x</li><li>Size: 5 MB</li></ul>", "Size: 5 MB - "},
               {"<li>Size: 1</li><li>Files: 2</li>", "Size: 1 - Files: 2 - "},
               {"ID: 1<br />rest", "rest"}});
}

TEST(TextUtils, ShortenLongWords) {
  const QString longWord(45, QLatin1Char('x'));
  // Only a text with a word over 40 characters is rebuilt, with single blanks; otherwise its
  // spacing is kept.
  EXPECT_EQ(ShortenLongWords("a  " + longWord + " b"), "a " + QString(40, 'x') + "... b");
  EXPECT_EQ(ShortenLongWords("keep  its   spacing"), "keep  its   spacing");
  EXPECT_EQ(ShortenLongWords(QString(40, 'y')), QString(40, 'y'));
}

TEST(TextUtils, Utf8ToCp437) {
  // The leading byte order mark is dropped, not replaced.
  EXPECT_EQ(Utf8ToCp437("\xEF\xBB\xBFpl\xC3\xA4in", "?"), QByteArray("pl\x84in"));
  // Box drawing characters of NFO art map to their code page bytes.
  EXPECT_EQ(Utf8ToCp437("\xE2\x96\x88\xE2\x95\x90", "?"), QByteArray("\xDB\xCD"));
  // The euro sign is not in code page 437, so the replacement stands in for it, and it may be
  // several characters long.
  EXPECT_EQ(Utf8ToCp437("\xE2\x82\xAC", "(E)"), QByteArray("(E)"));
  EXPECT_EQ(Utf8ToCp437("\xFF", "?"), QByteArray("?"));
}

TEST(TextUtils, DecodeUtf8OrLatin1) {
  EXPECT_EQ(decodeUtf8OrLatin1("M\xC3\xBCller"), QString::fromUtf8("Müller"));
  // A lone FC byte is not valid UTF-8, so the whole text is read as Latin-1.
  EXPECT_EQ(decodeUtf8OrLatin1("M\xFCller"), QString::fromUtf8("Müller"));
}

TEST(Tokens, SplitToStringsAddsTheNonEmptyTokens) {
  QStringList list{"x"};
  // Tokens are appended: the "x" already in the list stays.
  SplitToStrings(",a,,b,", ',', list);
  EXPECT_EQ(list, (QStringList{"x", "a", "b"}));
}

TEST(UrlCoding, EncodeAndDecode) {
  EXPECT_EQ(UrlEncode(QStringLiteral("a b&c")), "a+b%26c");
  EXPECT_EQ(UrlEncode(QStringLiteral("x:y/*-.@_~")), "x%3Ay%2F*-.@_%7E");
  EXPECT_EQ(UrlEncode(QString::fromUtf8("ä")), "%C3%A4");
  // "%%" gives one percent sign, while a broken or cut escape ends the result there: "a%zzb" loses
  // its "b" too.
  const Case decodes[] = {
      {"a%2Bb+c%%", "a+b c%"}, {"ab%2", "ab"}, {"a%zzb", "a"}, {"%", ""}, {"%c3%A4", "ä"}};
  for (const Case &c : decodes) {
    EXPECT_EQ(UrlDecode(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
  }
}

TEST(Md5, LowerCaseHexOfBytesAndText) {
  EXPECT_EQ(mdig5(QByteArray()), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(mdig5(QStringLiteral("abc")), "900150983cd24fb0d6963f7d28e17f72");
}
