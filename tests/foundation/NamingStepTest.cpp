/*
 * Checks how a release name becomes a name, a download folder and an extraction folder.
 * FindCategoryForName picks a category by its keywords; AutoSelectName then builds the record from
 * that category, or from the naming settings when none matches. ExecuteSelectName and
 * ExecuteRename instead fill a dialog input, hand it to a SelectNameHost and copy the answer into
 * the record only when there is one. The fake host stands in for the user, and the settings are
 * passed in as a value, so only the category list is ever global here.
 */
#include "foundation/NamingStep.h"

#include "foundation/Options.h"

#include <gtest/gtest.h>

namespace {

TNamingSettings settings() {
  TNamingSettings s;
  s.DownloadDir = "/home/u/dl/";
  s.UnrarDifferentDir = "/home/u/x";
  s.AutoUnrar = true;
  s.BasedOnNZBName = true;
  s.CreateDirNZBName = true;
  s.BasedOnGroupName = false;
  s.CreateDirGroupName = true;
  s.UnrarToDifferentDir = false;
  s.RlsNameDefault = true;
  return s;
}

// Both folders start out equal, so a test that needs separate extraction has to change one of
// them.
TCategory category(const QString &name, const QString &keywords) {
  TCategory c;
  c.Name = name;
  c.Keywords = keywords;
  c.DownloadDir = "/dl/" + name;
  c.UnrarDir = "/dl/" + name;
  return c;
}

// Plays the user: it keeps the input it was shown in seen and returns answer, which is empty until
// a test sets it and then means the dialog was cancelled.
class FakeDialog : public SelectNameHost {
public:
  std::optional<TSelectNameDialogResult> answer;
  TSelectNameDialogInput seen;
  std::optional<TSelectNameDialogResult> execute(const TSelectNameDialogInput &input) override {
    seen = input;
    return answer;
  }
};

} // namespace

TEST(NamingStep, FindCategoryForNameFirstMatchWins) {
  // Plain keywords are separated by spaces and match anywhere in the name without regard to case;
  // a leading @ makes the whole text a regular expression. Blank keywords match nothing, otherwise
  // index 0 would win every time.
  const QList<TCategory> list = {category("Blank", "   "), category("TV", "s01 s02"),
                                 category("HD", "@720p|1080p"), category("Bad", "@(oops"),
                                 category("Movies", "@^movie\\..*x264$")};
  const struct {
    QString name;
    int index;
  } cases[] = {
      {"Show.S01E01.720p", 1}, {"Film.1080P.x264", 2},    {"nothing here", -1}, {"", -1},
      {"(oops", -1},           {"MOVIE.Title\n.X264", 4},
  };
  // "Show.S01E01.720p" fits both TV and HD, and the earlier index 1 wins. "(oops" gives -1 because
  // the broken expression of Bad is not tried as plain text. The last name holds a line break
  // between "Title" and ".X264", so the dot in the Movies expression has to match line breaks too.
  for (const auto &c : cases) {
    EXPECT_EQ(FindCategoryForName(list, c.name), c.index) << c.name.toStdString();
  }
}

TEST(NamingStep, AnInvalidExpressionDisablesOnlyItsCategory) {
  const QList<TCategory> list = {category("Bad", "@[unclosed"), category("Good", "@unclosed")};
  // The name contains the text of both expressions, so index 1 shows that the broken first one is
  // passed over and the search goes on.
  EXPECT_EQ(FindCategoryForName(list, "[unclosed unclosed"), 1);
  Categories = list;
  // This overload searches the global Categories, which is why the list is set just before and
  // cleared after, so that it does not reach other tests.
  EXPECT_EQ(FindCategoryForName("unclosed"), 1);
  Categories.clear();
}

