/*
 * Runs the subject-line parsers and the wildcard matchers over tables of inputs with their
 * expected results. The two counter extractors share one checker, since they have the same
 * signature and both edit the subject they are given. The other tests loop over tables of their
 * own and print the input when a row fails.
 */
#include "foundation/SubjectUtils.h"

#include "support/TestWaits.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// One call of a counter extractor: `after` is the subject as the call leaves it. Where `result` is
// false, the subject stays as it was and the counter reads 1 of 1.
struct CounterCase {
  QString subject;
  bool result;
  int part, total;
  QString after;
};

template <size_t N>
void expectCounterCases(bool (*extract)(QString &, int &, int &), const CounterCase (&cases)[N]) {
  for (const CounterCase &c : cases) {
    // The extractor cuts the counter out of its argument, so it works on a copy and the table row
    // stays intact for the messages.
    QString subject = c.subject;
    // Starting at -1 shows that the extractor sets both numbers itself, even when it finds no
    // counter and returns false.
    int part = -1, total = -1;
    EXPECT_EQ(extract(subject, part, total), c.result) << c.subject.toStdString();
    EXPECT_EQ(part, c.part) << c.subject.toStdString();
    EXPECT_EQ(total, c.total) << c.subject.toStdString();
    EXPECT_EQ(subject, c.after) << c.subject.toStdString();
  }
}

} // namespace

TEST(SubjectUtils, ExtractPartCounter) {
  // The opening bracket is optional, and blanks around a removed counter go with it. A counter out
  // of range still returns true but reads 1 of 1: "(7/5)" stays in the text, while "(0/5)" becomes
  // "(0part)". A total too big for an int, such as 99999999999, counts as no counter.
  const CounterCase cases[] = {
      {"name (3/10)", true, 3, 10, "name"},
      {"name 3/10)", true, 3, 10, "name"},
      {"name (3/10) x)", true, 3, 10, "name x)"},
      {"file.rar (0/5)", true, 1, 1, "file.rar (0part)"},
      {"file (7/5)", true, 1, 1, "file (7/5)"},
      {"file (1/0)", true, 1, 1, "file (1/0)"},
      {"file", false, 1, 1, "file"},
      {"file (a/b)", false, 1, 1, "file (a/b)"},
      {"trailing (2/4)   ", true, 2, 4, "trailing"},
      {"12/34)", true, 12, 34, ""},
      {"yEnc (1/99999999999)", false, 1, 1, "yEnc (1/99999999999)"},
  };
  expectCounterCases(ExtractPartCounter, cases);
}

TEST(SubjectUtils, ExtractLastPartCounter) {
  // The last counter that parses wins: "(x/4)" is passed over and the earlier "(1/2)" is taken.
  // One that directly follows text, as in "abc(1/5)", is read but not removed.
  const CounterCase cases[] = {
      {"abc(1/5)", true, 1, 5, "abc(1/5)"},
      {"(1/5) abc", true, 1, 5, " abc"},
      {"abc (2/5) x", true, 2, 5, "abc x"},
      {"a (1/2) b (3/4)", true, 3, 4, "a (1/2) b"},
      {"a (1/2) b (x/4)", true, 1, 2, "a b (x/4)"},
      {"a (0/4)", true, 1, 1, "a (0part)"},
      {"a (5/4)", true, 1, 1, "a (5/4)"},
      {"a (/4)", false, 1, 1, "a (/4)"},
      {"none", false, 1, 1, "none"},
  };
  expectCounterCases(ExtractLastPartCounter, cases);
}

TEST(SubjectUtils, ExtractFileNameFromSubject) {
  // A quoted name wins over a bare one earlier in the subject, and a subject without a file name
  // comes back whole.
  const struct {
    QString subject, name;
  } cases[] = {
      {"[01/10] - \"My Movie.part01.rar\" yEnc (1/50)", "My Movie.part01.rar"},
      {"some.file.r00 and \"quoted.nfo\"", "quoted.nfo"},
      {"Show.S01E01.mkv yEnc", "Show.S01E01.mkv"},
      {"nothing to see here", "nothing to see here"},
      {"archive.7z.001 (1/3)", "archive.7z.001"},
      {QString::fromUtf8("\"Übung.PAR2\""), QString::fromUtf8("Übung.PAR2")},
  };
  for (const auto &c : cases) {
    QString name;
    ExtractFileNameFromSubject(c.subject, name);
    EXPECT_EQ(name, c.name) << c.subject.toStdString();
  }
}

