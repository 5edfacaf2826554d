/*
 * Checks ConfigFile by round trips through a config.zdk in a temporary folder. A test writes text
 * or sets fields of the options, runs a load or a save, then compares the options, the learner's
 * state or the bytes of the file. The language settings have a load of their own,
 * Lang_setting_load, beside CFG_load, while one CFG_save writes both. The options, the wizard's
 * choices and the learner live outside ConfigFile, which fills and reads them, so a test can
 * change them between calls. The last test drives the learner alone, second by second.
 */
#include "foundation/ConfigFile.h"

#include "BuildPaths.h"
#include "foundation/AppPaths.h"
#include "foundation/IniFile.h"
#include "foundation/MaxSpeedLearner.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>

namespace {

QList<QByteArray> lines(const QByteArray &text) {
  return text.split('\n');
}

class ConfigFileTest : public testing::Test {
protected:
  // DataDir is a global, so it is set for each test and emptied again in TearDown, before the
  // temporary folder goes. The key file lies in the same folder, which gives each test its own
  // key. The wizard's choices are handed over by address: a test that assigns them later finds the
  // new values in its next save.
  void SetUp() override {
    DataDir = dir.path() + "/";
    config.setSecretKeyFile(dir.filePath("secret.key"));
    config.setWizardChoices(&wizard);
  }
  void TearDown() override { DataDir.clear(); }

  void load(const QByteArray &text) {
    writeFileOrFail(path, text);
    ASSERT_TRUE(config.CFG_load(path));
  }
  void save() { ASSERT_TRUE(config.CFG_save(dir.path(), "config.zdk")); }

