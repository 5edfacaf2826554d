#pragma once

#include <QImage>
#include <QString>

// What the setup window tests share: the shipped language files, and
// pictures saved under <build>/screenshots.
namespace setupui {

// Loads a shipped language ("de", "en") for the windows made next; empty:
// the built-in English again.
void useLanguage(const QString &code);

// Saves a picture as <build>/screenshots/<name>_<platform>.png; false when
// it could not be written.
bool saveScreenshot(const QImage &image, const QString &name);

} // namespace setupui
