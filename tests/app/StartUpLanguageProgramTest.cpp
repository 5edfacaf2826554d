// The boxes of the start-up come in the language of the settings: the start
// loads the language before it opens the statistics databases, so a spoiled
// one is reported in German in a German start and in English in an English
// one (the log says it in English in both), and the window made afterwards
// speaks the same language.
#include "Lexicon.h"
#include "ProgramFixture.h"
#include "foundation/LanguageManager.h"
#include "shell/ui/NfoWindowList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace {

struct StartUpBoxCase {
  const char *language;
  const char *boxStart; // how the language file's text of the box begins
};

class GermanStartUp : public ProgramFixture, public ::testing::WithParamInterface<StartUpBoxCase> {
protected:
  void TearDown() override {
    if (window) {
      window->ChangeLanguage(QStringLiteral("en"), nullptr); // the next tests' texts
    }
    LanguageManager.setProgramFolder(QString());
  }
};

TEST_P(GermanStartUp, ASpoiledSpeedHistoryIsReportedInTheLanguageOfTheSettings) {
  const StartUpBoxCase c = GetParam();
  const bool german = QByteArray(c.language) == "de";
  writeSettings("[UIMisc]\r\nLanguage=" + QByteArray(c.language) + "\r\n");
  // The speed history's name leads where no file can be made (a link into
  // /proc): the database cannot be created.
  ASSERT_TRUE(QFile::link(QStringLiteral("/proc/zendrik-none/speed_history.zdk"),
                          misc() + "/speed_history.zdk"));
  LanguageManager.setProgramFolder(QStringLiteral(ZENDRIK_SOURCE_DIR)); // its lang folder
  QStringList boxes;
  start([&boxes](ZendrikRuntime &rt) {
    rt.setErrorBox([&boxes](const QString &text) { boxes << text; });
  });
  ASSERT_FALSE(boxes.isEmpty()) << "the spoiled database was reported";
  EXPECT_TRUE(boxes.first().startsWith(QString::fromUtf8(c.boxStart))) << qPrintable(boxes.first());
  for (const QString &box : boxes) {
    EXPECT_TRUE(lexicon::foreignWords(box, german).isEmpty()) << qPrintable(box);
  }
  // The log names it in English, the log's language, in both.
  QString log;
  EXPECT_TRUE(spinUntil(
      [&] {
        log = todaysLog(home.dataFolder());
        return log.contains(QStringLiteral("Error while initializing speed"));
      },
      10000))
      << qPrintable(log);
  EXPECT_TRUE(lexicon::foreignWords(log, false).isEmpty()) << qPrintable(log);
  // The window made after the start is in that language from its first
  // showing.
  QStringList texts;
  lexicon::collectTexts(window, QStringLiteral("first showing"), texts);
  QStringList foreign;
  for (const QString &text : std::as_const(texts)) {
    if (!lexicon::foreignWords(text.section(QStringLiteral("]: "), 1), german).isEmpty()) {
      foreign << text;
    }
  }
  EXPECT_TRUE(foreign.isEmpty()) << qPrintable(foreign.join('\n'));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, GermanStartUp,
    ::testing::Values(StartUpBoxCase{"de", "Fehler beim Anlegen der Geschwindigkeits-"},
                      StartUpBoxCase{"en", "Error while initializing speed"}),
    [](const ::testing::TestParamInfo<StartUpBoxCase> &info) {
      return std::string(info.param.language);
    });

} // namespace

namespace {

// A language file with entries that do not apply: each window that finds
// one of its own says so in the main window's warning box (the main window
// at the start, the About and NFO windows when they open), and the main
// window's are logged too.
class LanguageFileErrors : public ProgramFixture {
protected:
  void TearDown() override {
    if (window) {
      window->ChangeLanguage(QStringLiteral("en"), nullptr); // the next tests' texts
    }
    LanguageManager.setProgramFolder(QString());
  }
};

TEST_F(LanguageFileErrors, EachWindowsBadEntriesAreShownInTheWarningBox) {
  QTemporaryDir languages;
  ASSERT_TRUE(QDir(languages.path()).mkpath(QStringLiteral("lang")));
  ASSERT_TRUE(QFile::copy(QStringLiteral(ZENDRIK_SOURCE_DIR "/lang/german.de.zdk"),
                          languages.filePath(QStringLiteral("lang/german.de.zdk"))));
  {
    QFile bad(languages.filePath(QStringLiteral("lang/bad.de.lngu")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("[TZendrikMainForm]\nSELF.NoSuchMainProp=x\n"
              "[TAboutform]\nSELF.NoSuchAboutProp=x\n"
              "[TNFOform]\nSELF.NoSuchNfoProp=x\n");
  }
  LanguageManager.setProgramFolder(languages.path());
  writeSettings("[UIMisc]\r\nLanguage=de\r\n");
  QStringList shown;
  beforeShow = [&] {
    QObject::connect(window, &TZendrikMainForm::warningShown, window,
                     [&shown](const QString &text) { shown << text; });
  };
  start();
  const auto boxFor = [&shown](const char *property) {
    return spinUntil(
        [&] {
          return std::any_of(shown.begin(), shown.end(), [property](const QString &text) {
            return text.contains(QString::fromLatin1(property));
          });
        },
        10000);
  };
  EXPECT_TRUE(boxFor("NOSUCHMAINPROP")) << qPrintable(shown.join("\n---\n"));
  EXPECT_TRUE(
      spinUntil([&] { return todaysLog(home.dataFolder()).contains("NOSUCHMAINPROP"); }, 10000));
  action("mtb_about_button")->trigger();
  EXPECT_TRUE(boxFor("NOSUCHABOUTPROP")) << qPrintable(shown.join("\n---\n"));
  window->nfoWindows()->open(QStringLiteral("x.nfo"), QStringLiteral("text"), false);
  EXPECT_TRUE(boxFor("NOSUCHNFOPROP")) << qPrintable(shown.join("\n---\n"));
  // One box for each window: the main window's is not shown twice.
  EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                          [](const QString &text) { return text.contains("NOSUCHMAINPROP"); }),
            1);
  window->nfoWindows()->closeAll();
}

} // namespace
