#include "shell/ZendrikRuntime.h"

#include "engine/DecoderMainHost.h"
#include "engine/DownloadResults.h"
#include "engine/MainWorkerHost.h"
#include "engine/decode/ArticleCache.h"
#include "engine/decode/TDecoderThread.h"
#include "engine/nntp/ConnectionControl.h"
#include "engine/nntp/TleechthFactory.h"
#include "engine/nzb/TImportnzbThread.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/TDownlist.h"
#include "engine/queue/TaskHandout.h"
#include "foundation/AppPaths.h"
#include "foundation/ConnectionSettings.h"
#include "foundation/HttpClient.h"
#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/LogBook.h"
#include "foundation/Options.h"
#include "foundation/ProxySettings.h"
#include "foundation/SharedState.h"
#include "foundation/TextFormat.h"
#include "foundation/WriteFaults.h"
#include "postprocess/CollectionFolderMoves.h"
#include "postprocess/ExtractionPlacements.h"
#include "postprocess/NzbPlayControl.h"
#include "postprocess/PlayerCommand.h"
#include "postprocess/TPar2RowModel.h"
#include "postprocess/TPar2thread.h"
#include "postprocess/TPostProcessSteps.h"
#include "shell/LogindStandbyBlocker.h"
#include "shell/MainTimer.h"
#include "shell/ProviderServices.h"
#include "shell/SavedQueueLoad.h"
#include "stats/StatsRecorder.h"

#include <QFileInfo>
#include <QUrl>

#include <utility>

ZendrikRuntime::ZendrikRuntime(const QString &programFolder, QObject *parent)
    : QObject(parent), m_programFolder(programFolder) {
  // A file of the data folder that cannot be written is said in a box too.
  SetWriteFaultNotice([this](const QString &text) { emit warningRequested(text); });
  m_engine = std::make_unique<DownloadEngine>(*this, *this, this);
  m_engine->results().setPar2Jobs(&m_par2Queues->Par2Jobs);
  // The engine reads the settings record only through these copies, so every
  // edit of the record (options dialog, learner, windows) applies from the
  // next read.
  m_engine->setSettingsSources({
      [] { return TConnectionControlSettings::fromOptions(Options); },
      [] { return TDownloadResultSettings::fromOptions(Options); },
      [] { return TDecoderSettings::fromOptions(Options); },
      [] { return TQueueSettings::fromOptions(Options); },
      [] { return TImportSettings::fromOptions(Options); },
  });
  // The scheduler resumes downloading unless the user, a timed pause, the
  // free-space guard, the decoder's hold for space or a repair or
  // extraction paused it.
  m_engine->connections().setPauseHolds([this] {
    return PausedByHand || PausedByPostProcessing ||
           (m_timer && (m_timer->Pause.TimedPauseActive || m_timer->FreeSpace.LowSpaceWarned)) ||
           (m_engine->decoderHost() && m_engine->decoderHost()->PausedForSpace);
  });
  // The scheduler presses Connect as the user does: with the shut-down's
  // guard and the message when no server is set.
  m_engine->connections().setConnectButtonHandler([this](bool down) { setConnected(down); });
  m_play = std::make_unique<NzbPlayControl>(
      m_engine->queue(), PlayQueue,
      [] {
        PlaySettings settings{Options.PathToPlayerExe, Options.DeleteRarsAfterExtract};
        settings.PlacementsFile = ExtractionPlacements::RecordIn(DataDir);
        return settings;
      },
      [this](const QString &command, const QString &media, QString *error) {
        if (StartPlayer(command, media, error)) {
          return true;
        }
        // On the play thread: the window says it on the main thread.
        QMetaObject::invokeMethod(
            this,
            [this, media] {
              emit warningRequested(FormatText(LangText(LangConst::play_player_failed), {media}));
            },
            Qt::QueuedConnection);
        return false;
      },
      [this](const QString &firstVolume) {
        QMetaObject::invokeMethod(
            this,
            [this, firstVolume] {
              emit warningRequested(FormatText(LangText(LangConst::play_no_video),
                                               {QFileInfo(firstVolume).fileName()}));
            },
            Qt::QueuedConnection);
      });
  m_questions = std::make_unique<CollectionQuestions>(m_engine->queue());
  m_outcome = std::make_unique<RunOutcome>(m_engine->queue(), *m_questions);
  m_outcome->setIncompleteCollections(&m_engine->results().IncompleteCollections);
  m_maintimer.setTimerType(Qt::PreciseTimer);
}

