#pragma once

#include "foundation/Options.h"

// Fixes the folder of the part files: TempDir is normalised and kept when it
// exists; otherwise the "temp" folder of the download base (or, when the data
// folder is the program folder or that fails, of the data folder) is created
// and taken, with a trailing '/'. Runs when the main window is first shown
// and after the options dialog was confirmed.
void ResolveTempDir(TOptions &options = Options);
