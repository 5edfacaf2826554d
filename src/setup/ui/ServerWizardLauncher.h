#pragma once

#include "setup/ui/Tsetupwizardform.h"

#include <QObject>
#include <QPointer>

class QWidget;
class ServerWizardHost;

// Opens the provider server wizard, one window at a time: modeless over the
// main window at start-up when there is no account, modal over the options
// dialog from its "Run wizard..." button. While a wizard is open
// (WizardOpen) no second one is made.
//
//   ServerWizardLauncher wizard(host, mainWindow);
//   wizard.open();                                  // start-up
//   bool written = wizard.runModal(setupDialog);    // "Run wizard..."
class ServerWizardLauncher : public QObject {
  Q_OBJECT
public:
  ServerWizardLauncher(ServerWizardHost &host, QWidget *owner);
  ~ServerWizardLauncher() override;

  // Shows the wizard modeless (it is freed when closed); the open one when
  // there is one already.
  Tsetupwizardform *open();
  // Runs the wizard modally over parent until it closes; a wizard that is
  // open already is taken into it. True when it wrote the servers.
  bool runModal(QWidget *parent);

  bool WizardOpen() const { return !m_window.isNull(); }
  Tsetupwizardform *window() const { return m_window; }
  // How long the success stays on screen before the wizard closes (tests).
  void setCloseDelay(int ms) { m_closeDelayMs = ms; }

signals:
  // A wizard window was made (tests and screenshots reach it).
  void opened(Tsetupwizardform *window);
  // A wizard replaced the server list (menus and pages that show it follow).
  void serversSetUp();

private:
  Tsetupwizardform *create(QWidget *parent);

  ServerWizardHost &m_host;
  QPointer<QWidget> m_owner;
  QPointer<Tsetupwizardform> m_window;
  int m_closeDelayMs = 1500;
};