ZendrikRuntime::~ZendrikRuntime() {
  if (!ShutdownDone) {
    shutDown();
  }
  SetWriteFaultNotice(nullptr);
  // A thread that did not end within the shut-down's wait is left to the
  // end of the process: destroying a running thread would abort it.
  if (m_par2 && m_par2->isRunning()) {
    (void)m_par2.release();
    (void)m_steps.release();
    (void)m_par2Rows.release();
    (void)m_indication.release();
    (void)m_par2Queues.release();
  }
  // The import and decoder threads read the engine's queues, cache and queue
  // model: an engine with one of them still running is left whole.
  if (m_engine && !m_engine->threadsDone()) {
    (void)m_engine.release();
  }
}

ZendrikRuntime::TWorkerWiring ZendrikRuntime::RealWorkers(ZendrikRuntime &runtime) {
  DownloadEngine &engine = runtime.engine();
  auto host =
      std::make_unique<MainWorkerHost>(engine.queue(), engine.handout(), engine.connections());
  host->setSettingsSource([] { return TWorkerTaskSettings::fromOptions(Options); });
  host->setButtonsChanged([&runtime] { emit runtime.statusUpdated(); });
  host->setResultsQueued([&runtime] {
    if (!runtime.ShuttingDown) { // the shut-down takes the last results itself
      runtime.updatefinishlist();
      runtime.checkQuitWhenDone();
    }
  });
  // A server refused the login for a spent download volume (once per Connect).
  host->setNoVolumeMessage([&runtime] {
    const QString text = LangText(LangConst::swiz_no_volume) + QLatin1Char(' ') +
                         QUrl(runtime.Provider.ProviderUserPortal).host() + QLatin1Char(' ') +
                         LangText(LangConst::swiz_no_volume_tail);
    transmitmsg(false, text, 2);
    if (runtime.m_errorBox) {
      runtime.m_errorBox(text);
    }
  });
  auto factory = std::make_unique<TleechthFactory>(*host, engine.Downloads, &engine.cache());
  factory->setClock(runtime.clock());
  // Logins carry the provider's domain, as the server wizard tested them.
  factory->setSettingsSource([&runtime] {
    TConnectionSettings settings = TConnectionSettings::fromOptions(Options);
    settings.ProviderLoginDomain = runtime.Provider.ProviderLoginDomain;
    return settings;
  });
  TWorkerWiring wiring;
  wiring.factory = std::move(factory);
  wiring.host = std::move(host);
  return wiring;
}

void ZendrikRuntime::setClock(const Clock *clock) {
  m_clock = clock;
}
void ZendrikRuntime::setStandbyBlocker(StandbyBlocker *blocker) {
  m_standby = blocker;
}

void ZendrikRuntime::setConnected(bool down) {
  if (ShuttingDown && down) {
    return; // nothing restarts work once the shut-down began
  }
  if (!m_engine->connections().setConnected(down)) {
    emit statusUpdated(); // refused while the workers stop: the button shows so
    return;
  }
  if (down && m_engine->connections().count() == 0) {
    // Nothing to connect to: say so rather than stay down without a word.
    m_engine->connections().setConnected(false);
    transmitmsg(false, LangEnglish(LangConst::main_noservers), 2);
    if (m_errorBox) {
      m_errorBox(LangText(LangConst::main_noservers));
    }
  }
  emit statusUpdated();
}

void ZendrikRuntime::setPauseDown(bool down) {
  m_engine->connections().PauseButtonDown = down;
  emit statusUpdated();
}

void ZendrikRuntime::pauseByHand(bool down) {
  PausedByHand = down;
  setPauseDown(down);
}

void ZendrikRuntime::setSchedulerDown(bool down) {
  m_engine->connections().SchedulerButtonDown = down;
  emit statusUpdated();
}

bool ZendrikRuntime::schedulerDown() const {
  return m_engine->connections().SchedulerButtonDown;
}

void ZendrikRuntime::chooseSpeedLevel(int level) {
  m_engine->connections().ChooseSpeedLevel(level);
  m_timer->ManualSpeedLevel = level;
  emit statusUpdated();
}

void ZendrikRuntime::playCollection(QueueTreeNode *collection) {
  if (ShuttingDown) {
    return;
  }
  if (!m_play->dq_playbuttonClick(collection)) {
    emit warningRequested(FormatText(LangText(LangConst::play_no_rarset), {collection->Name}));
  }
  emit statusUpdated();
}

void ZendrikRuntime::StopRepair() {
  if (m_steps) {
    m_steps->StopRepair();
  }
}

QList<WebProxyFields *> ZendrikRuntime::httpClients() const {
  QList<WebProxyFields *> clients;
  for (const auto &client : m_httpClients) {
    clients << client.get();
  }
  return clients;
}
