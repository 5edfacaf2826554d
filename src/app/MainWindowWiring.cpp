/*
 * Joins the main window and the runtime in both directions. Signals of the window become calls on
 * the runtime and its main timer, and a status report from the runtime runs showStatus, which
 * copies the current state into the title, tray, panels and buttons. The constructor also installs
 * the callbacks through which the runtime reaches the window, and the destructor clears them, so
 * the runtime must outlive this object. Closing the window passes through the event filter, which
 * chooses between the tray, a refusal and the shut-down.
 */
#include "app/MainWindowWiring.h"

#include "app/StatsWindowLauncher.h"
#include "engine/nntp/ConnectionControl.h"
#include "engine/queue/QueueModel.h"
#include "engine/ui/DownloadQueueView.h"
#include "engine/ui/ThreadTree.h"
#include "foundation/AppPaths.h"
#include "foundation/ConfigFile.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/ProgramFiles.h"
#include "foundation/TextFormat.h"
#include "foundation/ui/LanguageHook.h"
#include "postprocess/TPar2RowModel.h"
#include "postprocess/ui/Par2Tab.h"
#include "postprocess/ui/PasswordQuestionDialog.h"
#include "setup/RuntimeWizardHost.h"
#include "shell/LauncherEntry.h"
#include "shell/MainTimer.h"
#include "shell/ProgramIdentity.h"
#include "shell/ProviderServices.h"
#include "shell/StatusTexts.h"
#include "shell/ZendrikRuntime.h"
#include "shell/ui/ApplicationTitle.h"
#include "shell/ui/BusyIndication.h"
#include "shell/ui/CollectionQuestionBox.h"
#include "shell/ui/ErrorBox.h"
#include "shell/ui/MainStatusBar.h"
#include "shell/ui/NfoWindowList.h"
#include "shell/ui/PortalPanes.h"
#include "shell/ui/SpeedGraphView.h"
#include "shell/ui/StartupNoticeBox.h"
#include "shell/ui/TAboutform.h"
#include "shell/ui/TZendrikMainForm.h"
#include "shell/ui/VersionButton.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSignalBlocker>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeView>

namespace {

// A panel name the window does not know is passed over, so callers need not test for it.
void setPanel(TZendrikMainForm &window, const char *name, const QString &text) {
  if (QLabel *panel = window.statusPanel(QString::fromLatin1(name))) {
    panel->setText(text);
  }
}

// A toolbar toggle shows the runtime's state without running its handler.
void showDown(TZendrikMainForm &window, const char *name, bool down) {
  QAction *button = window.action(QString::fromLatin1(name));
  if (button != nullptr && button->isChecked() != down) {
    const QSignalBlocker block(button);
    button->setChecked(down);
  }
}

// The longest a large saved queue waits for the window's first picture
// before it is read.
constexpr int SavedQueueLatestReadMs = 2000;

} // namespace

// Apart from the two paths, the parts are pointers into the runtime, to the log and to the global
// Options; nothing is owned, so all of these must live as long as the parts are used.
TMainFormParts MainFormParts(ZendrikRuntime &runtime, LogModel *log) {
  TMainFormParts parts;
  parts.Queue = &runtime.engine().queue();
  parts.Log = log;
  parts.Settings = &Options;
  parts.Import = runtime.engine().importEntry();
  parts.Connections = &runtime.engine().connections();
  parts.Par2Rows = &runtime.par2Rows();
  parts.LayoutFile = ConfigFile::DefaultFileName();
  parts.SkinFolder = ProgramFiles::find(QStringLiteral("skins"));
  return parts;
}

