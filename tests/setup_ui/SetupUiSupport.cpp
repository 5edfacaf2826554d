/*
 * Switches the process-wide texts to a shipped language or back to the built-in ones, and writes
 * test pictures as PNG files.
 */
#include "SetupUiSupport.h"

#include "BuildPaths.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/LanguageHook.h"
#include "support/Screenshots.h"

#include <QDir>

namespace setupui {

void useLanguage(const QString &code) {
  LanguageManager.setProgramFolder(
      QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../..")));
  // An empty code loads no language: strings and code are cleared before the built-in texts
  // return.
  if (code.isEmpty()) {
    LanguageManager.ClearStrings(true, true, true);
    LanguageManager.LanguageCode.clear();
    ResetLangConsts();
    return;
  }
  RunLanguageChange(code, nullptr);
}

bool saveScreenshot(const QImage &image, const QString &name) {
  return image.save(screenshots::screenshotPath(name), "PNG");
}

} // namespace setupui
