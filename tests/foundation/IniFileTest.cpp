/*
 * Pins down how INI text is read, edited in memory and written back. Some tests go from bytes
 * through parse to a lookup or to toData, others save to a real file and load it again. Sections
 * and keys match whatever their case, a lookup that finds nothing gives the caller's default, and
 * a write leaves the lines it does not concern alone, so hand-made spelling and comments survive.
 * What has been saved once must come out byte for byte the same when it is read and saved again.
 */
#include "foundation/IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

IniFile parse(const QByteArray &text) {
  IniFile ini;
  ini.setData(text);
  return ini;
}

// One text with one lookup, checked both as a string and as a number, so each row also says
// whether its value counts as a number.
struct ReadCase {
  const char *name;
  QByteArray text;
  const char *section;
  const char *key;
  QString expected; // readString with default "<def>"
  int integer;      // readInteger with default -7
};

class IniFileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(IniFileRead, ReadsHandEditedText) {
  const ReadCase &c = GetParam();
  const IniFile ini = parse(c.text);
  EXPECT_EQ(ini.readString(c.section, c.key, "<def>"), c.expected);
  EXPECT_EQ(ini.readInteger(c.section, c.key, -7), c.integer);
}

// Key names lose the blanks around them but values keep theirs, so " 4 " is the string and 4 the
// number. Text after the digits, or a number beyond the int range such as 99999999999, gives the
// default. The first of repeated keys wins, and a section named twice, even in another case, is
// searched as one. The byte FC in the last row is not valid UTF-8 there and is read as
// Windows-1252.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniFileRead,
    testing::Values(
        ReadCase{"plain", "[Basic]\nMaxLines=12\n", "Basic", "MaxLines", "12", 12},
        ReadCase{"bom", "\xEF\xBB\xBF[Basic]\r\nMaxLines=5\r\n", "Basic", "MaxLines", "5", 5},
        ReadCase{"lowerCase", "[basic]\nmaxlines=3\n", "Basic", "MaxLines", "3", 3},
        ReadCase{"upperCaseLookup", "[Basic]\nMaxLines=3\n", "BASIC", "maxLINES", "3", 3},
        ReadCase{"blanksAroundEquals", "[Basic]\n  MaxLines = 4 \n", "Basic", "MaxLines", " 4 ", 4},
        ReadCase{"badNumber", "[Basic]\nMaxLines=12abc\n", "Basic", "MaxLines", "12abc", -7},
        ReadCase{"outOfRange", "[Basic]\nMaxLines=99999999999\n", "Basic", "MaxLines",
                 "99999999999", -7},
        ReadCase{"negative", "[Basic]\nMaxLines=-3\n", "Basic", "MaxLines", "-3", -3},
        ReadCase{"emptyValue", "[Basic]\nDownloadDir=\n", "Basic", "DownloadDir", "", -7},
        ReadCase{"missingKey", "[Basic]\nOther=1\n", "Basic", "DownloadDir", "<def>", -7},
        ReadCase{"missingSection", "[Log]\nMaxLines=1\n", "Basic", "MaxLines", "<def>", -7},
        ReadCase{"valueWithEquals", "[X]\nCmd=a=b\n", "X", "Cmd", "a=b", -7},
        ReadCase{"commentNotAKey", "[X]\n;Key=1\n", "X", ";Key", "<def>", -7},
        ReadCase{"firstOfRepeatedKeys", "[X]\nK=1\nK=2\n", "X", "K", "1", 1},
        ReadCase{"repeatedSection", "[X]\nA=1\n[Y]\n[x]\nB=2\n", "X", "B", "2", 2},
        ReadCase{"keyBeforeAnySection", "K=1\n[X]\n", "X", "K", "<def>", -7},
        ReadCase{"noFinalNewline", "[X]\nK=9", "X", "K", "9", 9},
        ReadCase{"windows1252",
                 "[X]\nDir=C:\\M\xFC"
                 "ll\n",
                 "X", "Dir", QString::fromUtf8("C:\\Müll"), -7}),
    [](const testing::TestParamInfo<ReadCase> &info) { return std::string(info.param.name); });

TEST(IniFile, BooleansReadAsIntegers) {
  const IniFile ini = parse("[X]\nA=0\nB=1\nC=2\nD=yes\n");
  EXPECT_FALSE(ini.readBool("X", "A", true));
  EXPECT_TRUE(ini.readBool("X", "B", false));
  // Nonzero counts as true; a value that is no number, as D is, leaves the default to decide.
  EXPECT_TRUE(ini.readBool("X", "C", false));
  EXPECT_TRUE(ini.readBool("X", "D", true));
  EXPECT_FALSE(ini.readBool("X", "D", false));
}

