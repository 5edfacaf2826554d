#pragma once

#include "foundation/Options.h"

#include <QString>

// A notice of the start-up for the window to show a moment after its first
// showing: an error or a warning, and the [Dialogs] setting that keeps its
// "do not show again" box (none: the notice has no such box).
struct TStartupNotice {
  QString Text;
  bool Error = false;
  bool TOptions::*ShowAgain = nullptr;
};
