/*
 * Tests how language files turn into texts. The tests write small files into a temporary program
 * folder, have the manager load those carrying a language code, and read back constants, window
 * entries, sizes and error text. LangText is checked after LoadLangConsts has been given the
 * loaded manager; its texts are process-wide, so the fixture resets them around each test. The
 * last tests fill the holes of text patterns and compare the shipped English and German files with
 * the built-in table.
 */
#include "foundation/LanguageManager.h"

#include "BuildPaths.h"
#include "foundation/LangConsts.h"
#include "foundation/TextFormat.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A program folder with a "lang" folder of its own, and a manager that looks
// there.
class LanguageFolder : public ::testing::Test {
protected:
  // A failed assertion here makes the framework skip the test body. The manager gets the parent of
  // "lang", not "lang" itself.
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("lang")));
    m_manager.setProgramFolder(m_dir.path());
    ResetLangConsts();
  }
  void TearDown() override { ResetLangConsts(); }

  // Creates the file or replaces its contents. It is closed when f leaves scope, so a load right
  // after the call sees the whole text. A failed ASSERT leaves only this helper, not the calling
  // test.
  void write(const QString &name, const QByteArray &text) {
    QFile f(QDir(m_dir.path()).filePath(QStringLiteral("lang/") + name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

  QTemporaryDir m_dir;
  TLanguageManager m_manager;
};

TEST_F(LanguageFolder, OverrideFileReplacesBaseKeys) {
  write("english.en.zdk", "[constants]\nstr_yes=Yes\nstr_no=No\n");
  m_manager.LoadLanguage("en");
  EXPECT_EQ(m_manager.GetString("str_yes", "?"), "Yes");
  // The override wins over the base file although its section and key are spelled in another case,
  // and the blanks around "=" are dropped. Keys it lacks, such as str_no, keep the base value.
  write("mine.en.lngu", "[Constants]\nSTR_YES = Sure\n");
  m_manager.LoadLanguage("en");
  EXPECT_EQ(m_manager.LanguageCode, "en");
  EXPECT_EQ(m_manager.GetString("Str_Yes", "?"), "Sure");
  EXPECT_EQ(m_manager.GetString("str_no", "?"), "No");
  EXPECT_TRUE(m_manager.ErrorText.isEmpty());
}

TEST_F(LanguageFolder, OverrideFileAloneIsALanguage) {
  write("mine.xy.lngu", "[constants]\nstr_yes=Jo\n");
  m_manager.LoadLanguage("XY");
  // The file is found without regard to case, but LanguageCode keeps the caller's spelling.
  EXPECT_EQ(m_manager.LanguageCode, "XY");
  EXPECT_EQ(m_manager.GetString("str_yes", "?"), "Jo");
}

TEST_F(LanguageFolder, MissingLanguageEmptiesEverything) {
  write("english.en.zdk", "[constants]\nstr_yes=Yes\n[TForm1]\nself.Caption=Hi\n");
  m_manager.LoadLanguage("en");
  // A failed load does not leave the previous language in place: constants and window entries are
  // emptied along with the code.
  m_manager.LoadLanguage("xx");
  EXPECT_EQ(m_manager.LanguageCode, "");
  EXPECT_EQ(m_manager.ErrorText, "Language not found");
  EXPECT_TRUE(m_manager.Constants.isEmpty());
  EXPECT_TRUE(m_manager.Properties.isEmpty());
  // An empty code changes nothing at all.
  m_manager.LoadLanguage("");
  // The old error is still there, so the empty code neither cleared it nor set another.
  EXPECT_EQ(m_manager.ErrorText, "Language not found");
}

TEST_F(LanguageFolder, ValuesAndEscapes) {
  write("a.en.zdk", "; comment\n\n  [constants]  \n"
                    "  str_a  =  one\\ntwo\\tthree  \n"
                    "str_b=x=y\n"
                    "str_c=\n"
                    "[messages]\nHello\nHallo\nOdd line\n");
  m_manager.LoadLanguage("en");
  // The file holds a backslash and a letter, which become CR LF and a tab; blanks around the value
  // are trimmed. Only the first "=" separates, so str_b is "x=y". A key with an empty value counts
  // as present and beats the default, while a default that is used gets its escapes expanded too.
  EXPECT_EQ(m_manager.GetString("str_a", ""), "one\r\ntwo\tthree");
  EXPECT_EQ(m_manager.GetString("str_b", ""), "x=y");
  EXPECT_EQ(m_manager.GetString("str_c", "default"), "");
  EXPECT_EQ(m_manager.GetString("missing", "a\\nb"), "a\r\nb");
  // The messages section is read in pairs of lines, original then translation. The third line has
  // no partner and adds no entry.
  ASSERT_EQ(m_manager.Messages.size(), 1u);
  EXPECT_EQ(m_manager.Messages[0].second, "Hallo");
  // A window entry is found by its full key too.
  write("a.en.zdk", "[TForm1]\nself.Caption=Hi\n");
  m_manager.LoadLanguage("en");
  EXPECT_EQ(m_manager.GetString("tform1.self.caption", ""), "Hi");
}

TEST_F(LanguageFolder, ProductSectionSizes) {
  write("a.de.zdk", "[Zendrik]\nlanguagename=Deutsch\nMainToolbarButtonsHeight=40\n"
                    "MainToolbarButtonsWidth=80\nSBQueueWidth=123\n");
  m_manager.LoadLanguage("de");
  EXPECT_EQ(m_manager.LanguageName, "Deutsch");
  EXPECT_EQ(m_manager.ToolbarButtonHeight, 40);
  EXPECT_EQ(m_manager.ToolbarButtonWidth, 80);
  EXPECT_EQ(m_manager.StatusPanelWidths[3], 123);
  EXPECT_EQ(m_manager.StatusPanelWidths[0], 60);
  // Every file read sets the sizes: a later file without the key restores
  // its default.
  write("b.de.zdk", "[zendrik]\nSBLimitWidth=70\n");
  // Both files are read, b.de.zdk last. It lacks the height and queue width, so 40 goes back to 55
  // and 123 to 100, while its own 70 stands.
  m_manager.LoadLanguage("de");
  EXPECT_EQ(m_manager.StatusPanelWidths[0], 70);
  EXPECT_EQ(m_manager.StatusPanelWidths[3], 100);
  EXPECT_EQ(m_manager.ToolbarButtonHeight, 55);
}

TEST_F(LanguageFolder, DamagedFileLoadsWhatItCanAndSaysSo) {
  write("good.de.zdk", "[constants]\nstr_no=Nein\n");
  // Three kinds of damage: text before the first section, a width that is not a number, and a line
  // without "=". Keys after the bad line must still load, and the bad width leaves the default of
  // 90.
  write("bad.de.zdk", "garbage before sections\n[Zendrik]\nSBSpeedWidth=wide\n"
                      "[constants]\nstr_yes=Ja\n\x01\x02 binary junk\nstr_ok=Gut\n");
  m_manager.LoadLanguage("de");
  EXPECT_EQ(m_manager.LanguageCode, "de");
  EXPECT_EQ(m_manager.GetString("str_yes", ""), "Ja");
  EXPECT_EQ(m_manager.GetString("str_ok", ""), "Gut");
  EXPECT_EQ(m_manager.GetString("str_no", ""), "Nein");
  EXPECT_EQ(m_manager.StatusPanelWidths[1], 90);
  EXPECT_TRUE(m_manager.ErrorText.startsWith("bad.de.zdk: damaged"))
      << qPrintable(m_manager.ErrorText);
  EXPECT_TRUE(m_manager.ErrorText.contains("line 1")) << qPrintable(m_manager.ErrorText);
  EXPECT_TRUE(m_manager.ErrorText.contains("SBSpeedWidth")) << qPrintable(m_manager.ErrorText);
  EXPECT_FALSE(m_manager.ErrorText.contains("good.de.zdk"));
}

TEST_F(LanguageFolder, OldEightBitFilesAreRead) {
  // The literal is split because "e" is a hex digit: unsplit, the escape would run on past \xdf.
  // That byte followed by "e" is not valid UTF-8, so the file has to be read as 8-bit text.
  write("old.de.zdk", "[constants]\nstr_no=Schlie\xdf"
                      "en\n"); // Windows-1252
  m_manager.LoadLanguage("de");
  EXPECT_EQ(m_manager.GetString("str_no", ""), QString::fromUtf8("Schließen"));
}

TEST_F(LanguageFolder, LanguageList) {
  write("english.en.zdk", "[Zendrik]\nlanguagename=English\n");
  write("german.DE.zdk", "[Zendrik]\nlanguagename=Deutsch\n");
  write("extra.de.lngu", "[Zendrik]\nlanguagename=Other\n");
  write("noname.fr.zdk", "[constants]\nstr_yes=Oui\n");
  write("nocode.zdk", "[Zendrik]\nlanguagename=None\n");
  // Two of the five files give an entry: the .lngu name is not used, noname has no language name
  // and nocode no code. The code is listed in lower case, so DE becomes de.
  QStringList list;
  EXPECT_TRUE(m_manager.GetLanguageList(list));
  // Sorted so that the test does not depend on the order in which files are found.
  list.sort();
  EXPECT_EQ(list, QStringList({"de=Deutsch", "en=English"}));
}

TEST_F(LanguageFolder, ProgramFolderWhenThereIsNoLangFolder) {
  // rmdir removes only an empty folder, which holds here because nothing was written into it.
  QDir(m_dir.path()).rmdir(QStringLiteral("lang"));
  QFile f(QDir(m_dir.path()).filePath(QStringLiteral("x.en.zdk")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[constants]\nstr_yes=Yep\n");
  // f stays in scope during the load, so without this close the text could still sit in its
  // buffer.
  f.close();
  m_manager.LoadLanguage("en");
  EXPECT_EQ(m_manager.GetString("str_yes", ""), "Yep");
}

TEST_F(LanguageFolder, TranslateFormSetsTextPropertiesByName) {
  QObject form;
  form.setObjectName("form");
  // The section is chosen by this property and not by the object name "form".
  form.setProperty("languageSection", "TTestForm");
  // Declared after its parent, so it is destroyed first and leaves the form's child list before
  // the form would delete it.
  QObject child(&form);
  child.setObjectName("Child_Label");
  write("a.en.zdk", "[ttestform]\n"
                    "self.objectName=renamed\n"
                    "child_label.OBJECTNAME=child renamed\n"
                    "nosuchcomponent.objectName=ignored\n"
                    "child_label.NoSuchProperty=x\n"
                    "child_label.Items[abc].Text=does nothing\n");
  m_manager.LoadLanguage("en");
  // One bad entry makes the result false, yet the valid entries are still applied. An unknown
  // component and the Items entry pass silently; only the unknown property of a known component is
  // reported.
  EXPECT_FALSE(m_manager.TranslateForm(&form));
  EXPECT_EQ(form.objectName(), "renamed");
  EXPECT_EQ(child.objectName(), "child renamed");
  EXPECT_EQ(m_manager.ErrorText, "\n\nTLanguageManager (TTESTFORM.CHILD_LABEL.NOSUCHPROPERTY):\n"
                                 "      Unknown property \"NOSUCHPROPERTY\"");
}

TEST_F(LanguageFolder, LangConstsFollowTheLanguageAndFallBackToEnglish) {
  // No language loaded: the built-in texts, whose lines end in CR LF.
  EXPECT_FALSE(LangText(LangConst::hov_1200d_age).contains("\\n"));
  EXPECT_TRUE(LangText(LangConst::hov_1200d_age).contains("%s\r\nis older"));
  write("a.de.zdk", "[constants]\nstr_yes=Ja\nstr_no=Nein\n");
  write("b.fr.zdk", "[constants]\nstr_yes=Oui\n");
  m_manager.LoadLanguage("de");
  LoadLangConsts(m_manager);
  EXPECT_EQ(LangText(LangConst::str_yes), "Ja");
  EXPECT_EQ(LangText(LangConst::str_no), "Nein");
  EXPECT_EQ(LangText(LangConst::str_ok), "OK");
  EXPECT_FALSE(LangText(LangConst::hov_1200d_age).contains("\\n"));
  EXPECT_TRUE(LangText(LangConst::hov_1200d_age).contains("%s\r\nis older"));
  // A key the next language lacks gets the English text, not the last one's.
  m_manager.LoadLanguage("fr");
  LoadLangConsts(m_manager);
  EXPECT_EQ(LangText(LangConst::str_yes), "Oui");
  EXPECT_EQ(LangText(LangConst::str_no), "No");
}

TEST(TextFormat, HolesNeverReadPastTheArguments) {
  struct Case {
    const char *pattern;
    QStringList args;
    const char *expected;
  };
  // %s, %d and %u each take the next argument; a hole without one becomes empty and spare
  // arguments are ignored. "%%" gives one percent sign and other uses of it stay as written.
  // Inserted text is not scanned again: "%s%s" with "%s" and "x" gives "%sx".
  const Case cases[] = {
      {"%s KB", {"12"}, "12 KB"},           {"Page %s of %s", {"1", "9"}, "Page 1 of 9"},
      {"%s %s %s %s", {"a"}, "a   "},       {"no hole", {"a", "b"}, "no hole"},
      {"%d and %u", {"1", "2"}, "1 and 2"}, {"100%% %n %x %.2f %", {"a"}, "100% %n %x %.2f %"},
      {"%s%s", {"%s", "x"}, "%sx"},         {"", {"a"}, ""},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(FormatText(QString::fromUtf8(c.pattern), c.args), QString::fromUtf8(c.expected))
        << c.pattern;
  }
  EXPECT_EQ(FormatText("%s items selected", {QStringLiteral("3")}), "3 items selected");
}

// The shipped files: English holds every text with its built-in value, German
// every key with the same holes.
TEST(ShippedLanguageFiles, EnglishAndGermanCoverEveryText) {
  const QString program = QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../..");
  TLanguageManager manager;
  manager.setProgramFolder(program);
  QStringList list;
  ASSERT_TRUE(manager.GetLanguageList(list));
  EXPECT_TRUE(list.contains("en=English")) << qPrintable(list.join(','));
  EXPECT_TRUE(list.contains("de=Deutsch")) << qPrintable(list.join(','));

  manager.LoadLanguage("en");
  ASSERT_EQ(manager.LanguageCode, "en");
  EXPECT_TRUE(manager.ErrorText.isEmpty()) << qPrintable(manager.ErrorText);
  // Kept as a copy, because loading German replaces the manager's constants.
  const QMap<QString, QString> english = manager.Constants;
  const QStringList englishWindows = manager.Properties.keys();
  manager.LoadLanguage("de");
  ASSERT_EQ(manager.LanguageCode, "de");
  EXPECT_TRUE(manager.ErrorText.isEmpty()) << qPrintable(manager.ErrorText);
  const QMap<QString, QString> german = manager.Constants;
  // Switching back to English must reach every window entry German sets.
  EXPECT_EQ(manager.Properties.keys(), englishWindows);
  // With equal sizes and every table key found below, a file cannot hold a key that the table
  // lacks.
  EXPECT_EQ(english.size(), TranslatableStringCount);
  EXPECT_EQ(german.size(), TranslatableStringCount);

  const TTranslatableString *table = TranslatableStrings();
  for (int i = 0; i < TranslatableStringCount; ++i) {
    const QString key = QString::fromLatin1(table[i].Key).toUpper();
    QString builtIn = QString::fromUtf8(table[i].English);
    // Loaded values have their escapes expanded, so the built-in text needs the same before the
    // two can be compared.
    TLanguageManager::ExpandEscapes(builtIn);
    // Values are trimmed in the files, so leading blanks cannot be written.
    EXPECT_EQ(english.value(key), builtIn.trimmed()) << table[i].Key;
    ASSERT_TRUE(german.contains(key)) << table[i].Key;
    EXPECT_EQ(german.value(key).count(QLatin1String("%s")), builtIn.count(QLatin1String("%s")))
        << table[i].Key;
  }
}

} // namespace