MainWindowWiring::MainWindowWiring(ZendrikRuntime &runtime, TZendrikMainForm &window)
    : m_runtime(runtime), m_window(&window) {
  // The filter sees the window's close event before the window itself does, which lets eventFilter
  // refuse it or shut down first.
  window.installEventFilter(this);
  runtime.setWindowServices(&window);
  // A large saved queue is read, and joins, after the window's first
  // picture, so that the window shows and answers first; at the latest a
  // moment later, for a window that is not painted (hidden in the tray).
  runtime.setSavedQueueTurn(
      [&runtime, w = QPointer<TZendrikMainForm>(&window)](std::function<void()> read) {
        // The same function goes to the first paint and to the timer, so the reader must stand
        // being called twice. With no window left the delay is 0, and the queue is read at the
        // next turn of the event loop.
        if (w) {
          w->afterFirstPaint(&runtime, read);
        }
        QTimer::singleShot(w ? SavedQueueLatestReadMs : 0, &runtime, read);
      });
  m_threads = new ThreadTree(runtime.engine().connections(), &window);
  window.setConnectionPanelContent(m_threads);

  // The PAR2 tab: its commands reach the post-processing thread, its stop
  // command the steps that started the par2 program.
  if (Par2Tab *par2 = window.par2Tab()) {
    par2->setPar2Thread(runtime.par2Thread());
    par2->setPar2Queues(&runtime.par2Queues());
    connect(par2, &Par2Tab::stopRepairRequested, &runtime, &ZendrikRuntime::StopRepair);
    runtime.setPar2Cleanup([par2] { par2->CleanupFinishedSets(); });
    m_par2 = par2->par2tree();
  }

  // The language the start loaded reaches the window's parts made since and
  // Qt's own texts.
  if (!LanguageManager.LanguageCode.isEmpty()) {
    const QString errors = ApplyLoadedLanguage(&window);
    if (!errors.isEmpty()) {
      transmitmsg(false, errors, 2);
    }
  }
  // The window's translation errors, of this start and of later changes, in
  // its warning box.
  if (LanguageHook *hook = LanguageHook::of(&window)) {
    hook->showErrorsWith(
        [&window](const QString &errors) { window.requestWarning(errors.trimmed()); });
  }

  // The account is passed as a function, so each call reads the user and password the runtime has
  // at that moment, not a copy from the start.
  auto *portal = new PortalPanes(
      window, {runtime.Provider.ProviderUserPortal, runtime.Provider.ProviderForum}, [&runtime] {
        return UserZonePane::Account{runtime.AccountUser, runtime.AccountPassword};
      });
  // Without provider services there is no version check, and the button gets no VersionButton
  // behind it.
  if (ProviderServices *provider = runtime.provider()) {
    auto *version = new VersionButton(window.action(QStringLiteral("mtb_newversion_button")),
                                      provider->version(), Options, &window,
                                      [&runtime] { runtime.mtb_newversion_buttonClick(); });
    version->setAfterNotice([portal] { portal->openDownloadPage(); });
  }

  runtime.questions().setPresenter(
      [this](const TCollectionQuestion &question, CollectionQuestions::Reply reply) {
        CollectionQuestionBox::Ask(m_window, question, std::move(reply));
      });

  runtime.setPasswordQuestion(
      [this](const QString &name, std::function<void(bool, const QString &)> answer) {
        PasswordQuestionDialog::Ask(m_window, name, std::move(answer));
      });
  runtime.setTrayBalloon([this](const QString &title, const QString &text, const QString &folder) {
    QSystemTrayIcon *tray = m_window->trayicon();
    if (tray != nullptr && tray->isVisible()) {
      // Set before the balloon appears, so the window already holds the folder that belongs to
      // this message; the next balloon overwrites it.
      m_window->BalloonFolder = folder;
      tray->showMessage(title, text);
    } else {
      transmitmsg(false, title + QStringLiteral(": ") + text, 1); // no tray for the balloon
    }
  });

  m_wizardHost = std::make_unique<RuntimeWizardHost>(runtime);
  m_wizard = new ServerWizardLauncher(*m_wizardHost, &window);
  runtime.setServerWizard([this] { m_wizard->open(); });
  // The wizard may have changed the servers, so the menu for adding threads is built again.
  connect(m_wizard, &ServerWizardLauncher::serversSetUp, this, [this] {
    if (m_threads != nullptr) {
      m_threads->BuildAddThreadMenu();
    }
  });

  window.nfoWindows()->SaveFolder = DataDir;
  // Both must exist before applyLanguageTexts runs below: it ends in showStatus, which uses m_busy
  // without a test. The busy indication holds the launcher, and the member order in the header
  // destroys it first.
  m_launcher = std::make_unique<LauncherEntry>();
  m_busy = std::make_unique<BusyIndication>(&window, m_launcher.get());
  connectButtons();
  connectStatusBar();
  // The status texts take the language now and at every change.
  connect(&window, &TZendrikMainForm::languageChanged, this, &MainWindowWiring::applyLanguageTexts);
  // Called once by hand, because the language was loaded before the connection above was made.
  applyLanguageTexts();
  connect(&runtime, &ZendrikRuntime::statusUpdated, this, &MainWindowWiring::showStatus);
  connect(&runtime, &ZendrikRuntime::warningRequested, &window, &TZendrikMainForm::requestWarning);
  // A moment later from the event loop, like the window's warnings.
  connect(&runtime, &ZendrikRuntime::startupNoticeRequested, &window,
          [&window](const TStartupNotice &notice) {
            // The notice is captured by value, since the signal's reference need not live until
            // the timer fires. With the window as context, nothing is shown once the window is
            // gone.
            QTimer::singleShot(10, &window,
                               [&window, notice] { ShowStartupNotice(&window, notice, Options); });
          });
  connect(&runtime.engine().queue(), &QueueModel::damagedCollectionPaused, &window,
          [&window](const QString &name) {
            window.requestWarning(FormatText(LangText(LangConst::main_errormsg10), {name}));
          });
  showStatus();
}

