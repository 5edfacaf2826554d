/*
 * Matches the desktop's wanted languages against the installed language files by their bare
 * language code.
 */
#include "foundation/DesktopLanguage.h"

#include "foundation/LanguageManager.h"
#include "foundation/Options.h"

#include <QLocale>
#include <QRegularExpression>

QString DesktopLanguage(const QStringList &desktopLanguages, const QStringList &installedCodes) {
  static const QRegularExpression separator(QStringLiteral("[-_.@]"));
  for (const QString &wanted : desktopLanguages) {
    // Region and encoding are cut off, so "de_AT.UTF-8" and "de-DE" both become "de".
    const QString code = wanted.section(separator, 0, 0).toLower();
    if (!code.isEmpty() && installedCodes.contains(code, Qt::CaseInsensitive)) {
      return code;
    }
  }
  return TOptions().Language;
}

QString DesktopLanguage() {
  QStringList listed;
  LanguageManager.GetLanguageList(listed);
  QStringList codes;
  for (const QString &line : listed) {
    // The code is the part of a listed line before its first "=".
    codes << line.section(QLatin1Char('='), 0, 0);
  }
  return DesktopLanguage(QLocale::system().uiLanguages(), codes);
}
