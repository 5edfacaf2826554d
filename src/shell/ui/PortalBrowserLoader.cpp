#include "shell/ui/PortalBrowserLoader.h"

#include "shell/ui/PortalBrowser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QStringList>

#include <unistd.h>

namespace {

const QString PluginFile = QStringLiteral("zendrik_portal_browser.so");

struct LoadedPlugin {
  PortalBrowserFactory *Factory = nullptr;
  QString Error;
};

LoadedPlugin load() {
  const QString programDir = QCoreApplication::applicationDirPath();
  QStringList tried;
  for (const QString &dir : {programDir, programDir + QStringLiteral("/../lib/zendrik"),
                             QStringLiteral(ZENDRIK_PLUGIN_BUILD_DIR)}) {
    const QString path = QDir::cleanPath(dir + QLatin1Char('/') + PluginFile);
    if (tried.contains(path))
      continue;
    tried << path;
    if (!QFileInfo::exists(path))
      continue;
    // Never unloaded: the views it made live until the program ends.
    auto *loader = new QPluginLoader(path);
    if (auto *factory = qobject_cast<PortalBrowserFactory *>(loader->instance()))
      return {factory, QString()};
    const QString error = loader->errorString();
    delete loader;
    return {nullptr, error};
  }
  return {nullptr,
          QStringLiteral("%1 not found in %2").arg(PluginFile, tried.join(QStringLiteral(", ")))};
}

} // namespace

namespace PortalBrowserLoader {

void prepareApplication() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
}

PortalBrowserFactory *factory(QString *Error) {
  static const LoadedPlugin plugin = load();
  if (!plugin.Factory && Error)
    *Error = plugin.Error;
  return plugin.Factory;
}

} // namespace PortalBrowserLoader
