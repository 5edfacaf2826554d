// The language of a first start from the desktop's languages and the
// language files installed.
#include "foundation/DesktopLanguage.h"

#include <gtest/gtest.h>

TEST(DesktopLanguage, FirstInstalledDesktopLanguageElseTheDefaultGerman) {
  const QStringList installed{"de", "en"};
  struct Case {
    QStringList desktop;
    QStringList files;
    const char *expected;
  };
  const Case cases[] = {
      {{"de-DE"}, installed, "de"},
      {{"de_AT.UTF-8"}, installed, "de"},
      {{"fr-FR", "de-DE"}, installed, "de"},
      {{"en-GB", "de-DE"}, installed, "en"},
      {{"fr-FR"}, installed, "de"}, // no file fits: the settings' default
      {{"C"}, installed, "de"},
      {{}, installed, "de"},
      {{"fr-FR"}, {"en"}, "de"}, // no German file either: the load empties it
      {{"DE-de"}, {"DE"}, "de"}, // codes compare without case
  };
  for (const Case &c : cases) {
    EXPECT_EQ(DesktopLanguage(c.desktop, c.files), c.expected) << qPrintable(c.desktop.join(','));
  }
}
