// The NFO text: code page 437 against the system's iconv for every byte, the
// DOS glyphs of the control bytes, and the addresses a click may open.
#include "shell/NfoText.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Each byte value once and in order, so a position in the decoded text is also the byte it came
// from.
QByteArray everyByte() {
  QByteArray bytes;
  for (int b = 0; b < 256; ++b) {
    bytes.append(char(b));
  }
  return bytes;
}

} // namespace

TEST(NfoText, EveryByteDecodesAsIconvDoes) {
  // The comparison needs an external program, so a machine without it skips the test rather than
  // failing it.
  if (QStandardPaths::findExecutable(QStringLiteral("iconv")).isEmpty()) {
    GTEST_SKIP() << "iconv is not installed";
  }
  QProcess iconv;
  iconv.start(QStringLiteral("iconv"), {"-f", "CP437", "-t", "UTF-8"});
  ASSERT_TRUE(iconv.waitForStarted());
  iconv.write(everyByte());
  // iconv reads until its input ends; without closing the channel it would keep waiting and never
  // finish.
  iconv.closeWriteChannel();
  ASSERT_TRUE(iconv.waitForFinished());
  const QString expected = QString::fromUtf8(iconv.readAllStandardOutput());
  const QString decoded = NfoText::decodeCp437(everyByte());
  // Both sizes are checked before the loop, because at() needs a valid index and the comparison
  // relies on one UTF-16 unit per byte.
  ASSERT_EQ(decoded.size(), 256);
  ASSERT_EQ(expected.size(), 256);
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(decoded.at(b).unicode(), expected.at(b).unicode()) << "byte " << b;
  }
}

TEST(NfoText, TextArtAndControlBytes) {
  EXPECT_EQ(NfoText::decodeCp437("\xC9\xCD\xBB\xB0\xB1\xB2\xDB\x81"), QStringLiteral("╔═╗░▒▓█ü"));
  // The viewer shows control bytes as the DOS screen did; line ends and tabs
  // stay, and a NUL becomes a blank.
  const QString shown = NfoText::displayText(QByteArray("\x01\x03\x00\t\r\n\x1A\x7F", 8));
  // The input's length of 8 is given explicitly, since the NUL inside it would otherwise end the
  // literal after two bytes.
  EXPECT_EQ(shown, QStringLiteral("☺♥ \t\r\n→⌂"));
  // Plain decoding keeps byte 1 as the control character; the DOS glyph comes from displayText
  // alone.
  EXPECT_EQ(NfoText::decodeCp437(QByteArray("\x01", 1)), QString(QChar(1)));
}

TEST(NfoText, OnlyWebAddressesAreLinks) {
  struct Case {
    const char *line;
    const char *url; // the first link's target, "" for none
    int start;
    int length;
  };
  const Case cases[] = {
      {"Visit http://example.com/a/b.html for more.", "http://example.com/a/b.html", 6, 27},
      {"  www.Example.org, then", "http://www.example.org", 2, 15},
      {"[https://x.example.net/?q=1&r=2]", "https://x.example.net/?q=1&r=2", 1, 30},
      {"ftp://files.example.com/pub", "ftp://files.example.com/pub", 0, 27},
      {"file:///etc/passwd", "", 0, 0},
      {"javascript:alert(1)", "", 0, 0},
      {"mail me: someone@example.com", "", 0, 0},
      {"http://", "", 0, 0},
      {"\xE2\x95\x94 http://art.example.com \xE2\x95\x97", "http://art.example.com", 2, 22},
  };
  for (const Case &c : cases) {
    const QString line = QString::fromUtf8(c.line);
    const QList<NfoText::Link> links = NfoText::linksOf(line);
    if (*c.url == '\0') {
      EXPECT_TRUE(links.isEmpty()) << c.line;
      continue;
    }
    ASSERT_EQ(links.size(), 1) << c.line;
    EXPECT_EQ(links[0].Url.toString(), QString::fromUtf8(c.url)) << c.line;
    EXPECT_EQ(links[0].Start, c.start) << c.line;
    EXPECT_EQ(links[0].Length, c.length) << c.line;
    // The link covers Start up to, but not including, Start + Length. In the ftp case that end is
    // also the end of the line, so linkAt must cope with a position just past the last character.
    EXPECT_EQ(NfoText::linkAt(line, c.start + c.length - 1).toString(), QString::fromUtf8(c.url));
    EXPECT_TRUE(NfoText::linkAt(line, c.start + c.length).isEmpty()) << c.line;
  }
  EXPECT_EQ(NfoText::linksOf(QStringLiteral("a http://one.example b www.two.example")).size(), 2);
}
