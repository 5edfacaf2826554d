#pragma once

#include <QString>
#include <QStringList>

// The interface language of a first start (no config.zdk yet): the first of
// the desktop's languages, most wanted first ("de-DE", "de_AT", "fr"), whose
// language file is installed (codes as the language manager lists them);
// otherwise the settings' default Language, "de" (the language load then
// empties it when no German file is installed: the built-in English texts).
// A stored Language never comes here.
QString DesktopLanguage(const QStringList &desktopLanguages, const QStringList &installedCodes);

// The same for this desktop (LANGUAGE, LC_ALL, LC_MESSAGES and LANG, as the
// system locale reads them) and the files the language manager finds.
QString DesktopLanguage();
