#pragma once

#include <QString>

struct TOptions;

// The settings that name collections and choose their folders when no
// category applies, and that a new category block starts from. The window
// fills it from the settings record (DownloadDir, UnrarDifferentDir,
// AutoUnrar, BasedOnNZBName, CreateDirNZBName, BasedOnGroupName,
// CreateDirGroupName, UnrarToDifferentDir, RlsNameDefault).
struct TNamingSettings {
  QString DownloadDir;
  QString UnrarDifferentDir;
  bool AutoUnrar = true;
  bool BasedOnNZBName = true;
  bool CreateDirNZBName = true;
  bool BasedOnGroupName = false;
  bool CreateDirGroupName = false;
  bool UnrarToDifferentDir = false;
  bool RlsNameDefault = false;
};

// The naming settings held in the settings record.
TNamingSettings namingSettingsFrom(const TOptions &options);