TEST(NamingStep, AutoSelectNameFromACategory) {
  TCategory c = category("TV", "show");
  c.DownloadDir = "/dl";
  c.UnrarDir = "/unpack";
  c.DownloadGroupName = true;
  c.DownloadNZBName = true;
  c.UnrarNZBName = true;
  c.Unrar = true;
  TSelectNameRecord rec;
  rec.Accepted = true;
  rec.Extra = "old password";
  // The question mark is dropped from the name before the folders are built. $GROUP stays in the
  // path as literal text, placed before the name folder, and the old Extra is emptied.
  AutoSelectName({c}, "show x?y", rec, settings());
  EXPECT_EQ(rec.Name, "show xy");
  EXPECT_EQ(rec.DownloadDir, "/dl/$GROUP/show xy");
  EXPECT_EQ(rec.UnrarDir, "/unpack/show xy");
  EXPECT_EQ(rec.Flags, (std::array<quint8, 4>{1, 1, 1, 1}));
  EXPECT_TRUE(rec.Unrar());
  EXPECT_TRUE(rec.Extra.isEmpty());
  EXPECT_TRUE(rec.Accepted); // untouched
}

TEST(NamingStep, SameExtractionSettingsShareTheDownloadFolder) {
  TCategory c = category("HD", "720p");
  // The two folders differ only in letter case and a doubled separator, and are treated as the
  // same place. The extraction folder then takes the download folder's spelling, and the
  // separate-folder flag is 0.
  c.DownloadDir = "/Media//HD";
  c.UnrarDir = "/media/hd";
  c.DownloadNZBName = c.UnrarNZBName = true;
  TSelectNameRecord rec;
  AutoSelectName({c}, "Film.720p", rec, settings());
  EXPECT_EQ(rec.DownloadDir, "/Media/HD/Film.720p");
  EXPECT_EQ(rec.UnrarDir, rec.DownloadDir);
  EXPECT_EQ(rec.Flags[TSelectNameRecord::FlagSeparateUnrarDir], 0);

  // One differing option is enough to end the sharing: the group folder is now wanted for
  // extraction only, so the extraction path is built from UnrarDir in its own spelling.
  c.UnrarGroupName = true;
  AutoSelectName({c}, "Film.720p", rec, settings());
  EXPECT_EQ(rec.UnrarDir, "/media/hd/$GROUP/Film.720p");
}

TEST(NamingStep, AutoSelectNameWithoutCategoryUsesTheSettings) {
  TSelectNameRecord rec;
  AutoSelectName({category("TV", "s01")}, "Some.Movie", rec, settings());
  // The trailing slash of the configured folder does not lead to a doubled separator in the
  // result.
  EXPECT_EQ(rec.DownloadDir, "/home/u/dl/Some.Movie");
  // The settings ask for a group folder on extraction, but that has no effect while
  // UnrarToDifferentDir is off.
  EXPECT_EQ(rec.UnrarDir, rec.DownloadDir);
  EXPECT_EQ(rec.Flags, (std::array<quint8, 4>{1, 0, 0, 1}));

  TNamingSettings separate = settings();
  separate.UnrarToDifferentDir = true;
  AutoSelectName({}, "Some.Movie", rec, separate);
  EXPECT_EQ(rec.UnrarDir, "/home/u/x/$GROUP/Some.Movie");
}

TEST(NamingStep, NamesFromOutsideStayInsideTheirFolder) {
  for (const QString &evil : {QStringLiteral("../../etc"), QStringLiteral("/abs/path"),
                              QStringLiteral("..\\..\\win"), QStringLiteral("..")}) {
    TSelectNameRecord rec;
    // With no categories the path comes from the settings, so the name is the only part of it that
    // comes from outside. Both kinds of slash are tried, and a bare ".." as well, which has no
    // separator to remove.
    AutoSelectName({}, evil, rec, settings());
    EXPECT_FALSE(rec.Name.contains('/')) << evil.toStdString();
    EXPECT_FALSE(rec.Name.contains('\\')) << evil.toStdString();
    EXPECT_NE(rec.Name, "..");
    EXPECT_TRUE(rec.DownloadDir.startsWith("/home/u/dl")) << rec.DownloadDir.toStdString();
    EXPECT_FALSE(rec.DownloadDir.contains("/../")) << rec.DownloadDir.toStdString();
    EXPECT_FALSE(rec.DownloadDir.endsWith("/..")) << rec.DownloadDir.toStdString();
  }
}

