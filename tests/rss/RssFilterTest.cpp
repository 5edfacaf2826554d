/*
 * Pins down the filter language with two tables: what MatchFilters decides for a title, and how
 * RssFilterScanner cuts a line into tokens. For the verdict the lines count from top to bottom and
 * the last matching accept or deny line wins; flags add up over the accept lines, while folders
 * and command come from the last of them. The scanner table only looks at kinds and positions of
 * tokens, not at whether a line would match. Each table row runs as a test of its own.
 */
#include "rss/RssFilter.h"

#include "rss/RssFilterScanner.h"

#include <gtest/gtest.h>

namespace {

// The third line is narrower than the second: 23andhalf.S01E01.HR.HDTV.XviD matches both and ends
// up denied, 23andhalf.S01E01.720p matches only the second and stays accepted.
const QString HelpExample =
    QStringLiteral("sausage* | A\r\n23andhalf.* | A\r\n23andhalf.*hr.hdtv* | D\r\n");

struct FilterCase {
  const char *what;
  QString filters;
  const char *title;
  bool accepted;
  RssFilterResult expect; // folders, command and flags when accepted
};

class FilterTable : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterTable, VerdictFoldersAndFlags) {
  const FilterCase &c = GetParam();
  RssFilterResult r;
  // The title is lower-cased here, the filter text is passed as written. Patterns such as "Abc*"
  // still match "abcdef", so MatchFilters has to fold the case of the pattern itself.
  const bool accepted = MatchFilters(c.filters, QString::fromUtf8(c.title).toLower(), r);
  EXPECT_EQ(accepted, c.accepted) << c.what;
  // The verdict is given twice, as return value and in the result, and both have to agree.
  EXPECT_EQ(r.Accepted, c.accepted) << c.what;
  if (c.accepted) {
    EXPECT_EQ(r.DownloadDir, c.expect.DownloadDir) << c.what;
    EXPECT_EQ(r.UnrarDir, c.expect.UnrarDir) << c.what;
    EXPECT_EQ(r.Command, c.expect.Command) << c.what;
    EXPECT_EQ(r.First, c.expect.First) << c.what;
    EXPECT_EQ(r.Paused, c.expect.Paused) << c.what;
    EXPECT_EQ(r.ReleaseName, c.expect.ReleaseName) << c.what;
  }
}

// Builds the expected result of an accepted title. The three switches answer to the letters f, p
// and r in a line's second field, the texts to its third, fourth and fifth fields.
RssFilterResult flags(bool first, bool paused, bool rls, const char *dl = "", const char *ur = "",
                      const char *cmd = "") {
  RssFilterResult r;
  r.Accepted = true;
  r.First = first;
  r.Paused = paused;
  r.ReleaseName = rls;
  r.DownloadDir = QString::fromUtf8(dl);
  r.UnrarDir = QString::fromUtf8(ur);
  r.Command = QString::fromUtf8(cmd);
  return r;
}

// The second field is read letter by letter: a leading a or d decides, and f, p or r in an accept
// field switch on a flag, in either case. So "accept" pauses because of its p, and "zap" does
// nothing despite its a and p. In "show* | af | /a | /b | cmd" followed by "show*720p* | a", the
// first line sets First, /a, /b and cmd; the second keeps First but replaces the folders and the
// command with its own empty ones.
INSTANTIATE_TEST_SUITE_P(
    Language, FilterTable,
    ::testing::Values(
        FilterCase{"upper-case title matches lower-case pattern", HelpExample, "Sausage Party 720p",
                   true, flags(false, false, false)},
        FilterCase{
            "the later deny line wins", HelpExample, "23andhalf.S01E01.HR.HDTV.XviD", false, {}},
        FilterCase{"accept without the denied part", HelpExample, "23andhalf.S01E01.720p", true,
                   flags(false, false, false)},
        FilterCase{"the pattern covers the whole title", HelpExample, "Big sausage", false, {}},
        FilterCase{"the word accept carries the letter p", QStringLiteral("show* | accept"),
                   "Show 1", true, flags(false, true, false)},
        FilterCase{"a flag stays on, folders come from the last accept line",
                   QStringLiteral("show* | af | /a | /b | cmd\r\nshow*720p* | a"), "Show.S01.720p",
                   true, flags(true, false, false)},
        FilterCase{"deny then accept accepts", QStringLiteral("x* | d\r\nx* | a | dl"), "xy", true,
                   flags(false, false, false, "dl")},
        FilterCase{"a flag survives a later deny and accept",
                   QStringLiteral("x* | ar\r\nx* | d\r\nx* | a"), "xy", true,
                   flags(false, false, true)},
        FilterCase{"accept then deny denies", QStringLiteral("x* | a\r\nx* | d"), "xy", false, {}},
        FilterCase{
            "a line without a separator never counts", QStringLiteral("x*"), "xy", false, {}},
        FilterCase{"another first letter changes nothing",
                   QStringLiteral("x* | a | one\r\nx* | zap | two"), "xy", true,
                   flags(false, false, false, "one")},
        FilterCase{"an inline comment is cut off",
                   QStringLiteral("sausage*king* | A ;this_part_of_the_line_is_comment"),
                   "sausage the king", true, flags(false, false, false)},
        FilterCase{"a comment line is skipped",
                   QStringLiteral(";this_is_comment_line | a"),
                   "x",
                   false,
                   {}},
        FilterCase{"an empty text denies", QString(), "anything", false, {}},
        FilterCase{"only comments deny", QStringLiteral(";empty\r\n"), "anything", false, {}},
        FilterCase{"folders keep their case, fields trimmed, sixth field ignored",
                   QStringLiteral("  Abc*  |  A FP  |  /Dl/%NZBSUBJECT  | /Un | run $col | sixth"),
                   "abcdef", true, flags(true, true, false, "/Dl/%NZBSUBJECT", "/Un", "run $col")},
        FilterCase{"empty pattern skipped", QStringLiteral(" | a"), "x", false, {}},
        FilterCase{"question mark is one character", QStringLiteral("a?c | a"), "abc", true,
                   flags(false, false, false)},
        FilterCase{"a set with a range", QStringLiteral("s0[1-3]* | a"), "s02e01", true,
                   flags(false, false, false)},
        FilterCase{"a negated set", QStringLiteral("s0[^1-3]* | a"), "s02e01", false, {}},
        FilterCase{"a set left open never matches", QStringLiteral("abc[ | a"), "abc[", false, {}},
        FilterCase{"LF-only line breaks", QStringLiteral("x* | d\nx* | a"), "xy", true,
                   flags(false, false, false)}));