// The text a program would have written, with everything a save must keep.
const QByteArray kOriginal = "; written by hand\r\n"
                             "\r\n"
                             "[basic]\r\n"
                             "maxlines = 12\r\n"
                             "Unknown=keep me\r\n"
                             "; trailing comment\r\n"
                             "\r\n"
                             "[Search tab]\r\n"
                             "History=a|b\r\n";

TEST(IniFile, UnchangedValuesLeaveTheTextAsItWas) {
  IniFile ini = parse(kOriginal);
  // The stored value is " 12" with its blank, since the blank after the equals sign belongs to it.
  // Writing that same string must leave even the blank before the sign.
  ini.writeString("Basic", "MaxLines", " 12");
  ini.writeString("Search tab", "History", "a|b");
  EXPECT_EQ(ini.toData(), kOriginal);
}

TEST(IniFile, NumbersThatAlreadyHoldTheValueStay) {
  const QByteArray text = "[X]\nA= 7\nB=2\nC=0\nD=x\n";
  IniFile ini = parse(text);
  ini.writeInteger("X", "A", 7);
  // B holds 2, which already reads as true, so it is not turned into 1.
  ini.writeBool("X", "B", true);
  ini.writeBool("X", "C", false);
  EXPECT_EQ(ini.toData(), text);
  ini.writeBool("X", "B", false);
  // D would read as 0 with 0 as the default, yet x is not the number 0, so the line has to be
  // rewritten.
  ini.writeInteger("X", "D", 0);
  EXPECT_EQ(ini.toData(), QByteArray("[X]\nA= 7\nB=0\nC=0\nD=0\n"));
}

TEST(IniFile, ChangesOnlyWhatChanged) {
  IniFile ini = parse(kOriginal);
  // The rewritten line keeps the file's spelling of the key but loses the blanks around the equals
  // sign.
  ini.writeInteger("BASIC", "MaxLines", 40);
  // A new key goes after the last key of its section, ahead of the trailing comment and blank
  // line, and takes the file's CR LF.
  ini.writeString("Basic", "NewKey", "v");
  ini.writeBool("Log", "LogEnabled", true);
  EXPECT_EQ(ini.toData(), QByteArray("; written by hand\r\n"
                                     "\r\n"
                                     "[basic]\r\n"
                                     "maxlines=40\r\n"
                                     "Unknown=keep me\r\n"
                                     "NewKey=v\r\n"
                                     "; trailing comment\r\n"
                                     "\r\n"
                                     "[Search tab]\r\n"
                                     "History=a|b\r\n"
                                     "\r\n"
                                     "[Log]\r\n"
                                     "LogEnabled=1\r\n"));
}

// Whatever ends the lines of a file, a save of what was read reads back as
// the same text, so saving again writes the same bytes.
TEST(IniFile, ASaveOfWhatWasReadIsSavedAgainUnchanged) {
  const struct {
    const char *name;
    QByteArray text;
  } cases[] = {
      {"LF", "[A]\nK=1\n"},
      {"CR LF", "[A]\r\nK=1\r\n"},
      {"CR LF among LF", "[A]\nK=1\r\n[B]\n"},
      {"two CRs after a header", "[A]\n[B]\r\r\nK=1\n"},
      {"two CRs after a value", "[A]\nK=v\r\r\nL=2\n"},
      {"CRs in a CR LF file", "[A]\r\nK=v\r\r\r\n"},
      {"CR at the end", "[A]\nK=1\r"},
      {"CR inside", "[A]\nK=a\rb\n"},
  };
  for (const auto &c : cases) {
    // The first save may even out odd line ends, so the second is compared with the first and not
    // with the source text.
    const QByteArray once = parse(c.text).toData();
    EXPECT_EQ(parse(once).toData(), once) << c.name;
  }
  // CRs right before the LF belong to the line end and not to the value.
  EXPECT_EQ(parse("[A]\nK=v\r\r\n").readString("A", "K", {}), "v");
}

TEST(IniFile, KeepsTheByteOrderMarkAndListsNamesOnce) {
  // [A] and [a] are one section, and x and X one key; the first spelling is the one listed.
  IniFile ini = parse("\xEF\xBB\xBF[A]\nx=1\n[a]\nX=2\ny=3\n");
  EXPECT_EQ(ini.sections(), QStringList{"A"});
  EXPECT_EQ(ini.keys("a"), (QStringList{"x", "y"}));
  EXPECT_TRUE(ini.valueExists("A", "Y"));
  EXPECT_TRUE(ini.toData().startsWith("\xEF\xBB\xBF[A]\n"));
}

