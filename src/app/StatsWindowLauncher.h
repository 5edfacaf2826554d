#pragma once

#include "stats/ui/TStatsForm.h"

#include <QObject>
#include <QPointer>

#include <functional>

class StatsWindowFactory;

// Opens the statistics window for the main window's Stats button, from the
// window's plugin (loaded at the first open): made and shown only while
// none is open, otherwise the open one is raised; closing it frees it.
// Without the plugin the button says why in a box.
class StatsWindowLauncher : public QObject {
  Q_OBJECT
public:
  // Where the window comes from: the factory, or null with the reason.
  using Source = std::function<StatsWindowFactory *(QString *Error)>;
  // The program's plugin, loaded on the first call (the same answer on
  // later calls).
  static StatsWindowFactory *plugin(QString *Error);

  StatsWindowLauncher(TStatsForm::Context context, QWidget *owner, Source source = plugin);

  // The window, or null when it cannot be made (the box is shown then).
  QWidget *open();
  QWidget *form() const { return m_form; }

private:
  TStatsForm::Context m_context;
  QPointer<QWidget> m_owner;
  Source m_source;
  QPointer<QWidget> m_form;
};