// Takes back every callback that captures this object or a part of the window, so that the runtime
// cannot call into something destroyed. A callback added to the constructor needs its counterpart
// here. The event filter and the connections with this object as receiver end by themselves with
// the QObject.
MainWindowWiring::~MainWindowWiring() {
  m_runtime.setServerWizard({});
  delete m_wizard; // its window uses the host, which goes with this
  m_runtime.questions().setPresenter({});
  m_runtime.setPasswordQuestion({});
  m_runtime.setTrayBalloon({});
  m_runtime.setPar2Cleanup({});
  m_runtime.setWindowServices(nullptr);
  m_runtime.setSavedQueueTurn({});
}

// The runtime is the context of most connections here, so they end when either it or the window
// goes. The toggles only pass on the new state; what the buttons then show comes back through
// showStatus.
void MainWindowWiring::connectButtons() {
  TZendrikMainForm &w = *m_window;
  ZendrikRuntime &rt = m_runtime;
  connect(&w, &TZendrikMainForm::connectToggled, &rt, [&rt](bool down) { rt.setConnected(down); });
  connect(&w, &TZendrikMainForm::pauseToggled, &rt, [&rt](bool down) { rt.pauseByHand(down); });
  connect(&w, &TZendrikMainForm::schedulerToggled, &rt,
          [&rt](bool down) { rt.mainTimer().mtb_scheduler_buttonClick(down); });
  connect(&w, &TZendrikMainForm::shutdownToggled, &rt, [&rt](bool down) {
    // ShutdownButtonDown is a plain field and reports nothing itself, so the change is announced
    // by hand; the signal leads to showStatus.
    rt.ShutdownButtonDown = down;
    emit rt.statusUpdated();
  });
  connect(&w, &TZendrikMainForm::pauseForChosen, &rt, [&rt](int minutes) {
    // Zero or less takes the path that disables the timed pause. Other values are minutes and the
    // timer wants seconds: 15 becomes 900.
    if (minutes <= 0) {
      rt.mainTimer().Pausefordisable1Click();
    } else {
      rt.mainTimer().startTimedPause(minutes * 60);
    }
  });
  connect(&w, &TZendrikMainForm::speedLevelChosen, &rt,
          [&rt](int level) { rt.chooseSpeedLevel(level); });
  // Read by eventFilter: once set, a close is no longer left to MinimizeToTrayOnClose.
  connect(&w, &TZendrikMainForm::exitRequested, this, [this] { m_exiting = true; });
  // The Stats button opens the statistics window, one at a time.
  auto *stats = new StatsWindowLauncher(
      {&rt.stats(), [this](const QString &text) { ShowErrorBox(m_window, text); }, {}}, &w);
  // The signal carries the button's name, and both this connection and the one below hear every
  // request, so each must pick out its own button.
  connect(&w, &TZendrikMainForm::openWindowRequested, stats, [stats](const QString &button) {
    if (button == QLatin1String("mtb_stats_button")) {
      stats->open();
    }
  });
  // The About button opens the About window, one at a time.
  connect(&w, &TZendrikMainForm::openWindowRequested, this, [this](const QString &button) {
    if (button != QLatin1String("mtb_about_button")) {
      return;
    }
    // The QPointer is null before the first opening and again after the About window has been
    // deleted; otherwise the existing window is brought to the front.
    if (m_about.isNull()) {
      m_about = new TAboutform(m_window);
      if (LanguageHook *hook = LanguageHook::of(m_about)) {
        TZendrikMainForm *main = m_window;
        hook->showErrorsWith(
            [main](const QString &errors) { main->requestWarning(errors.trimmed()); });
      }
      m_about->show();
    } else {
      m_about->raise();
      m_about->activateWindow();
    }
  });
}

