#include "SetupUiSupport.h"

#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/LanguageHook.h"

#include <QDir>
#include <QGuiApplication>

namespace setupui {

void useLanguage(const QString &code) {
  LanguageManager.setProgramFolder(
      QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../..")));
  if (code.isEmpty()) {
    LanguageManager.ClearStrings(true, true, true);
    LanguageManager.LanguageCode.clear();
    ResetLangConsts();
    return;
  }
  RunLanguageChange(code, nullptr);
}

bool saveScreenshot(const QImage &image, const QString &name) {
  const QString dir = QStringLiteral(ZENDRIK_BINARY_DIR "/screenshots");
  QDir().mkpath(dir);
  return image.save(dir + QLatin1Char('/') + name + QLatin1Char('_') +
                        QGuiApplication::platformName() + QStringLiteral(".png"),
                    "PNG");
}

} // namespace setupui