TEST(NamingStep, ExecuteSelectNameTakesTheDialogOnlyWhenConfirmed) {
  FakeDialog dialog;
  TSelectNameRecord rec;
  rec.Name = "before";
  rec.Accepted = true;
  // The fake has no answer yet, so this is a cancelled dialog: Accepted goes from true to false
  // while the earlier name stays.
  ExecuteSelectName("New.Name", rec, settings(), dialog);
  EXPECT_FALSE(rec.Accepted);
  EXPECT_EQ(rec.Name, "before");
  EXPECT_FALSE(dialog.seen.RenameMode);
  EXPECT_EQ(dialog.seen.Name, "New.Name");
  // The dialog gets the configured base folders as they stand, trailing slash included; the name
  // and group folders are passed as separate flags.
  EXPECT_EQ(dialog.seen.DownloadDir, "/home/u/dl/");
  EXPECT_EQ(dialog.seen.UnrarDir, "/home/u/x");
  EXPECT_TRUE(dialog.seen.ReleaseNameDefault);
  EXPECT_TRUE(dialog.seen.AddGroupToUnrarDir);
  EXPECT_TRUE(dialog.seen.Password.isEmpty());

  // The password the user typed ends up in Extra, and the false is the extraction choice that
  // Unrar() reports.
  dialog.answer = TSelectNameDialogResult{"Chosen", "/a", "/b", false, "pw"};
  ExecuteSelectName("New.Name", rec, settings(), dialog);
  EXPECT_TRUE(rec.Accepted);
  EXPECT_EQ(rec.Name, "Chosen");
  EXPECT_EQ(rec.DownloadDir, "/a");
  EXPECT_EQ(rec.UnrarDir, "/b");
  EXPECT_FALSE(rec.Unrar());
  EXPECT_EQ(rec.Extra, "pw");
}

TEST(NamingStep, ExecuteRenamePassesTheCollectionsValues) {
  FakeDialog dialog;
  TSelectNameRecord rec;
  // The middle one of the three flags is false and shows up as AddNameToDownloadDir, although
  // settings() has BasedOnNZBName on, so the collection's value goes before the setting.
  ExecuteRename("Old", "/d", "/u", "secret", true, false, true, rec, settings(), dialog);
  EXPECT_TRUE(dialog.seen.RenameMode);
  EXPECT_EQ(dialog.seen.Password, "secret");
  EXPECT_TRUE(dialog.seen.SeparateUnrarDir);
  EXPECT_TRUE(dialog.seen.Unrar);
  EXPECT_FALSE(dialog.seen.AddNameToDownloadDir);
  EXPECT_TRUE(dialog.seen.AddNameToUnrarDir);
  EXPECT_FALSE(rec.Accepted);
  // The other flags come from the settings.
  TNamingSettings groups = settings();
  // Both group options are the reverse of what settings() returns, so the checks below cannot pass
  // on values left from the first call.
  groups.BasedOnGroupName = true;
  groups.CreateDirGroupName = false;
  groups.RlsNameDefault = true;
  ExecuteRename("Old", "/d", "/u", "secret", true, false, true, rec, groups, dialog);
  EXPECT_TRUE(dialog.seen.AddGroupToDownloadDir);
  EXPECT_FALSE(dialog.seen.AddGroupToUnrarDir);
  EXPECT_TRUE(dialog.seen.ReleaseNameDefault);
}

TEST(NamingStep, SettingsComeFromTheSettingsRecord) {
  TOptions options;
  options.DownloadDir = "/d";
  options.UnrarDifferentDir = "/u";
  options.UnrarToDifferentDir = true;
  options.CreateDirGroupName = true;
  const TNamingSettings s = namingSettingsFrom(options);
  EXPECT_EQ(s.DownloadDir, "/d");
  EXPECT_EQ(s.UnrarDifferentDir, "/u");
  EXPECT_TRUE(s.UnrarToDifferentDir);
  EXPECT_TRUE(s.CreateDirGroupName);
  // These two were not set above, so they are compared with whatever default TOptions holds.
  EXPECT_EQ(s.AutoUnrar, options.AutoUnrar);
  EXPECT_EQ(s.RlsNameDefault, options.RlsNameDefault);
}
