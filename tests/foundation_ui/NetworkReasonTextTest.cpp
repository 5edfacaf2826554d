// A network failure's reason in the window's language: in German, Qt's own
// German text where Qt's translation has the reason, the program's words
// where it has none, and an unknown reason kept beside the word for a
// network error; in English the reason as Qt wrote it.
#include "foundation/ui/NetworkReasonText.h"

#include "BuildPaths.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/QtTextTranslator.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class NetworkReasonText : public ::testing::Test {
protected:
  void TearDown() override {
    LanguageManager.ClearStrings(true, true, true);
    LanguageManager.LanguageCode.clear();
    LanguageManager.setProgramFolder(QString());
    ResetLangConsts();
    InstallQtTextTranslator();
  }
  static void speak(const char *code) {
    LanguageManager.setProgramFolder(QStringLiteral(ZENDRIK_SOURCE_DIR)); // its lang folder
    LanguageManager.LoadLanguage(QString::fromLatin1(code));
    ASSERT_EQ(LanguageManager.LanguageCode, QString::fromLatin1(code));
    LoadLangConsts(LanguageManager);
    InstallQtTextTranslator();
  }
};

TEST_F(NetworkReasonText, GermanTakesQtsOwnTextElseTheProgramsWords) {
  ASSERT_NO_FATAL_FAILURE(speak("de"));
  const struct {
    const char *english;
    const char *shown;
  } cases[] = {
      // Qt's German (qtbase_de), with the host filled in.
      {"Host www.example.net not found", "Host www.example.net konnte nicht gefunden werden"},
      {"Connection refused", "Verbindung verweigert"},
      {"Socket operation timed out", "Zeitüberschreitung bei Socket-Operation"},
      // A reason of the program's own.
      {"HTTP status 500", "HTTP-Status 500"},
      // A reason nobody translates: the word for it, the reason beside it.
      {"Something odd happened", "Netzwerkfehler (Something odd happened)"},
  };
  for (const auto &k : cases) {
    EXPECT_EQ(NetworkReasonForWindow(QString::fromLatin1(k.english)), QString::fromUtf8(k.shown));
  }
}

TEST_F(NetworkReasonText, EnglishKeepsQtsText) {
  ASSERT_NO_FATAL_FAILURE(speak("en"));
  EXPECT_EQ(NetworkReasonForWindow(QStringLiteral("Host www.example.net not found")),
            QStringLiteral("Host www.example.net not found"));
}

} // namespace
