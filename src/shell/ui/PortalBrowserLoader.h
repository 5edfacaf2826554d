#pragma once

#include <QString>

class PortalBrowserFactory;

// Finds and loads the portal browser's plugin ("zendrik_portal_browser.so",
// beside the program, in ../lib/zendrik, or in the build's own folder) the
// first time a portal pane needs it, so that a start that never shows the
// portal never loads Qt WebEngine.
namespace PortalBrowserLoader {

// Before the QApplication exists: what Qt WebEngine needs of the process
// should it be loaded later (a shared GL context; no sandbox when running as
// root, where it cannot start).
void prepareApplication();

// The plugin's factory, loaded on the first call; null, with Error, when it
// cannot be loaded (the same answer on later calls).
PortalBrowserFactory *factory(QString *Error);

} // namespace PortalBrowserLoader
