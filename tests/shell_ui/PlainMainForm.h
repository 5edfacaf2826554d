#pragma once

#include "engine/queue/QueueModel.h"
#include "foundation/LogModel.h"
#include "foundation/Options.h"
#include "shell/ui/TZendrikMainForm.h"

#include <memory>

// A main window over its own settings, queue and log, with no runtime behind
// it: for the tests of what the window itself shows.
struct PlainMainForm {
  explicit PlainMainForm(TOptions &settings) {
    TMainFormParts parts;
    parts.Queue = &queue;
    parts.Log = &log;
    parts.Settings = &settings;
    form = std::make_unique<TZendrikMainForm>(parts);
  }

  QueueModel queue;
  LogModel log;
  std::unique_ptr<TZendrikMainForm> form;
};
