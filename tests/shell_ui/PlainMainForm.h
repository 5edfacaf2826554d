#pragma once

#include "engine/queue/QueueModel.h"
#include "foundation/LogModel.h"
#include "foundation/Options.h"
#include "shell/ui/TZendrikMainForm.h"

#include <memory>

// A main window over its own settings, queue and log, with no runtime behind
// it: for the tests of what the window itself shows.
struct PlainMainForm {
  // par2Rows: the PAR2 tab's rows, when the test shows that tab.
  explicit PlainMainForm(TOptions &settings, TPar2RowModel *par2Rows = nullptr) {
    TMainFormParts parts;
    parts.Queue = &queue;
    parts.Log = &log;
    parts.Settings = &settings;
    parts.Par2Rows = par2Rows;
    form = std::make_unique<TZendrikMainForm>(parts);
  }

  QueueModel queue;
  LogModel log;
  std::unique_ptr<TZendrikMainForm> form;
};