  // The order of these members matters: path is built from dir, and config takes options and
  // learner, so each must be constructed before the member that uses it.
  QTemporaryDir dir;
  QString path = dir.filePath("config.zdk");
  TOptions options;
  TWizardChoices wizard;
  MaxSpeedLearner learner;
  ConfigFile config{options, &learner};
};

// The first pass has no file at all, the second an empty one, and both loads must succeed.
// Language and MaxLines are spoiled beforehand, so the comparison also shows that loading resets
// old values instead of leaving them. A missing MaxSpeed key starts learning, which holds 1 in
// memory, hence the one field set in the expected record.
TEST_F(ConfigFileTest, MissingOrEmptyFileGivesEveryDefault) {
  for (const bool exists : {false, true}) {
    if (exists) {
      writeFileOrFail(path, "");
    }
    options = TOptions();
    options.Language = "xx";
    options.MaxLines = 1;
    ASSERT_TRUE(config.Lang_setting_load(path));
    ASSERT_TRUE(config.CFG_load(path));
    TOptions expected;
    expected.MaxSpeed = 1;
    EXPECT_EQ(options, expected) << "exists " << exists;
    EXPECT_EQ(options.Language, "de");
    EXPECT_TRUE(learner.MaxSpeedLearning);
    EXPECT_EQ(options.WeekSchedule, defaultWeekSchedule());
  }
}

// One hand-written file and what must come of it. The name becomes part of the test's name, so it
// may hold only letters, digits and underscores and must be unique in the list. The check runs
// after both loads.
struct HandEdited {
  const char *name;
  QByteArray text;
  std::function<void(const TOptions &, const MaxSpeedLearner &)> check;
};

class ConfigFileHandEdited : public ConfigFileTest,
                             public testing::WithParamInterface<HandEdited> {};

// The language load comes second here and first in other tests; neither load may undo what the
// other one read.
TEST_P(ConfigFileHandEdited, Loads) {
  load(GetParam().text);
  ASSERT_TRUE(config.Lang_setting_load(path));
  GetParam().check(options, learner);
}

using L = const MaxSpeedLearner &;
using O = const TOptions &;

// Builds a day from its first hours and one level for the remaining ones: levels({5, 7}, 10) is 5,
// 7 and then 22 times 10. The list must not be longer than 24.
std::array<quint8, 24> levels(std::initializer_list<int> first, int rest) {
  std::array<quint8, 24> day{};
  day.fill(quint8(rest));
  int h = 0;
  for (int v : first) {
    day[h++] = quint8(v);
  }
  return day;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigFileHandEdited,
    testing::Values(
        HandEdited{"byteOrderMarkAndLowerCase",
                   "\xEF\xBB\xBF[basic]\r\narticlecachesize=1048576\r\n[log]\r\nmaxlines=9\r\n",
                   [](O o, L) {
                     // The byte order mark must not become part of the first section's name, and
                     // sections and keys are found whatever their case.
                     EXPECT_EQ(o.ArticleCacheSize, 1048576);
                     EXPECT_EQ(o.MaxLines, 9);
                   }},
        HandEdited{"badNumbersGiveDefaults",
                   "[Log]\nMaxLines=lots\nKeeplastdays=\nLogEnabled=yes\n[Connection]\n"
                   "ConnectionTimeout=3.5\nRetryDelay= 7 \n",
                   [](O o, L) {
                     // A word, an empty value and a fraction are not whole numbers, so these
                     // fields get their defaults. Blanks around a number do no harm: " 7 " reads
                     // as 7.
                     EXPECT_EQ(o.MaxLines, 200);
                     EXPECT_EQ(o.Keeplastdays, 7);
                     EXPECT_TRUE(o.LogEnabled);
                     EXPECT_EQ(o.ConnectionTimeout, 30);
                     EXPECT_EQ(o.RetryDelay, 7);
                   }},
        HandEdited{"emptyStringIsKeptEmpty", "[PAR2]\nPAR2cmdpath=\n[UIMisc]\nLanguage=\n",
                   [](O o, L) {
                     // A key that is present but empty differs from a missing one: without the
                     // key, Language would be "de".
                     EXPECT_EQ(o.PAR2cmdpath, "");
                     EXPECT_EQ(o.Language, "");
                   }},
        HandEdited{"maxSpeedOneIsNotLearned", "[Connection]\nMaxSpeed=1\n",
                   [](O o, L l) {
                     // A 1 in the file is a real limit, although 1 is also the value held in
                     // memory while learning. Only the learner's flag tells the two apart.
                     EXPECT_EQ(o.MaxSpeed, 1);
                     EXPECT_FALSE(l.MaxSpeedLearning);
                   }},
        HandEdited{"maxSpeedZeroIsLearned", "[Connection]\nMaxSpeed=0\n",
                   [](O o, L l) {
                     // A 0 in the file asks for learning: the maximum starts at 1 and the count of
                     // learned seconds at 0.
                     EXPECT_EQ(o.MaxSpeed, 1);
                     EXPECT_TRUE(l.MaxSpeedLearning);
                     EXPECT_EQ(l.MaxSpeedLearnSeconds, 0);
                   }},
        HandEdited{"noSamplePar2PausesNoSamples",
                   "[Basic]\nPauseSampleFiles=1\nPauseSamplePar2=0\n",
                   [](O o, L) { EXPECT_FALSE(o.PauseSampleFiles); }},
        HandEdited{"scheduleLevels",
                   "[Schedule]\nMon=000102030405060708091000000000000000000000000000\n"
                   "Tue=0507\nWed=99xx10\nThu=\n",
                   [](O o, L) {
                     // A row holds two decimal digits per hour, and index 0 is Monday, 6 is
                     // Sunday. "0507" sets hours 0 and 1 and leaves the other 22 at 10. In
                     // "99xx10" the 99 is clamped to 10, the unreadable pair becomes 10 and the
                     // last pair is 10 already.
                     EXPECT_EQ(o.WeekSchedule[0], levels({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0));
                     EXPECT_EQ(o.WeekSchedule[1], levels({5, 7}, 10)) << "short row";
                     EXPECT_EQ(o.WeekSchedule[2], levels({10, 10, 10}, 10)) << "clamped, bad";
                     EXPECT_EQ(o.WeekSchedule[3], levels({}, 10)) << "empty row";
                     EXPECT_EQ(o.WeekSchedule[6], levels({}, 10)) << "missing";
                   }},
        HandEdited{"oldWrappedCacheSize", "[Basic]\nArticleCacheSize=-1073741824\n",
                   [](O o, L) { EXPECT_EQ(o.ArticleCacheSize, 3LL << 30); }},
        HandEdited{"largeCacheSize", "[Basic]\nArticleCacheSize=8589934592\n",
                   [](O o, L) { EXPECT_EQ(o.ArticleCacheSize, 8LL << 30); }},
        HandEdited{"languageKeysOnlyForTheLanguageLoad",
                   "[Statusbar]\nPanel3width=150\n[UIMisc]\nLanguage=fr\n"
                   "MainToolbarButtonWidth=70\n",
                   [](O o, L) {
                     // Keys given in the file are taken and their missing neighbours get defaults.
                     // MainToolbarButtonWidth is read here although a save from scratch does not
                     // write it.
                     EXPECT_EQ(o.Panel3width, 150);
                     EXPECT_EQ(o.Panel0width, 60);
                     EXPECT_EQ(o.Language, "fr");
                     EXPECT_EQ(o.MainToolbarButtonWidth, 70);
                     EXPECT_EQ(o.MainToolbarButtonHeight, 55);
                   }},
        HandEdited{"plainPasswordIsUnset",
                   "[Connection]\nProxy_password=hunter2\nHTTPProxy_password=\n",
                   [](O o, L) {
                     // A password that is not in the sealed form is dropped, not taken over as
                     // plain text.
                     EXPECT_EQ(o.Proxy_password, "");
                     EXPECT_EQ(o.HTTPProxy_password, "");
                   }}),
    [](const testing::TestParamInfo<HandEdited> &info) { return std::string(info.param.name); });

// No layout is set here, so the file holds just what ConfigFile writes by itself. A new key in the
// record changes the total below, and a new section changes the list.
TEST_F(ConfigFileTest, FileWrittenFromScratchHoldsEveryKeyInOrder) {
  save();
  IniFile ini;
  ASSERT_TRUE(ini.load(path));
  EXPECT_EQ(ini.sections(),
            (QStringList{"IMG form", "NFO form", "Dialogs", "DQTB", "UIMisc", "Basic", "Log",
                         "Connection", "PAR2", "GlobalSearch", "Statusbar", "Startup", "Unrar",
                         "Sound", "Schedule", "NZBPlay"}));
  int keys = 0;
  for (const QString &s : ini.sections()) {
    keys += ini.keys(s).size();
  }
  EXPECT_EQ(keys, 204) << "the record's keys and the wizard's; the layout adds the others";
  EXPECT_EQ(ini.keys("IMG form"),
            (QStringList{"Width", "Height", "GoToFullscreen", "DisplayInRealSize"}));
  // The "?" fallback would come back for a missing key, so a match proves that the key was
  // written.
  EXPECT_EQ(ini.readString("Connection", "MaxSpeed", "?"), "0");
  EXPECT_EQ(ini.readString("UIMisc", "Language", "?"), "de");
  EXPECT_EQ(ini.readString("PAR2", "UnImportantPAR2Files", "?"), "0*.nfo|0*.srr|0*.sfv");
  // Full level for 24 hours gives 48 digits.
  EXPECT_EQ(ini.readString("Schedule", "Sun", "?"), QString("10").repeated(24));
  EXPECT_FALSE(ini.valueExists("Statusbar", "Panel0width"));
  EXPECT_FALSE(ini.valueExists("UIMisc", "MainToolbarButtonWidth"));
}

// The file is read back by a second ConfigFile with its own options, learner and wizard's choices,
// so nothing can match merely because it stayed in memory. Both must use the same key file, or the
// passwords would come back empty.
TEST_F(ConfigFileTest, EveryChangedValueSurvivesSaveAndLoad) {
  options.IMGFormWidth = 1;
  options.Centered = false;
  options.FontName = "Mono";
  options.Visible = false;
  options.DownloadDir = "/home/u/Downloads";
  options.ArticleCacheSize = 5LL << 30;
  options.Language = "en";
  options.MaxSpeed = 4000;
  options.ShutdownMethod = 3;
  options.Proxy_password = "p=ss|word";
  options.HTTPProxy_password = "web";
  options.WeekSchedule[0][0] = 7;
  options.WeekSchedule[6][23] = 0;
  options.Panel7Visible = false;
  options.DeleteRarsAfterExtract = true;
  options.Panel2width = 999; // never written
  wizard = TWizardChoices{true, false, 2};
  save();
  const TOptions saved = options;

  TOptions reloaded;
  MaxSpeedLearner reloadLearner;
  ConfigFile reader(reloaded, &reloadLearner);
  reader.setSecretKeyFile(dir.filePath("secret.key"));
  TWizardChoices reloadedWizard;
  reader.setWizardChoices(&reloadedWizard);
  ASSERT_TRUE(reader.Lang_setting_load(path));
  ASSERT_TRUE(reader.CFG_load(path));
  TOptions expected = saved;
  // The 999 never reached the file, so the reader ends with the default width.
  expected.Panel2width = 124;
  EXPECT_EQ(reloaded, expected);
  // A stored 4000 is a fixed limit and must not start learning.
  EXPECT_FALSE(reloadLearner.MaxSpeedLearning);
  EXPECT_EQ(reloadedWizard, wizard);

  const QByteArray text = fileBytes(path);
  EXPECT_TRUE(text.contains("\nMon=071010")) << "one digit with a leading 0";
  // 5 << 30 is 5368709120, which needs more than 32 bits both in the field and in the number's
  // parser.
  EXPECT_TRUE(text.contains("\nArticleCacheSize=5368709120\n"));
  // The wizard's keys close the Connection section, directly before PAR2, with booleans written as
  // 1 and 0.
  EXPECT_TRUE(text.contains("\nWiz_SSL=1\nWiz_KabelD=0\nWiz_DataRate=2\n\n[PAR2]"));
  EXPECT_FALSE(text.contains("p=ss|word")) << "passwords are sealed";
  // The mask covers the group's and the others' bits in Qt's permission flags; the key must be
  // open to its owner alone.
  EXPECT_EQ(QFile::permissions(dir.filePath("secret.key")) & 0x0077, 0);
}

TEST_F(ConfigFileTest, SaveKeepsUnknownKeysAndChangesOnlyWhatChanged) {
  save();
  // A file another version wrote: comments, unknown keys and sections, CRLF.
  QByteArray original = fileBytes(path);
  // The line ends have to be changed first, because the next two replacements search for text that
  // already ends in CRLF.
  original.replace("\n", "\r\n");
  original.replace("[Log]\r\n", "; tuned by hand\r\n[Log]\r\nFromOlderVersion=x\r\n");
  original.replace("[Sound]", "[NZBSearch]\r\nSearchHistory=a|b\r\n\r\n[Sound]");
  original = "\xEF\xBB\xBF" + original;
  writeFileOrFail(path, original);

  ASSERT_TRUE(config.CFG_load(path));
  save();
  // Comparing bytes also covers the mark at the start, the comment, the order of keys and the line
  // ends. MaxSpeed takes part too: its 0 is read as 1 with learning on and must go out as 0 again.
  EXPECT_EQ(fileBytes(path), original) << "nothing changed, nothing differs";

  options.MaxLines = 500;
  options.WeekSchedule[2][0] = 3;
  save();
  const QList<QByteArray> before = lines(original);
  const QList<QByteArray> after = lines(fileBytes(path));
  // Equal counts show that no line was added or lost, and they allow the comparison by index
  // below.
  ASSERT_EQ(before.size(), after.size());
  QList<QByteArray> changed;
  for (qsizetype i = 0; i < before.size(); ++i) {
    if (before[i] != after[i]) {
      changed << after[i];
    }
  }
  // The text is split at the line feed only, so each line still ends in its carriage return.
  // Wednesday is index 2: "03" and 23 times "10" make the 24 hours.
  EXPECT_EQ(changed,
            (QList<QByteArray>{"MaxLines=500\r", "Wed=03" + QByteArray("10").repeated(23) + "\r"}));
}

TEST_F(ConfigFileTest, OldFileKeepsItsLinesAndGainsTheMissingKeys) {
  const QByteArray old = fileBytes(QStringLiteral(ZENDRIK_TEST_DATA_DIR) + "/config-old.zdk");
  ASSERT_FALSE(old.isEmpty());
  writeFileOrFail(path, old);
  ASSERT_TRUE(config.CFG_load(path));
  EXPECT_EQ(options.DownloadDir, "C:\\Downloads");
  EXPECT_EQ(options.MaxLines, 200);
  // 3 << 30 is 3221225472. A signed 32-bit field shows that amount as -1073741824, the value which
  // the oldWrappedCacheSize case loads as the same size.
  EXPECT_EQ(options.ArticleCacheSize, 3LL << 30);
  EXPECT_EQ(options.MaxSpeed, 1);
  EXPECT_EQ(options.Proxy_password, "");
  save();

  const QList<QByteArray> after = lines(fileBytes(path));
  // Every line of the old file is still there, in order, except the values
  // the save rewrote.
  qsizetype at = 0;
  for (const QByteArray &line : lines(old)) {
    // These values are compared one by one further down or above, since their text may differ
    // after the save.
    if (line.startsWith("maxlines=") || line.startsWith("articlecachesize=") ||
        line.startsWith("MaxSpeed=") || line.startsWith("Proxy_password=") ||
        line.startsWith("Tue=") || line.startsWith("Wed=")) {
      continue;
    }
    // The position only moves forward, which makes this a check of the order too. Once it reaches
    // the end, the line was not found and every later one fails as well.
    while (at < after.size() && after[at] != line) {
      ++at;
    }
    EXPECT_LT(at, after.size()) << "lost: " << line.toStdString();
  }
  IniFile ini;
  ASSERT_TRUE(ini.load(path));
  EXPECT_EQ(ini.readString("Basic", "SomeOldKey", ""), "42");
  EXPECT_EQ(ini.readString("NZBSearch", "SearchHistory", ""), "linux|debian");
  EXPECT_EQ(ini.readString("Main form", "Left", ""), "10");
  // The cache size is written back as a plain positive number, so the next load needs no
  // conversion.
  EXPECT_EQ(ini.readString("basic", "articlecachesize", ""), "3221225472");
  EXPECT_EQ(ini.readString("Connection", "MaxSpeed", ""), "0");
  EXPECT_EQ(ini.readString("Connection", "Proxy_password", "?"), "");
  EXPECT_EQ(ini.readString("Schedule", "Mon", ""),
            "000102030405060708091000000000000000000000000000");
  // A rewritten row is filled up to the full day: two hours from "0505" and 22 at level 10.
  EXPECT_EQ(ini.readString("Schedule", "Tue", ""), "0505" + QString("10").repeated(22));
  EXPECT_EQ(ini.keys("basic").first(), "downloaddir") << "names keep their spelling";
}

// The save has to ask the learner, not just the options: writing the 1 held in memory would turn
// learning into a fixed limit of 1 at the next load.
TEST_F(ConfigFileTest, LearningMaxSpeedIsWrittenAsZeroAndKeptInMemory) {
  load("[Connection]\nMaxSpeed=0\n");
  save();
  EXPECT_EQ(options.MaxSpeed, 1) << "in memory 1 still means: learning";
  IniFile ini;
  ASSERT_TRUE(ini.load(path));
  EXPECT_EQ(ini.readInteger("Connection", "MaxSpeed", -1), 0);
}

// An unchanged password must keep its sealed text, or each save would alter the file without a
// change in the settings.
TEST_F(ConfigFileTest, SealedPasswordIsStableAcrossSavesAndNeedsItsKey) {
  options.Proxy_password = "secret";
  save();
  const QByteArray first = fileBytes(path);
  ASSERT_TRUE(config.CFG_load(path));
  EXPECT_EQ(options.Proxy_password, "secret");
  save();
  EXPECT_EQ(fileBytes(path), first);

  // Without its key the password cannot be opened, but the load itself still succeeds and only
  // this value is emptied.
  QFile::remove(dir.filePath("secret.key"));
  ASSERT_TRUE(config.CFG_load(path));
  EXPECT_EQ(options.Proxy_password, "") << "a value that does not open is unset";
}

TEST_F(ConfigFileTest, UnreadableFileFailsWithDefaultsAndIsNotOverwritten) {
  // A folder under the file's name cannot be read as a file even by root, which a test based on
  // permissions could not ensure.
  ASSERT_TRUE(QDir(dir.path()).mkdir("config.zdk")); // exists, cannot be read as a file
  options.MaxLines = 1;
  QString error;
  EXPECT_FALSE(config.CFG_load(path, &error));
  EXPECT_FALSE(error.isEmpty());
  // A failed load still resets the options, so no earlier value is left behind.
  EXPECT_EQ(options.MaxLines, 200);
  EXPECT_FALSE(config.CFG_save(dir.path(), "config.zdk", &error));
}

// Records the layout steps and writes one key per save step, as the main
// window's layout will.
class RecordingLayout : public ConfigLayout {
public:
  // Loading only notes the step; the order of the calls is what the test compares.
  void load(Step step, const IniFile &) override { loaded.push_back(step); }
  void save(Step step, IniFile &ini) override {
    saved.push_back(step);
    if (step == Step::MainForm) {
      ini.writeInteger("Main form", "Left", 5);
    } else if (step == Step::QueueTree) {
      ini.writeInteger("Queue tree", "Column0Width", 95);
    } else if (step == Step::UIMiscFirst) {
      ini.writeInteger("UIMisc", "XpatFavouriteListWidth", 150);
    } else if (step == Step::MainToolbarButtons) {
      ini.writeString("UIMisc", "MainToolbarButtons", "11");
    }
  }
  std::vector<Step> loaded;
  std::vector<Step> saved;
};

// The two lists differ on purpose: some steps, such as TreeColumns and Toolbars, occur only when
// loading, and others, such as QueueTree and ThreadTree, only when saving. The position of a save
// step decides where its keys land in a new file.
TEST_F(ConfigFileTest, LayoutStepsRunAtTheirPlaces) {
  using S = ConfigLayout::Step;
  RecordingLayout layout;
  config.setLayout(&layout);
  save();
  ASSERT_TRUE(config.CFG_load(path));
  EXPECT_EQ(layout.loaded,
            (std::vector<S>{S::MainForm, S::UndockedTabs, S::TreeColumns, S::Skin, S::XpatBoxes,
                            S::XpatHistory, S::DisableUndocking, S::Toolbars, S::Tabs,
                            S::MainToolbarButtons, S::DownTreeDblClick}));
  EXPECT_EQ(layout.saved,
            (std::vector<S>{S::MainForm, S::UndockedTabs, S::QueueTree, S::DQTBDock, S::DQTBFilter,
                            S::Par2Tree, S::UIMiscFirst, S::Skin, S::ThreadList, S::XpatBoxes,
                            S::XpatHistory, S::XpatTree, S::XPATTB, S::GroupsTree, S::NGTB,
                            S::ThreadTree, S::Tabs, S::MainToolbarButtons}));

  IniFile ini;
  ASSERT_TRUE(ini.load(path));
  const QStringList sections = ini.sections();
  EXPECT_EQ(sections.first(), "Main form");
  // The queue tree's step runs after the Dialogs keys and before DQTB, so its new section falls
  // between them.
  EXPECT_EQ(sections.indexOf("Queue tree"), sections.indexOf("Dialogs") + 1);
  // One step runs before the record's own UIMisc keys and another after them, which puts their
  // keys first and last in the section.
  EXPECT_EQ(ini.keys("UIMisc").first(), "XpatFavouriteListWidth");
  EXPECT_EQ(ini.keys("UIMisc").last(), "MainToolbarButtons");
}

// Each Tick passes the bytes of one second, and the maximum is kept in units of 1024 bytes per
// second.
TEST(MaxSpeedLearner, RaisesTheMaximumForSixtySecondsWithTraffic) {
  TOptions o;
  MaxSpeedLearner l;
  l.Start(o);
  EXPECT_EQ(o.MaxSpeed, 1);
  l.Tick(0, o);
  EXPECT_EQ(l.MaxSpeedLearnSeconds, 0) << "idle seconds do not count";
  l.Tick(1535, o); // 1.499 kB/s rounds to 1
  EXPECT_EQ(o.MaxSpeed, 1);
  l.Tick(1536, o); // 1.5 rounds to 2
  EXPECT_EQ(o.MaxSpeed, 2);
  l.Tick(1024 * 500, o);
  // A slower second counts towards the sixty but does not lower the maximum of 500.
  l.Tick(1024 * 100, o);
  EXPECT_EQ(o.MaxSpeed, 500);
  // Four seconds with traffic have been counted so far, and 4 + 56 = 60. Learning is still on at
  // 60; it is the next second with traffic that ends it.
  for (int i = 0; i < 56; ++i) {
    l.Tick(1024, o);
  }
  EXPECT_EQ(l.MaxSpeedLearnSeconds, 60);
  EXPECT_TRUE(l.MaxSpeedLearning);
  l.Tick(1024, o);
  EXPECT_FALSE(l.MaxSpeedLearning);
  l.Tick(1024 * 900, o);
  EXPECT_EQ(o.MaxSpeed, 500) << "learning is over";
}

} // namespace