TEST(SubjectUtils, NfoFileNameFromSubject) {
  // The extension is cut off whatever its case, and slashes are dropped while dots stay, so
  // "../../evil.nfo" gives "....evil". Without a hit the whole subject is the name.
  const struct {
    QString subject, name;
  } cases[] = {
      {"[1/5] \"Great.Release.NFO\" yEnc", "Great.Release"},
      {"info Great.Release.nfo (1/1)", "Great.Release"},
      {"\"Some.Post.nzb\" yEnc", "Some.Post"},
      {"\"Data.Set.rar\" yEnc (1/2)", "Data.Set"},
      {"\"../../evil.nfo\" yEnc", "....evil"},
      {"plain subject", "plain subject"},
      // A hit at the subject's start has nothing before it.
      {".nfo is here", ""},
      {".NFO\" yEnc here", ""},
      {".nzb for \"x\"", ""},
      {"\" yEnc (1/1) \"a\"", ""},
      // and one just after it the first character alone.
      {"a.nfo is here", "a"},
      {"\"b.nzb\" and more \"", "b"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(NfoFileNameFromSubject(c.subject), c.name) << c.subject.toStdString();
  }
}

TEST(SubjectUtils, MatchWildcard) {
  // The pattern must cover the whole text, case included: "*b" fails on "abc". A "?" or a set
  // takes exactly one character, so even "[^a]" fails on empty text. An unclosed set such as "[a"
  // matches nothing here, not even "a".
  const struct {
    QString text, pattern;
    bool match;
  } cases[] = {
      {"test.part01.rar", "*.part??.rar", true},
      {"test.part01.rar", "*.part?.rar", false},
      {"b", "[a-c]", true},
      {"b", "[^a-c]", false},
      {"d", "[^a-c]", true},
      {"", "[^a]", false},
      {"", "*", true},
      {"", "?", false},
      {"abc", "a*", true},
      {"abc", "*c", true},
      {"abc", "*b", false},
      {"ABC", "abc", false},
      {"a", "[", false},
      {"a", "[]a]", false},
      {"a", "[[a]", false},
      {"a", "[a", false},
      {"x-y", "x[-]y", true},
      {"movie.sample.mkv", "*sample*", true},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(MatchWildcard(c.text, c.pattern), c.match)
        << c.text.toStdString() << " ~ " << c.pattern.toStdString();
  }
}

TEST(SubjectUtils, MatchWildcardStaysFastOnManyStars) {
  QElapsedTimer timer;
  timer.start();
  // The text has no "b", so a matcher that retries every star at every position would take time
  // growing steeply with the number of stars.
  EXPECT_FALSE(MatchWildcard(QString(5000, 'a'), "*a*a*a*a*a*a*a*a*a*a*b"));
  EXPECT_LT(timer.elapsed(), testWaitMs(2000));
}

TEST(SubjectUtils, MatchSubjectFilter) {
  // The third argument asks for all words instead of any one, the fourth ignores case. With no
  // words, "all" holds and "any" does not.
  EXPECT_TRUE(MatchSubjectFilter({}, "anything", true, false));
  EXPECT_FALSE(MatchSubjectFilter({}, "anything", false, false));
  EXPECT_TRUE(MatchSubjectFilter({"foo", "bar"}, "xfooxbarx", true, false));
  EXPECT_FALSE(MatchSubjectFilter({"foo", "bar"}, "xfoox", true, false));
  EXPECT_TRUE(MatchSubjectFilter({"foo", "bar"}, "xfoox", false, false));
  EXPECT_FALSE(MatchSubjectFilter({"FOO"}, "foo", true, false));
  EXPECT_TRUE(MatchSubjectFilter({"FOO"}, "foo", true, true));
}
