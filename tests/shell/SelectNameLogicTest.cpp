// The naming dialog's logic: the candidates guessed from a subject, base
// names, the folders a name gives, and the previous names.
#include "shell/SelectNameLogic.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace SelectNameLogic;

TEST(SelectNameLogic, CandidatesFromSubjects) {
  struct Case {
    QString subject;
    bool prefer;
    QStringList first; // the list's first entries
    int selected;
  };
  const QString dotted = QStringLiteral(
      "Some.Show.S01E02.720p-GRP [01/20] - \"Some.Show.S01E02.720p-GRP.part01.rar\" yEnc");
  const QString undotted = QStringLiteral("Release-GRP [1/5] \"Release-GRP.vol00+01.par2\" yEnc");
  const Case cases[] = {
      {dotted, true, {dotted, "Some.Show.S01E02.720p-GRP", "[01/20]", "-"}, 1},
      {dotted, false, {dotted, "Some.Show.S01E02.720p-GRP"}, 0},
      // No dot in the token: the quoted file name gives the base name.
      {undotted, true, {undotted, "Release-GRP", "[1/5]"}, 1},
      // Neither a token nor a release file name: the subject itself.
      {"holiday pictures from the lake", true, {"holiday pictures from the lake", "holiday"}, 0},
      // A release file name alone, after the words.
      {"[Holiday] Pics.Lake-Family.part02.rar",
       true,
       {"[Holiday] Pics.Lake-Family.part02.rar", "Pics.Lake-Family", "[Holiday]"},
       1},
      // One word: the subject is its only word; a candidate equal to it
      // adds nothing.
      {"Lake-GRP", true, {"Lake-GRP"}, 0},
      {"", false, {""}, 0},
  };
  for (const Case &c : cases) {
    const Candidates got = candidateNames(c.subject, c.prefer);
    ASSERT_GE(got.Names.size(), c.first.size()) << qPrintable(c.subject);
    EXPECT_EQ(got.Names.mid(0, c.first.size()), c.first) << qPrintable(got.Names.join('|'));
    EXPECT_EQ(got.Selected, c.selected) << qPrintable(c.subject);
    EXPECT_EQ(got.Names.size(), QSet<QString>(got.Names.begin(), got.Names.end()).size())
        << "no duplicates: " << qPrintable(got.Names.join('|'));
  }
  // The words follow the candidate, each once.
  const Candidates words = candidateNames(QStringLiteral("a b a c"), false);
  EXPECT_EQ(words.Names, QStringList({"a b a c", "a", "b", "c"}));
}

TEST(SelectNameLogic, BaseNames) {
  const std::pair<const char *, const char *> cases[] = {
      {"Show-GRP.part01.rar", "Show-GRP"},
      {"Release-GRP.vol00+01.par2", "Release-GRP"},
      {"Release-GRP.par2", "Release-GRP"},
      {"My.Show-GRP.nfo", "My.Show-GRP"},
      {"plain", "plain"},
      {"a.b.c", "a"},
  };
  for (const auto &[name, base] : cases) {
    EXPECT_EQ(baseName(QString::fromUtf8(name)), QString::fromUtf8(base)) << name;
  }
}

TEST(SelectNameLogic, FoldersOfAName) {
  EXPECT_EQ(folderFor("/down", true, true, "My Name"), "/down/$GROUP/My Name/");
  EXPECT_EQ(folderFor("/down/", false, true, "My Name"), "/down/My Name/");
  EXPECT_EQ(folderFor("/down", true, false, "ignored"), "/down/$GROUP/");
  EXPECT_EQ(folderFor("/down", false, false, "ignored"), "/down/");
  // A typed or guessed name never leaves the folder.
  EXPECT_EQ(folderFor("/down", false, true, "../../etc"), "/down/....etc/");
  EXPECT_EQ(folderFor("/down", false, true, ".."), "/down/");
  EXPECT_EQ(folderFor("/down", false, true, "a/b\\c"), "/down/abc/");
  EXPECT_EQ(collectionName(" ../x:y? "), "..xy");
}

TEST(SelectNameLogic, PreviousNames) {
  QStringList history = {"one", "Two", "three"};
  rememberName(history, "two", 10); // another letter case replaces it, on top
  EXPECT_EQ(history, QStringList({"two", "one", "three"}));
  rememberName(history, "three", 10);
  EXPECT_EQ(history, QStringList({"three", "two", "one"}));
  for (int i = 0; i < 20; ++i) {
    rememberName(history, QStringLiteral("name %1").arg(i), 10);
  }
  EXPECT_EQ(history.size(), 10);
  EXPECT_EQ(history.first(), "name 19");
}
