#pragma once

#include "shell/StartupNotice.h"

class QMessageBox;
class QWidget;

// Shows a notice of the start-up without holding up the event loop: an
// error or a warning, with a "do not show again" box when the notice names
// the setting that keeps it (the box's final state is stored there when the
// notice closes). Gone (deleted) once closed.
QMessageBox *ShowStartupNotice(QWidget *owner, const TStartupNotice &notice, TOptions &options);
