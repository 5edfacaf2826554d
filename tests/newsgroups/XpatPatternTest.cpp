// The wildmat pattern an XPAT search sends.
#include "newsgroups/XpatPattern.h"

#include <gtest/gtest.h>

namespace {

// Each case pairs a search text and its two flags with the exact pattern BuildXpatPattern must
// return. Plain text is split at blanks and joined with stars, and letters become bracket pairs
// unless case counts. Wildmat text keeps its own stars and question marks.
struct PatternCase {
  const char *text;
  bool wildmat;
  bool caseSensitive;
  const char *pattern;
};

class XpatPatterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(XpatPatterns, BuildsThePattern) {
  const PatternCase &c = GetParam();
  EXPECT_EQ(BuildXpatPattern(QString::fromUtf8(c.text), c.wildmat, c.caseSensitive),
            QString::fromUtf8(c.pattern));
}

// "x1.r0" shows that only letters get brackets, digits and the dot stay. "  a   b " shows that a
// run of blanks gives one star and that blanks at the ends add none.
INSTANTIATE_TEST_SUITE_P(Cases, XpatPatterns,
                         ::testing::Values(PatternCase{"Foo bar", false, false,
                                                       "*[Ff][Oo][Oo]*[Bb][Aa][Rr]*"},
                                           PatternCase{"Foo bar", false, true, "*Foo*bar*"},
                                           PatternCase{"  a   b ", false, true, "*a*b*"},
                                           PatternCase{"x1.r0", false, false, "*[Xx]1.[Rr]0*"},
                                           PatternCase{"*foo?bar*", true, false, "*foo?bar*"},
                                           PatternCase{"*foo?bar*", true, true, "*foo?bar*"},
                                           // A line break would end the command and start another.
                                           PatternCase{"foo\r\nQUIT", true, false, "fooQUIT"},
                                           PatternCase{"ab\ncd", false, true, "*abcd*"}));

} // namespace