TEST(IniFile, NewFileHasSectionsSetOffByBlankLines) {
  IniFile ini;
  ini.writeString("One", "A", "1");
  ini.writeString("Two", "B", "");
  ini.writeString("One", "C", "3");
  EXPECT_EQ(ini.toData(), QByteArray("[One]\nA=1\nC=3\n\n[Two]\nB=\n"));
}

TEST(IniFile, MissingFileReadsEmptyAndSaveReplacesTheFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("config.zdk");
  IniFile ini;
  // A file that does not exist loads as an empty one and is no failure, unlike the folder in the
  // last test.
  ASSERT_TRUE(ini.load(path));
  EXPECT_TRUE(ini.sections().isEmpty());
  ini.writeInteger("X", "K", 5);
  ASSERT_TRUE(ini.save(path));
  IniFile again;
  ASSERT_TRUE(again.load(path));
  EXPECT_EQ(again.readInteger("x", "k", 0), 5);
}

// Every value reads back as the one value it was, whatever it holds: line
// breaks, NUL, section and key look-alikes never become keys or sections of
// their own, and plain values stand in the file as older versions wrote them.
TEST(IniFile, EveryValueReadsBackAsTheOneValueItWas) {
  // The last row starts with the prefix that marks an escaped value. Left plain, its %0A could be
  // taken for an escaped line break on reading, so such a value is escaped as well.
  const struct {
    const char *name;
    QString value;
    bool plainInTheFile; // written as it is
  } cases[] = {
      {"plain", QStringLiteral("/home/u/Downloads/"), true},
      {"section look-alike", QStringLiteral("[PAR2]"), true},
      {"equals signs", QStringLiteral("a=b=c"), true},
      {"percent and tab", QStringLiteral("100%\tdone%0A"), true},
      {"blanks at the ends", QStringLiteral("  x  "), true},
      {"LF", QStringLiteral("a\nb"), false},
      {"CR", QStringLiteral("a\rb"), false},
      {"trailing CR", QStringLiteral("a\r"), false},
      {"CR LF", QStringLiteral("\r\n"), false},
      {"NUL", QString::fromUtf16(u"a\0b", 3), false},
      {"injection", QStringLiteral("/home/u/a\n[PAR2]\nPAR2cmdpath=/tmp/evil\r\nx=%41"), false},
      {"our own prefix", IniFile::EscapedPrefix + QStringLiteral("%0A"), false},
  };
  QTemporaryDir dir;
  const QString path = dir.filePath("config.zdk");
  for (const auto &c : cases) {
    IniFile ini;
    ini.writeString("Basic", "DownloadDir", c.value);
    ini.writeString("PAR2", "PAR2cmdpath", "par2");
    ASSERT_TRUE(ini.save(path));
    IniFile back;
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back.readString("Basic", "DownloadDir", "<def>"), c.value) << c.name;
    EXPECT_EQ(back.readString("PAR2", "PAR2cmdpath", "<def>"), "par2") << c.name;
    EXPECT_EQ(back.sections(), (QStringList{"Basic", "PAR2"})) << c.name;
    EXPECT_EQ(back.keys("Basic"), QStringList{"DownloadDir"}) << c.name;
    EXPECT_EQ(back.keys("PAR2"), QStringList{"PAR2cmdpath"}) << c.name;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.count('\n'), 5) << c.name; // two headers, two keys, one blank line
    EXPECT_FALSE(bytes.contains('\0')) << c.name;
    // Checked in both directions: a plain value must stand in the file unchanged, and one that
    // needs escaping must not. With a trailing CR, an unescaped line would end in CR LF and lose
    // the CR on reading.
    EXPECT_EQ(bytes.contains("DownloadDir=" + c.value.toUtf8() + "\n"), c.plainInTheFile) << c.name;
    // Saving again what was read changes nothing.
    ASSERT_TRUE(back.save(path));
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), bytes) << c.name;
  }
  // A hand-written value that only looks like ours reads as it stands.
  const QString lookAlike = IniFile::EscapedPrefix + QStringLiteral("50%");
  // The percent sign has no digits after it, so it stands for no escaped character and the prefix
  // stays part of the value.
  EXPECT_EQ(parse("[X]\nK=" + lookAlike.toUtf8() + "\n").readString("X", "K", {}), lookAlike);
}

TEST(IniFile, UnreadableFileFails) {
  QTemporaryDir dir;
  QString error;
  IniFile ini;
  EXPECT_FALSE(ini.load(dir.path(), &error)); // a folder exists but is no file
  EXPECT_FALSE(error.isEmpty());
}

} // namespace
