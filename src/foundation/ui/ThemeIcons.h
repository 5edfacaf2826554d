#pragma once

#include <QIcon>
#include <QString>

// The icons of the program's windows by their freedesktop names: the desktop's icon
// theme first, the bundled set (Adwaita's symbolic icons and a few of our own
// in the same style) where the theme has none, so the window looks the same
// without a desktop theme. The bundled set is also registered as the
// fallback theme of every QIcon::fromTheme of the program.
QIcon ThemeIcon(const QString &name);

// True when the bundled set holds an icon of this name.
bool HasBundledIcon(const QString &name);
