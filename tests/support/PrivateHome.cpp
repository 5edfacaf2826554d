#include "support/PrivateHome.h"

#include "foundation/Options.h"
#include "foundation/Tserver.h"
#include "foundation/WizardChoices.h"

#include <QDir>
#include <QFile>

PrivateHome::PrivateHome() {
  qputenv("XDG_DATA_HOME", QFile::encodeName(filePath(QStringLiteral("xdg"))));
  qputenv("HOME", QFile::encodeName(filePath(QStringLiteral("home"))));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(filePath(QStringLiteral("config"))));
  // The instance and remote-control sockets and the status blocks: the
  // test's own, so programs of tests running side by side never meet.
  const QString run = filePath(QStringLiteral("run"));
  QDir().mkpath(run);
  QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
  // No test reaches the machine's own system bus (logind powers it off).
  qputenv("DBUS_SYSTEM_BUS_ADDRESS",
          "unix:path=" + QFile::encodeName(filePath(QStringLiteral("no-system-bus"))));
  // Web requests for a host outside end at a closed loopback port: no test
  // reaches a provider's default address (nor looks its name up).
  qputenv("https_proxy", "http://127.0.0.1:9");
  qputenv("http_proxy", "http://127.0.0.1:9");
  qputenv("no_proxy", "localhost,127.0.0.1,::1");
  Options = TOptions();
  Servers.clear();
  WizardChoices = TWizardChoices();
}

QString PrivateHome::dataFolder() const {
  return filePath(QStringLiteral("xdg/Zendrik.HOV"));
}