void MainWindowWiring::connectStatusBar() {
  TZendrikMainForm &w = *m_window;
  ZendrikRuntime &rt = m_runtime;
  MainStatusBar *bar = w.mainStatusBar();
  // Turns a MainTimer method into a slot that runs it and then repaints the status, so a click
  // shows at once and not at the next report. The inner lambda copies the handler because the
  // outer call has returned by the time it runs.
  auto run = [this](void (MainTimer::*handler)()) {
    return [this, handler] {
      (m_runtime.mainTimer().*handler)();
      showStatus();
    };
  };
  connect(bar, &MainStatusBar::speedModeCycled, this, run(&MainTimer::msb_speedDblClick));
  connect(bar, &MainStatusBar::queueModeCycled, this, run(&MainTimer::msb_queueDblClick));
  connect(bar, &MainStatusBar::transferredModeCycled, this,
          run(&MainTimer::msb_transferedDblClick));
  connect(bar, &MainStatusBar::transferredReset, this, run(&MainTimer::TRBYTES_resetmenuitemClick));
  connect(&w, &TZendrikMainForm::pauseForCustomAnswered, this, [this](const QString &answer) {
    int minutes = 0;
    // An answer that is no duration opens the question again, with the typed text and an error
    // message, until one is accepted or the user gives up.
    if (m_runtime.mainTimer().pauseForCustomMinutes(answer, &minutes)) {
      m_window->addCustomPauseItems(minutes, answer.trimmed());
      showStatus();
    } else {
      m_window->askPauseForMinutes(
          answer, FormatText(LangText(LangConst::str_pausefor_notaduration), {answer.trimmed()}));
    }
  });
  connect(&w, &TZendrikMainForm::tabActivated, &rt, [&rt](const QString &sheet) {
    rt.QueueTabActive = sheet == QLatin1String("download_queue_tabsheet");
  });
  if (DownloadQueueView *queue = w.queueView()) {
    connect(queue, &DownloadQueueView::selectionEtaRequested, &rt,
            [&rt](qint64 bytes) { rt.requestSelectionEta(bytes); });
    connect(queue, &DownloadQueueView::playRequested, &rt,
            [&rt](QueueTreeNode *collection) { rt.playCollection(collection); });
  }
}

// Puts the loaded language into the formats the timer uses for later texts, then rebuilds the
// texts already on show from the stored numbers, so that they do not stay in the old language
// until the next update.
void MainWindowWiring::applyLanguageTexts() {
  if (!m_window) {
    return;
  }
  MainTimer &timer = m_runtime.mainTimer();
  const TStatusBarTexts texts = StatusBarTextsOfLanguage();
  timer.setTexts(texts);
  timer.FreeSpace.FreeSpaceFormat = texts.FreeSpaceDown;
  timer.FreeSpace.UnrarSpaceFormat = texts.FreeSpaceUnrar;
  // The texts of this second again, in the new words.
  if (!timer.FreeSpace.FreeSpaceText.isEmpty()) {
    timer.FreeSpace.FreeSpaceText =
        fillText(texts.FreeSpaceDown, twoDecimals(double(timer.FreeSpace.FreeMegabytes) / 1000.0));
    timer.FreeSpace.UnrarSpaceText = fillText(
        texts.FreeSpaceUnrar, twoDecimals(double(timer.FreeSpace.UnrarFreeMegabytes) / 1000.0));
  }
  if (!timer.SpeedPanelText.isEmpty()) {
    timer.UpdateSpeedPanel();
    timer.Updatequeuesizepanel();
    timer.UpdateStatusTexts(timer.CurrentSpeed(), 0);
  }
  ConnectionControl &control = m_runtime.engine().connections();
  // The level already in force is set again: the limit stays the same, but its text is made in the
  // new language.
  control.SetspeedLimit(control.AppliedSpeedLevel);
  // The Pause button's hint as the language has it; a running countdown is
  // added to it again at the next second.
  if (QAction *pause = m_window->action(QStringLiteral("mtb_pause_button"))) {
    // The tooltip may still carry a running countdown. It is removed first, or the old remaining
    // time would become part of the base hint and stay there.
    timer.Pause.BaseHint = TimedPause::withoutCountdown(pause->toolTip());
    timer.Pause.PauseHint.clear();
  }
  showStatus();
}

