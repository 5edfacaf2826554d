#pragma once

// What the tests of the shell's small windows share: the language a test
// runs in, the log entries written meanwhile and the pictures under
// <build>/screenshots.
#include "BuildPaths.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/Log.h"
#include "support/Screenshots.h"

#include <QDir>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

namespace smallwindows {

// Runs a test in a language ("en" built in, else the repository's files)
// and returns to English afterwards.
inline void useLanguage(const QString &code) {
  ResetLangConsts();
  LanguageManager.ClearStrings(true, true, true);
  if (code == QLatin1String("en")) {
    return;
  }
  LanguageManager.setProgramFolder(
      QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../..")));
  LanguageManager.LoadLanguage(code);
  ASSERT_EQ(LanguageManager.LanguageCode, code) << qPrintable(LanguageManager.ErrorText);
  LoadLangConsts(LanguageManager);
}

inline void backToEnglish() {
  LanguageManager.ClearStrings(true, true, true);
  LanguageManager.setProgramFolder(QString());
  LanguageManager.LanguageCode.clear();
  ResetLangConsts();
}

inline QStringList takeLog() {
  QStringList lines;
  for (const auto &node : LogQueue.takeAll()) {
    lines << node->Text;
  }
  return lines;
}

// Saves the window's picture and checks it shows something.
inline void takePicture(QWidget *window, const QString &name) {
  const QImage picture = window->grab().toImage();
  ASSERT_FALSE(picture.isNull());
  ASSERT_TRUE(picture.save(screenshots::screenshotPath(name)));
  EXPECT_GT(screenshots::colourCount(picture), 8) << qPrintable(name);
}

} // namespace smallwindows
