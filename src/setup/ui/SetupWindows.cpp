/*
 * Ties the options dialog to the main window and to the global Options and Servers it edits. A
 * press of the Setup button leads to open(), which gives a new dialog a callback to apply(). That
 * callback puts the edited copy into the program first and then refreshes the window parts that
 * depend on Options, so the order inside apply() matters.
 */
#include "setup/ui/SetupWindows.h"

#include "engine/ui/DownloadQueueView.h"
#include "engine/ui/ThreadTree.h"
#include "foundation/Options.h"
#include "setup/SetupApply.h"
#include "shell/ZendrikRuntime.h"
#include "shell/ui/TZendrikMainForm.h"

#include <QSystemTrayIcon>

SetupWindows::SetupWindows(ZendrikRuntime &runtime, TZendrikMainForm &window)
    : QObject(&window), m_runtime(runtime), m_window(window) {
  connect(&window, &TZendrikMainForm::openWindowRequested, this, [this](const QString &button) {
    if (button == QLatin1String("mtb_setup_button")) {
      open();
    }
  });
  // The windows that follow the settings hear of the OK through the window.
  connect(this, &SetupWindows::settingsApplied, &window, &TZendrikMainForm::settingsApplied);
}

SetupDialog *SetupWindows::open() {
  // The QPointer empties itself when the dialog is destroyed; until then the same dialog is
  // brought forward.
  if (m_dialog) {
    m_dialog->raise();
    m_dialog->activateWindow();
    return m_dialog;
  }
  m_dialog = new SetupDialog(
      Options, Servers,
      [this](const SetupOptions &copy, QString *error) { return apply(copy, error); }, &m_window);
  m_dialog->setWizardRunner(m_wizard);
  m_dialog->setHistoryClearer(m_clearHistories);
  m_dialog->show();
  return m_dialog;
}

void SetupWindows::setWizardRunner(SetupDialog::WizardRunner run) {
  m_wizard = std::move(run);
  if (m_dialog) {
    m_dialog->setWizardRunner(m_wizard);
  }
}

bool SetupWindows::apply(const SetupOptions &copy, QString *error) {
  // A failed save does not stop the refreshes or the signal below; the result and the error text
  // go back to the dialog.
  const bool saved = ApplySetup(m_runtime, copy, error);
  if (auto *threads = m_window.findChild<ThreadTree *>()) {
    threads->BuildAddThreadMenu();
  }
  if (DownloadQueueView *queue = m_window.queueView()) {
    queue->SetDownTreeToggleOnDblClick(Options.Dblclicktogglesexpcoll);
    queue->update();
  }
  m_window.SetTreeAutofocus(Options.Autofocus);
  // While the window is hidden the tray icon keeps its state, whatever AlwaysShowTray now says.
  if (QSystemTrayIcon *tray = m_window.trayicon(); tray && m_window.isVisible()) {
    tray->setVisible(Options.AlwaysShowTray && m_window.TrayAvailable());
  }
  emit settingsApplied();
  return saved;
}
