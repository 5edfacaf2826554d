#include "foundation/ui/ThemeIcons.h"

#include <QFile>

namespace {

const char *const BundledTheme = "zendrik";

QString bundledPath(const QString &name) {
  return QStringLiteral(":/icons/zendrik/scalable/") + name + QStringLiteral(".svg");
}

// Once per process, before the first icon is looked up.
void registerFallbackTheme() {
  static const bool done = [] {
    QStringList paths = QIcon::themeSearchPaths();
    if (!paths.contains(QStringLiteral(":/icons"))) {
      paths << QStringLiteral(":/icons");
      QIcon::setThemeSearchPaths(paths);
    }
    QIcon::setFallbackThemeName(QString::fromLatin1(BundledTheme));
    return true;
  }();
  (void)done;
}

} // namespace

bool HasBundledIcon(const QString &name) {
  return QFile::exists(bundledPath(name));
}

QIcon ThemeIcon(const QString &name) {
  registerFallbackTheme();
  // The desktop's theme, or else the bundled set through the fallback theme;
  // the file itself when neither lookup finds it (no theme engine at all);
  // a null icon for a name the program does not ship.
  if (QIcon::hasThemeIcon(name)) {
    return QIcon::fromTheme(name);
  }
  return HasBundledIcon(name) ? QIcon(bundledPath(name)) : QIcon();
}
