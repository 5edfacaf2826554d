#pragma once

#include "engine/ui/QueueViewDialogs.h"

// The queue's dialogs in the main window: renaming a collection opens the
// "Rename collection" window (the enter-name dialog in rename mode) with
// the program's categories and previous names.
class MainQueueDialogs : public QueueViewDialogs {
public:
  bool Rename(QWidget *parent, TRenameValues &values) override;
};
