#pragma once

#include "setup/ui/ServerWizardLauncher.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

struct TMainFormParts;

class BusyIndication;
class LauncherEntry;
class LogModel;
class QTreeView;
class QWidget;
class RuntimeWizardHost;
class ThreadTree;
class TAboutform;
class TZendrikMainForm;
class ZendrikRuntime;

// What the main window shows of the running program: its queue, import,
// connections and settings, and the log view.
TMainFormParts MainFormParts(ZendrikRuntime &runtime, LogModel *log);

// Joins the main window to the running program: its buttons and menus drive
// the runtime, the runtime's state repaints the status bar, the caption and
// the buttons, the connection list and the PAR2 list fill their places, and
// the window's close takes the runtime's close road (a refused or second
// close is ignored; an accepted one shuts the program down and quits).
class MainWindowWiring : public QObject {
  Q_OBJECT
public:
  MainWindowWiring(ZendrikRuntime &runtime, TZendrikMainForm &window);
  ~MainWindowWiring() override;

  ThreadTree *connectionList() const { return m_threads; }
  QTreeView *par2List() const { return m_par2; }
  // The provider server wizard: opened by the start-up timer when there is
  // no account, and by the options dialog's "Run wizard...".
  ServerWizardLauncher *serverWizard() const { return m_wizard; }

  // Saves a PNG of the window at the first second with received bytes (the
  // download under way), else 1.5 s after the first show, at the latest
  // when the program closes. Empty path: none.
  void armScreenshot(const QString &path);
  // The close road begins: the screenshot, when one is still owed.
  void beforeClose();

  // The status bar, caption, tray hint and the buttons' Down states from
  // the runtime (after every change it reports).
  void showStatus();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void connectButtons();
  void connectStatusBar();
  // The status texts, free-space formats, speed-limit text and the Pause
  // button's hint in the loaded language.
  void applyLanguageTexts();
  void takeScreenshot();

  ZendrikRuntime &m_runtime;
  QPointer<TZendrikMainForm> m_window;
  ThreadTree *m_threads = nullptr;
  QTreeView *m_par2 = nullptr;
  std::unique_ptr<RuntimeWizardHost> m_wizardHost;
  QPointer<ServerWizardLauncher> m_wizard; // a child of the window
  bool m_exiting = false;                  // the tray's Exit: no minimising on close
  QString m_screenshot;
  QPointer<TAboutform> m_about; // the About window while it is open
  std::unique_ptr<LauncherEntry> m_launcher;
  std::unique_ptr<BusyIndication> m_busy; // window icon and launcher
};
