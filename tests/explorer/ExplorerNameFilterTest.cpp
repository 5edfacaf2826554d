// The explorer's name filter: every word must occur in the name; without
// regard to case only A to Z are folded.
#include "explorer/ExplorerNameFilter.h"

#include <gtest/gtest.h>

namespace {

// One typed filter text against one file name. Both are UTF-8 bytes, written as escapes where they
// are not ASCII.
struct FilterCase {
  const char *name;
  const char *text;
  const char *file;
  bool caseInsensitive;
  bool shown;
};

class NameFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(NameFilter, Matches) {
  const FilterCase &c = GetParam();
  // Each row runs both halves of the filter: the text is split first, and the resulting words are
  // what the name is matched against.
  const QStringList words = ExplorerNameFilter::words(QString::fromUtf8(c.text));
  EXPECT_EQ(ExplorerNameFilter::matches(words, QString::fromUtf8(c.file), c.caseInsensitive),
            c.shown);
}

// A capital E with an acute accent stays different from the small one even without regard to case,
// so that row hides the file, while the same letters typed small show it. A text of blanks gives
// no words, so there is none that could fail and the file is shown.
const FilterCase FilterCases[] = {
    {"BothWords", "part rar", "movie.part01.rar", false, true},
    {"OneWordMissing", "part rar", "movie.part01.zip", false, false},
    {"WordsInAnyOrder", "rar part", "movie.part01.rar", false, true},
    {"CapitalsDoNotMatchWhenCaseCounts", "RAR", "movie.part01.rar", false, false},
    {"CapitalsMatchWithoutRegardToCase", "RAR", "movie.part01.rar", true, true},
    {"NameInCapitalsWithoutRegardToCase", "part rar", "MOVIE.PART01.RAR", true, true},
    {"OnlyAsciiLettersAreFolded", "\xc3\x89t\xc3\xa9", "\xc3\xa9t\xc3\xa9.txt", true, false},
    {"NonAsciiAsTyped", "\xc3\xa9t\xc3\xa9", "\xc3\xa9t\xc3\xa9.txt", true, true},
    {"BlanksAroundAndBetween", "   part    rar  ", "a.part1.rar", false, true},
    {"NoWordsShowEverything", "   ", "anything", false, true},
    {"EmptyTextShowsEverything", "", "anything", true, true},
    {"AWordLongerThanTheName", "movie.part01.rar.par2", "movie.part01.rar", true, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, NameFilter, ::testing::ValuesIn(FilterCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A tab does not split, so it stays inside the second word, and the blanks at either end add no
// empty words.
TEST(NameFilterWords, SplitAtBlanksOnly) {
  EXPECT_EQ(ExplorerNameFilter::words(QStringLiteral("  a  b.c\td ")),
            (QStringList{QStringLiteral("a"), QStringLiteral("b.c\td")}));
}

} // namespace
