#include "app/Version.h"
#include "foundation/AppPaths.h"
#include "shell/MainTimer.h"
#include "shell/ProgramIdentity.h"
#include "shell/UnixSignalWatcher.h"
#include "shell/ZendrikRuntime.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QStatusBar>
#include <QTextStream>
#include <QTimer>

namespace {

// The main window until the full one takes its place: the caption and the
// status bar's texts, and the close road through the runtime.
class MainWindow : public QMainWindow {
public:
  explicit MainWindow(ZendrikRuntime &runtime) : m_runtime(runtime) {
    setObjectName(QStringLiteral("ZendrikMainForm"));
    resize(900, 560);
    m_state = new QLabel(this);
    m_state->setAlignment(Qt::AlignCenter);
    setCentralWidget(m_state);
    for (QLabel **panel : {&m_limit, &m_speed, &m_queue, &m_eta, &m_transferred, &m_free}) {
      *panel = new QLabel(this);
      statusBar()->addPermanentWidget(*panel);
    }
    m_limit->setObjectName(QStringLiteral("msb_speedlimit"));
    m_speed->setObjectName(QStringLiteral("msb_speed"));
    m_queue->setObjectName(QStringLiteral("msb_queue"));
    m_eta->setObjectName(QStringLiteral("msb_eta"));
    m_transferred->setObjectName(QStringLiteral("msb_transfered"));
    m_free->setObjectName(QStringLiteral("msb_freespace"));
    QObject::connect(&runtime, &ZendrikRuntime::statusUpdated, this, [this] { refresh(); });
    refresh();
  }

  void refresh() {
    const MainTimer &timer = m_runtime.mainTimer();
    setWindowTitle(timer.Caption.Caption.isEmpty() ? programTitleAndVersion()
                                                   : timer.Caption.Caption);
    m_limit->setText(m_runtime.speedLimitText());
    m_speed->setText(timer.SpeedPanelText);
    m_queue->setText(timer.QueuePanelText);
    m_eta->setText(timer.EtaPanelText);
    m_transferred->setText(timer.TransferedPanelText);
    m_free->setText(timer.FreeSpace.FreeSpaceText);
    m_state->setText(QStringLiteral("%1\n\n%2\nQueue: %3    Speed: %4    ETA: %5")
                         .arg(programTitleAndVersion(),
                              m_runtime.connected() ? QStringLiteral("Connected")
                                                    : QStringLiteral("Not connected"),
                              timer.QueueText, timer.SpeedText, timer.EtaText));
  }

protected:
  void closeEvent(QCloseEvent *event) override {
    if (m_runtime.ShutdownDone) {
      event->accept();
      return;
    }
    if (!m_runtime.FormCloseQuery()) {
      event->ignore(); // refused, or a second close while shutting down
      return;
    }
    event->accept();
    m_runtime.FormDestroy();
    QApplication::quit();
  }

private:
  ZendrikRuntime &m_runtime;
  QLabel *m_state = nullptr;
  QLabel *m_limit = nullptr;
  QLabel *m_speed = nullptr;
  QLabel *m_queue = nullptr;
  QLabel *m_eta = nullptr;
  QLabel *m_transferred = nullptr;
  QLabel *m_free = nullptr;
};

// A modeless error box: nothing waits for the user.
void showErrorBox(QWidget *owner, const QString &text) {
  auto *box = new QMessageBox(QMessageBox::Critical, programTitleAndVersion(), text,
                              QMessageBox::Ok, owner);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

} // namespace

int main(int argc, char *argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zendrik"));
  QApplication::setApplicationVersion(QStringLiteral(ZENDRIK_VERSION));
  QApplication::setQuitOnLastWindowClosed(false);

  ZendrikRuntime runtime(QApplication::applicationDirPath());
  QPointer<MainWindow> window;
  runtime.setErrorBox([&window](const QString &text) { showErrorBox(window, text); });
  runtime.setConfirmClose([&window] {
    return QMessageBox::question(window, QStringLiteral("Close application?"),
                                 QStringLiteral("Do you really want to close Zendrik?")) ==
           QMessageBox::Yes;
  });
  const bool ready = runtime.FormCreate();
  QTextStream out(stdout);
  out << programTitleAndVersion() << " (" << ZENDRIK_VERSION << ")\n";
  out << "Data folder: " << DataDir << Qt::endl;
  if (!ready) {
    QTextStream(stderr) << "Could not create the data folder " << DataDir << '\n';
    return 1;
  }

  // Termination signals and the program's own "quit when done" take the
  // whole close road without asking.
  auto shutDown = [&runtime] {
    runtime.terminate();
    QApplication::quit();
  };
  UnixSignalWatcher signalWatcher;
  QObject::connect(&signalWatcher, &UnixSignalWatcher::terminationRequested, &app, shutDown);
  QObject::connect(&runtime, &ZendrikRuntime::closeRequested, &app, shutDown, Qt::QueuedConnection);

  window = new MainWindow(runtime);
  window->show();
  runtime.FormShow();

  const QString screenshot = qEnvironmentVariable("ZENDRIK_SCREENSHOT");
  if (!screenshot.isEmpty()) {
    QTimer::singleShot(1500, window,
                       [&window, screenshot] { window->grab().save(screenshot, "PNG"); });
  }

  const int code = app.exec();
  if (!runtime.ShutdownDone) {
    runtime.terminate();
  }
  for (const QString &folder : runtime.FinishedFolders) {
    out << "Downloaded: " << folder << '\n';
  }
  delete window;
  return code;
}
