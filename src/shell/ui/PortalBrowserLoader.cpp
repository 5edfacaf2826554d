/*
 * Loads the portal browser's plugin and hands its factory to the panes. The first call of
 * factory() runs load() and keeps the outcome, success or failure, so the plugin folders are
 * searched at most once per run.
 */
#include "shell/ui/PortalBrowserLoader.h"

#include "shell/ui/PortalBrowser.h"
#include "shell/ui/ProgramPlugin.h"

#include <QCoreApplication>

#include <unistd.h>

namespace {

struct LoadedPlugin {
  PortalBrowserFactory *Factory = nullptr;
  QString Error;
};

LoadedPlugin load() {
  LoadedPlugin plugin;
  QObject *root = ProgramPlugin::load(QStringLiteral("zendrik_portal_browser.so"), &plugin.Error);
  // A null root casts to null, so a failed load keeps the error ProgramPlugin::load wrote.
  plugin.Factory = qobject_cast<PortalBrowserFactory *>(root);
  if (root && !plugin.Factory)
    plugin.Error = QStringLiteral("zendrik_portal_browser.so offers no portal browser");
  return plugin;
}

} // namespace

namespace PortalBrowserLoader {

void prepareApplication() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // A non-empty value already in the environment is left as it is.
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
