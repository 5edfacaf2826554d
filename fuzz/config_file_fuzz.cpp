// The settings file config.zdk as the program reads it at start (the
// language settings first, then the rest) and saves it over itself: the save
// of what was read is a fixed point, so a second load and save write the
// same bytes.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "foundation/ConfigFile.h"

#include <QFile>

namespace {

// Loads path into fresh settings and saves them over it; the bytes written.
QByteArray loadAndSave(const QString &folder, const QString &name) {
  TOptions options;
  TWizardChoices wizard;
  ConfigFile config(options);
  config.setSecretKeyFile(folder + QStringLiteral("/secret.key"));
  config.setWizardChoices(&wizard);
  const QString path = folder + QLatin1Char('/') + name;
  config.Lang_setting_load(path);
  config.CFG_load(path);
  fuzz::check(config.CFG_save(folder, name), "the settings cannot be saved");
  return fuzz::readFile(path);
}

} // namespace

ZENDRIK_FUZZ_TARGET(config_file) {
  const QString folder = fuzz::freshFolder(QStringLiteral("config"));
  fuzz::writeFile(folder + QStringLiteral("/config.zdk"), fuzz::bytes(data, size));
  const QByteArray once = loadAndSave(folder, QStringLiteral("config.zdk"));
  fuzz::check(
      QFile::copy(folder + QStringLiteral("/config.zdk"), folder + QStringLiteral("/again.zdk")),
      "a scratch copy cannot be made");
  fuzz::check(loadAndSave(folder, QStringLiteral("again.zdk")) == once,
              "settings we saved read differently");
  return 0;
}
