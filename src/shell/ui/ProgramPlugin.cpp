/*
 * Tries the program's folders in order for a plugin file and returns the root object of the first
 * one found.
 */
#include "shell/ui/ProgramPlugin.h"

#include "foundation/ProgramFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QStringList>

namespace ProgramPlugin {

QObject *load(const QString &File, QString *Error) {
  QStringList folders = ProgramFiles::folders();
  folders << QStringLiteral(ZENDRIK_PLUGIN_BUILD_DIR);
  QStringList tried;
  for (const QString &dir : folders) {
    // Cleaned so that two spellings of one folder compare equal and it is tried once.
    const QString path = QDir::cleanPath(dir + QLatin1Char('/') + File);
    if (tried.contains(path))
      continue;
    tried << path;
    if (!QFileInfo::exists(path))
      continue;
    auto *loader = new QPluginLoader(path);
    loader->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (QObject *root = loader->instance())
      return root;
    // The first existing file decides: if it fails to load, later folders are not tried. The text
    // is read before the loader is deleted.
    if (Error)
      *Error = loader->errorString();
    delete loader;
    return nullptr;
  }
  if (Error)
    *Error = QStringLiteral("%1 not found in %2").arg(File, tried.join(QStringLiteral(", ")));
  return nullptr;
}

} // namespace ProgramPlugin
