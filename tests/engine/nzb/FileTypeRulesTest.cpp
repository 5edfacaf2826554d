/*
 * Checks the rules that decide how files of an NZB enter the queue. ApplyFileTypeRules gets a
 * subject and a size, changes the state it is passed by reference and returns whether the file
 * moves to the front. ArchiveSetOrder returns indexes that put archive volumes in order, and the
 * NzbNames functions clean names and take a password out of them. Options reach the rules and
 * Newzbinunderscore through TImportSettings::fromOptions, so each test sets a TOptions first.
 */
#include "engine/nzb/FileTypeRules.h"

#include "engine/nzb/NzbNames.h"
#include "foundation/Options.h"

#include <gtest/gtest.h>

TEST(FileTypeRules, DefaultSettings) {
  const TOptions defaults;
  // Pausing and moving ahead are decided separately: the sample subject with a quoted x.par2 is
  // paused (state 2) and still goes to the front, while x.par2 alone goes to the front with its
  // state left at 1.
  struct Case {
    const char *subject;
    qint64 size;
    quint8 state;
    bool front;
  } cases[] = {
      {"x.vol03+04.par2", 1, 2, false}, // an imported file counts at least 1 byte
      {"x.vol03+04.par2", 1000000, 2, false},
      {"\"x.par2\" yenc", 100, 1, true},
      {"x.par2", 100, 1, true},
      {"movie.sample.mkv", 10, 2, false},
      {"sample \"x.par2\"", 10, 2, true},
      {"x.nzb", 10, 2, false},
      {"[x.nzb]", 10, 1, false}, // no "]" form for NZB files
      {"x.nfo", 10, 1, false},
      {"x.srr", 10, 1, false},
      {"x.part01.rar", 10, 1, false},
  };
  for (const Case &c : cases) {
    // Has to be set anew for each case, because the call writes into it and a 2 from one case
    // would carry over to the next.
    quint8 state = 1;
    const bool front = ApplyFileTypeRules(QString::fromLatin1(c.subject), state, c.size,
                                          TImportSettings::fromOptions(defaults));
    EXPECT_EQ(state, c.state) << c.subject;
    EXPECT_EQ(front, c.front) << c.subject;
  }
}

TEST(FileTypeRules, EverySettingOn) {
  TOptions o;
  o.PausePar2RecoveryFilesSize = 500;
  // With these on, x.par2 is both paused and moved ahead, where the defaults only move it. The
  // .srr file is paused but stays in place, as there is no setting here to move it, and the .sfv
  // file is the reverse.
  o.PauseSRRFiles = o.PauseNFOFiles = o.PauseSmallPar2File = true;
  o.MoveNFOFileAhead = o.MoveSFVFileAhead = true;
  struct Case {
    const char *subject;
    qint64 size;
    quint8 state;
    bool front;
  } cases[] = {
      {"x.vol00+01.par2", 500, 1, false}, // not above the size
      {"x.vol00+01.par2", 501, 2, false}, {"[x.srr] yenc", 1, 2, false}, {"\"x.nfo\"", 1, 2, true},
      {"x.sfv yenc", 1, 1, true},         {"x.par2", 1, 2, true},
  };
  for (const Case &c : cases) {
    quint8 state = 1;
    EXPECT_EQ(ApplyFileTypeRules(QString::fromLatin1(c.subject), state, c.size,
                                 TImportSettings::fromOptions(o)),
              c.front)
        << c.subject;
    EXPECT_EQ(state, c.state) << c.subject;
  }
  quint8 paused = 2;
  ApplyFileTypeRules(QStringLiteral("x.rar"), paused, 1, TImportSettings::fromOptions(o));
  EXPECT_EQ(paused, 2); // nothing sets a state back
}

namespace {
// ArchiveSetOrder gives positions in the list it was passed, not subjects, so they are mapped back
// here to make the expectations readable.
QStringList ordered(const QStringList &subjects) {
  QStringList result;
  for (const int i : ArchiveSetOrder(subjects)) {
    result.append(subjects.at(i));
  }
  return result;
}
} // namespace

TEST(ArchiveSetOrder, PartVolumesFirstThenTheRestInTheirOrder) {
  QStringList subjects = {"x.nfo", "x.par2"};
  // Adds the volumes in descending order, 12 down to 1, so that an unchanged order cannot pass.
  // The number is padded to two digits, for example 3 becomes 03.
  for (int i = 12; i >= 1; --i) {
    subjects.append(QStringLiteral("\"x.part%1.rar\" yenc").arg(i, 2, 10, QLatin1Char('0')));
  }
  subjects.append(QStringLiteral("x.vol00+01.par2"));
  const QStringList result = ordered(subjects);
  // Two leading files, twelve volumes and one recovery file make 15. The three that are no volumes
  // follow at index 12 in the order they were given.
  ASSERT_EQ(result.size(), 15);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(result[i],
              QStringLiteral("\"x.part%1.rar\" yenc").arg(i + 1, 2, 10, QLatin1Char('0')));
  }
  EXPECT_EQ(result.mid(12), QStringList({"x.nfo", "x.par2", "x.vol00+01.par2"}));
}