TEST(FilterLanguage, StarPatternsOnLongTitlesStayFast) {
  RssFilterResult r;
  const QString title = QString(4000, QLatin1Char('a'));
  // The title has no b, so the match must fail. A matcher that backtracks into every star would
  // first try the ways to place seven a's among 4000. No time is measured: a slow matcher shows as
  // a test that does not finish.
  EXPECT_FALSE(MatchFilters(QStringLiteral("*a*a*a*a*a*a*a*b | a"), title, r));
}

struct ScanCase {
  const char *line;
  std::vector<std::pair<RssTokenKind, QString>> tokens;
};

class ScanTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanTable, TokensOfALine) {
  const ScanCase &c = GetParam();
  const QString line = QString::fromUtf8(c.line);
  const QList<RssToken> tokens = RssFilterScanner::scan(line);
  // Must stop the test on a mismatch, because the loop indexes the expected list with the
  // positions of the scanned one.
  ASSERT_EQ(size_t(tokens.size()), c.tokens.size()) << c.line;
  for (qsizetype i = 0; i < tokens.size(); ++i) {
    EXPECT_EQ(tokens[i].Kind, c.tokens[size_t(i)].first) << c.line << " token " << i;
    // Start and Length count QString's UTF-16 units, not bytes or characters: the emoji in the
    // table is four bytes in UTF-8 and two units here, yet one token.
    EXPECT_EQ(line.mid(tokens[i].Start, tokens[i].Length), c.tokens[size_t(i)].second)
        << c.line << " token " << i;
  }
}

using K = RssTokenKind;

// The bar is a Key only when it stands alone: "pattern|a" is one Identifier, and so is "||". In
// the same way a lone a or d, in either case, gets its own kind wherever it stands, while "afp" is
// a plain Identifier. Digits come out one by one, so "12" gives two Symbols, but a run of blanks,
// tabs or line breaks is one Space. A semicolon takes the rest of the line, bars included. An
// empty line gives no tokens.
INSTANTIATE_TEST_SUITE_P(
    EveryTokenClass, ScanTable,
    ::testing::Values(
        ScanCase{"sausage* | A ;note",
                 {{K::Identifier, "sausage"},
                  {K::Symbol, "*"},
                  {K::Space, " "},
                  {K::Key, "|"},
                  {K::Space, " "},
                  {K::Tst, "A"},
                  {K::Space, " "},
                  {K::Comment, ";note"}}},
        ScanCase{"x | d",
                 {{K::Identifier, "x"},
                  {K::Space, " "},
                  {K::Key, "|"},
                  {K::Space, " "},
                  {K::Test, "d"}}},
        ScanCase{"D a", {{K::Test, "D"}, {K::Space, " "}, {K::Tst, "a"}}},
        ScanCase{"pattern|a", {{K::Identifier, "pattern|a"}}},
        ScanCase{"afp || _",
                 {{K::Identifier, "afp"},
                  {K::Space, " "},
                  {K::Identifier, "||"},
                  {K::Space, " "},
                  {K::Identifier, "_"}}},
        ScanCase{"12\t \t3",
                 {{K::Symbol, "1"}, {K::Symbol, "2"}, {K::Space, "\t \t"}, {K::Symbol, "3"}}},
        ScanCase{"a\r\nd\nx",
                 {{K::Tst, "a"},
                  {K::Space, "\r\n"},
                  {K::Test, "d"},
                  {K::Space, "\n"},
                  {K::Identifier, "x"}}},
        ScanCase{"\xc3\xa4\xf0\x9f\x98\x80",
                 {{K::Symbol, "\xc3\xa4"}, {K::Symbol, "\xf0\x9f\x98\x80"}}},
        ScanCase{";all comment | a", {{K::Comment, ";all comment | a"}}}, ScanCase{"", {}}));

} // namespace
