#include "support/PrivateHome.h"

#include "foundation/Options.h"
#include "foundation/Tserver.h"
#include "foundation/WizardChoices.h"

#include <QFile>

PrivateHome::PrivateHome() {
  qputenv("XDG_DATA_HOME", QFile::encodeName(filePath(QStringLiteral("xdg"))));
  qputenv("HOME", QFile::encodeName(filePath(QStringLiteral("home"))));
  Options = TOptions();
  Servers.clear();
  WizardChoices = TWizardChoices();
}

QString PrivateHome::dataFolder() const {
  return filePath(QStringLiteral("xdg/Zendrik.HOV"));
}
