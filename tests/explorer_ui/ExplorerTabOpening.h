#pragma once

#include "explorer/ui/TExplorerform.h"

#include <memory>

// The explorer tab as the main window makes it: its settings loaded in
// full, then shown.
inline std::unique_ptr<TExplorerform> openExplorerTab(const ExplorerHost &host) {
  auto form = std::make_unique<TExplorerform>(host);
  form->resize(1000, 600);
  form->LoadSettings(true);
  form->show();
  return form;
}
