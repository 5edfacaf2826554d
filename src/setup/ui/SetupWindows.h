#pragma once

#include "setup/ui/SetupDialog.h"

#include <QObject>
#include <QPointer>

class TZendrikMainForm;
class ZendrikRuntime;

// The options dialog of the running program: the main window's Setup button
// opens it, at most one at a time (a second press raises the open one), and
// its OK takes the settings into the program, saves them and applies them to
// the program and the window (the "Add thread" menu, the queue's double click,
// the tray icon, a repaint of the queue).
class SetupWindows : public QObject {
  Q_OBJECT
public:
  SetupWindows(ZendrikRuntime &runtime, TZendrikMainForm &window);

  // The open dialog, or a new one.
  SetupDialog *open();
  SetupDialog *dialog() const { return m_dialog; }
  bool SetupFormOpen() const { return !m_dialog.isNull(); }
  // How "Run wizard..." opens the server wizard (null: the button is disabled).
  void setWizardRunner(SetupDialog::WizardRunner run);
  // What the dialog's "Clear history" empties besides its copy's queries.
  void setHistoryClearer(SetupDialog::HistoryClearer clear) { m_clearHistories = std::move(clear); }

signals:
  // OK took the settings into the program (the .nzb association follows them).
  void settingsApplied();

private:
  bool apply(const SetupOptions &copy, QString *error);

  ZendrikRuntime &m_runtime;
  TZendrikMainForm &m_window;
  QPointer<SetupDialog> m_dialog;
  SetupDialog::WizardRunner m_wizard;
  SetupDialog::HistoryClearer m_clearHistories;
};
