/*
 * Copies the naming fields of the settings record unchanged into a separate value, so that a later
 * change in the options does not reach a copy already taken.
 */
#include "foundation/NamingSettings.h"

#include "foundation/Options.h"

TNamingSettings namingSettingsFrom(const TOptions &options) {
  TNamingSettings s;
  s.DownloadDir = options.DownloadDir;
  s.UnrarDifferentDir = options.UnrarDifferentDir;
  s.AutoUnrar = options.AutoUnrar;
  s.BasedOnNZBName = options.BasedOnNZBName;
  s.CreateDirNZBName = options.CreateDirNZBName;
  s.BasedOnGroupName = options.BasedOnGroupName;
  s.CreateDirGroupName = options.CreateDirGroupName;
  s.UnrarToDifferentDir = options.UnrarToDifferentDir;
  s.RlsNameDefault = options.RlsNameDefault;
  return s;
}