// Copies state one way, from the runtime and its timer to the window. It runs after every report,
// so it must stay cheap and must not set off the handlers of the buttons it updates.
void MainWindowWiring::showStatus() {
  if (!m_window) {
    return;
  }
  TZendrikMainForm &w = *m_window;
  const MainTimer &timer = m_runtime.mainTimer();
  // Until the timer has made a caption or a tray hint, the program's title and version stand in.
  w.setWindowTitle(timer.Caption.Caption.isEmpty() ? programTitleAndVersion()
                                                   : timer.Caption.Caption);
  SetApplicationTitle(&w, timer.Caption.Taskbar);
  if (w.trayicon() != nullptr) {
    w.trayicon()->setToolTip(timer.Caption.TrayHint.isEmpty() ? programTitleAndVersion()
                                                              : timer.Caption.TrayHint);
  }
  setPanel(w, "msb_speedlimit", m_runtime.speedLimitText());
  if (SpeedGraphView *graph = w.speedGraph()) {
    graph->showGraph(timer.Graph); // repaints only when a second was added
  }
  w.setTrayImage(m_runtime.TrayIconList, timer.TrayIconIndex);
  m_busy->show(m_runtime.ApplicationIconList, timer.Taskbar,
               m_runtime.engine().queue().collectionCount());
  // The speed text stands for all four panels: while it is empty they keep what they show, so no
  // blank texts are written over them.
  if (!timer.SpeedPanelText.isEmpty()) {
    setPanel(w, "msb_speed", timer.SpeedPanelText);
    setPanel(w, "msb_queue", timer.QueuePanelText);
    setPanel(w, "msb_eta", timer.EtaPanelText);
    setPanel(w, "msb_transfered", timer.TransferedPanelText);
  }
  setPanel(w, "msb_freespace", timer.FreeSpace.FreeSpaceText);
  setPanel(w, "msb_unrarspace", timer.FreeSpace.UnrarSpaceText);
  showDown(w, "mtb_connect_button", m_runtime.connected());
  showDown(w, "mtb_pause_button", m_runtime.pauseDown());
  showDown(w, "mtb_scheduler_button", m_runtime.schedulerDown());
  showDown(w, "mtb_shutdown_button", m_runtime.ShutdownButtonDown);
  w.SpeedLimitLevel = m_runtime.engine().connections().AppliedSpeedLevel;
  MainStatusBar *bar = w.mainStatusBar();
  bar->setSpeedLimitLevel(w.SpeedLimitLevel);
  bar->showEtaOfSelection(timer.EtaSelectionShown);
  bar->showFreeSpaceLow(timer.FreeSpace.FreeSpaceLow);
  if (QAction *pause = w.action(QStringLiteral("mtb_pause_button"))) {
    // The hint with the countdown wins over the plain one. When both are empty the tooltip stays
    // as it is.
    const QString hint =
        timer.Pause.PauseHint.isEmpty() ? timer.Pause.BaseHint : timer.Pause.PauseHint;
    if (!hint.isEmpty()) {
      // Works on a copy, because replace changes the string in place and the hint is const.
      // Windows line ends become plain ones for the tooltip.
      pause->setToolTip(QString(hint).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
  }
  // The first report with a speed above zero takes an armed screenshot, ahead of the timer or the
  // close.
  if (!m_screenshot.isEmpty() && timer.CurrentSpeed() > 0) {
    takeScreenshot();
  }
}

// Returning true keeps the event from the window; the base call returns false and lets it through.
// Events other than a close of this window pass untouched, and so does a close after the shut-down
// is done, so the road below is not run a second time.
bool MainWindowWiring::eventFilter(QObject *watched, QEvent *event) {
  // The type first: the filter also sees the events of the window's own
  // destruction, when comparing with m_window would cast a plain QWidget.
  if (event->type() != QEvent::Close || watched != m_window || m_runtime.ShutdownDone) {
    return QObject::eventFilter(watched, event);
  }
  if (Options.MinimizeToTrayOnClose && !m_exiting) {
    return QObject::eventFilter(watched, event); // the window goes to the tray
  }
  // Asked before anything is changed, so a refused close leaves the program running as it was.
  if (!m_runtime.mayClose()) {
    event->ignore(); // refused, or a second close while shutting down
    return true;
  }
  // The order matters: the picture is taken while the window still shows the running state, then
  // the runtime shuts down, and only then is the event loop told to end.
  beforeClose();
  m_runtime.shutDown();
  QApplication::quit();
  return QObject::eventFilter(watched, event);
}

// Three events can take the picture: received bytes, this timer and the close. An empty path
// disarms it, and a timer still pending then finds nothing to do.
void MainWindowWiring::armScreenshot(const QString &path) {
  m_screenshot = path;
  if (!path.isEmpty()) {
    QTimer::singleShot(1500, this, &MainWindowWiring::takeScreenshot);
  }
}

void MainWindowWiring::beforeClose() {
  takeScreenshot();
}

void MainWindowWiring::takeScreenshot() {
  if (m_screenshot.isEmpty() || !m_window) {
    return;
  }
  const QString path = m_screenshot;
  // Cleared before the window is drawn, so each armed path gives one picture, and the later
  // triggers return at the test above.
  m_screenshot.clear();
  m_window->grab().save(path, "PNG");
}
