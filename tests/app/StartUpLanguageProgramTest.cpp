// The boxes of the start-up come in the language of the settings: the start
// loads the language before it opens the statistics databases, so a spoiled
// one is reported in German in a German start and in English in an English
// one (the log says it in English in both), and the window made afterwards
// speaks the same language.
#include "Lexicon.h"
#include "ProgramFixture.h"
#include "foundation/LanguageManager.h"

#include <QFile>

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
