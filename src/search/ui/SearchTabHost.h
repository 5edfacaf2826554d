#pragma once

#include "engine/nzb/NzbImportJob.h"

#include <QString>

#include <functional>

class NfoWindowList;
class SelectNameHost;
struct TOptions;

// What a search tab needs of the program: the settings, where its files lie,
// the naming dialog, the NFO viewers and the import of the NZBs it fetches.
struct SearchTabHost {
  TOptions *Settings = nullptr;
  QString MiscFolder; // '<data>/misc': the tab's settings file, group lists
  QString NfoFolder;  // '<data>/NFO'
  QString NzbFolder;  // empty: the settings' NZBDir at the time of the add
  SelectNameHost *NameDialog = nullptr;
  NfoWindowList *NfoWindows = nullptr;
  std::function<void(const TNZBImportJob &)> Import;
  // A collection of the queue is being played while it downloads.
  std::function<bool()> Playing;
};
