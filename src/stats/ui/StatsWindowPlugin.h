#pragma once

#include "stats/ui/TStatsForm.h"

#include <QtPlugin>

// What the statistics window's plugin offers. The window lives in a plugin
// of its own ("zendrik_stats_window.so"): its charts need Qt Charts and, with
// it, Qt OpenGL, which no other window uses, so a start that never opens the
// statistics never loads them. The plugin takes the program's own code (the
// statistics databases, the language, the settings files) from the program
// that loads it, which exports it for that.
class StatsWindowFactory {
public:
  virtual ~StatsWindowFactory() = default;
  // A new statistics window over Context, a window of its own owned by
  // Owner, shown as it was left.
  virtual QWidget *open(const TStatsForm::Context &Context, QWidget *Owner) = 0;
};

#define StatsWindowFactory_iid "org.zendrik.StatsWindowFactory/1"
Q_DECLARE_INTERFACE(StatsWindowFactory, StatsWindowFactory_iid)