TEST(ArchiveSetOrder, OldStyleNamesAndSetSizes) {
  EXPECT_EQ(ordered({"x.r01", "x.r00", "x.rar"}), QStringList({"x.rar", "x.r00", "x.r01"}));
  // Volumes compare as text, not as numbers: part10 comes before part2 because the character 1
  // sorts before 2.
  EXPECT_EQ(ordered({"x.part10.rar", "x.part2.rar", "x.part1.rar"}),
            QStringList({"x.part1.rar", "x.part10.rar", "x.part2.rar"}));

  // Set a has 12 volumes and set b has 30. Although a comes first both in the input and in the
  // alphabet, the larger set leads: b fills indexes 0 to 29 and a starts at 30.
  QStringList subjects;
  for (int i = 1; i <= 12; ++i) {
    subjects.append(QStringLiteral("a.part%1.rar").arg(i, 2, 10, QLatin1Char('0')));
  }
  for (int i = 30; i >= 1; --i) {
    subjects.append(QStringLiteral("b.mkv.%1").arg(i, 3, 10, QLatin1Char('0')));
  }
  const QStringList result = ordered(subjects);
  EXPECT_EQ(result.first(), "b.mkv.001");
  EXPECT_EQ(result.at(29), "b.mkv.030");
  EXPECT_EQ(result.at(30), "a.part01.rar");
  EXPECT_TRUE(ArchiveSetOrder({}).isEmpty());
}

TEST(NzbNames, Newzbinunderscore) {
  TOptions o;
  o.UnderscoreReplace = true;
  EXPECT_EQ(Newzbinunderscore(QStringLiteral("Show_Name"), TImportSettings::fromOptions(o)),
            "Show Name");
  o.UnderscoreReplace = false;
  o.NewzbinMsgIdDelete = true;
  // A prefix goes only if it is digits and an underscore, optionally after msgid_ in any case.
  // Missing digits, digits mixed with letters, or no underscore after the number leave the name as
  // it was.
  const char *cases[][2] = {{"msgid_123_Show", "Show"},
                            {"msgid_12a_Show", "msgid_12a_Show"},
                            {"123_x", "x"},
                            {"MSGID_7_y", "y"},
                            {"msgid__x", "msgid__x"},
                            {"_x", "_x"},
                            {"msgid_123", "msgid_123"},
                            {"12a_x", "12a_x"}};
  for (const auto &c : cases) {
    EXPECT_EQ(Newzbinunderscore(QString::fromLatin1(c[0]), TImportSettings::fromOptions(o)),
              QString::fromLatin1(c[1]))
        << c[0];
  }
}

TEST(NzbNames, PasswordInTheFileName) {
  QString name = QStringLiteral("Show_ {{se cret}}");
  QString download = QStringLiteral("/d/Show_ {{se cret}}");
  // Holds the password twice to show that every occurrence is removed. What remains is /u//x_,
  // whose trailing underscore is trimmed as well; the doubled slash stays.
  QString unrar = QStringLiteral("/u/{{se cret}}/x{{se cret}}_");
  bool found = false;
  EXPECT_EQ(TakePasswordFromFileName(QStringLiteral("/n/Show_ {{se cret}}.nzb"), name, download,
                                     unrar, &found),
            "se cret");
  EXPECT_TRUE(found);
  EXPECT_EQ(name, "Show");
  EXPECT_EQ(download, "/d/Show");
  EXPECT_EQ(unrar, "/u//x");

  // The closing braces come before the opening ones, so there is no password. found is still true
  // from the call above, which proves that the function resets it.
  QString n2 = QStringLiteral("a"), d2, u2;
  EXPECT_TRUE(
      TakePasswordFromFileName(QStringLiteral("/n/a}}b{{c.nzb"), n2, d2, u2, &found).isEmpty());
  EXPECT_FALSE(found);
  // Only an .nzb ending is cut, in either case; any other ending counts as part of the name.
  EXPECT_EQ(NzbBaseName(QStringLiteral("/x/y/Show.NZB")), "Show");
  EXPECT_EQ(NzbBaseName(QStringLiteral("Show.txt")), "Show.txt");
}
