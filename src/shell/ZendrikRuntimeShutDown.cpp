// The close road: the close question, the threads stopped and waited for,
// the queue, settings and lists saved.
#include "engine/DownloadResults.h"
#include "engine/decode/ArticleCache.h"
#include "engine/nntp/ConnectionControl.h"
#include "engine/queue/LostCachedParts.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueSaver.h"
#include "engine/queue/QueueStore.h"
#include "engine/queue/TDownlist.h"
#include "foundation/AppPaths.h"
#include "foundation/ConfigFile.h"
#include "foundation/Log.h"
#include "foundation/LogBook.h"
#include "foundation/Options.h"
#include "postprocess/NzbPlayControl.h"
#include "postprocess/Par2ThreadServices.h"
#include "postprocess/TPar2thread.h"
#include "shell/AddToQueueHistoryFile.h"
#include "shell/MainTimer.h"
#include "shell/MiscFiles.h"
#include "shell/ProgramIdentity.h"
#include "shell/ZendrikRuntime.h"
#include "stats/StatsRecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>

#include <algorithm>

bool ZendrikRuntime::mayClose() {
  if (CloseAccepted) {
    return false;
  }
  if (!ShutdownDone && Options.Close && m_confirmClose && !m_confirmClose()) {
    return false;
  }
  CloseAccepted = true;
  return true;
}

void ZendrikRuntime::terminate() {
  if (CloseAccepted) {
    return;
  }
  CloseAccepted = true;
  shutDown();
}

void ZendrikRuntime::stopThreads() {
  // Told to stop, then waited for together: the import and decoder threads
  // wake up for it, the post-processing thread ends its queued jobs first,
  // the play thread is let go at once.
  StopPlayThread();
  m_engine->requestStop();
  if (m_par2) {
    m_par2->Terminate();
  }
  for (const TRuntimeThread &thread : m_threads) {
    if (thread.requestStop) {
      thread.requestStop();
    }
  }
  // At most m_shutdownRounds rounds in all. The post-processing thread saves
  // its state before its queued jobs and after each, so a wait given up loses
  // only the job under way, which the next start does again. A repair still
  // running when four fifths of the rounds are over ends with its par2
  // program, so that its set's state is saved in the rounds left.
  const int repairRounds = m_shutdownRounds - m_shutdownRounds / 5;
  if (!waitForThreads(repairRounds) && m_par2 && !m_par2->isDone()) {
    StopRepair();
    transmitmsg(false, QStringLiteral("Waiting for the post-processing to save its state."), 1);
  }
  if (!waitForThreads(m_shutdownRounds - repairRounds)) {
    transmitmsg(false, QStringLiteral("Threads did not end in time; shutting down anyway."), 2);
  }
  if (m_par2) {
    m_par2->wait(100);
  }
  m_engine->finishThreads();
}

bool ZendrikRuntime::allThreadsDone() const {
  // A thread never made has nothing to end.
  if (!m_engine->connections().ConnectionsStopped || !m_engine->threadsDone() ||
      (m_par2 && !m_par2->isDone()) || m_play->EndingThreads() > 0) {
    return false;
  }
  return std::all_of(m_threads.begin(), m_threads.end(),
                     [](const TRuntimeThread &thread) { return !thread.done || thread.done(); });
}

bool ZendrikRuntime::waitForThreads(int rounds) {
  for (int round = 0; round < rounds; ++round) {
    if (allThreadsDone()) {
      return true;
    }
    QThread::msleep(10);
    // Workers blocked in a synchronised call can finish it meanwhile.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return allThreadsDone();
}

void ZendrikRuntime::shutDown() {
  if (ShutdownDone || ShuttingDown) {
    return;
  }
  ShuttingDown = true;
  // A queue still being read is taken in whole first: the save below would
  // otherwise write the queue without it.
  joinSavedQueue();
  m_questions->stop();
  m_engine->connections().StopConnectionThreads();
  m_engine->connections().ConnectionsStopped = true;
  m_maintimer.stop();
  // Cleared before the first file that holds a history is written: the
  // enter-name list here, config.zdk and the window's layout later.
  if (Options.ClearHistoryOnExit && m_clearHistories) {
    m_clearHistories();
  }
  if (!DataDir.isEmpty()) {
    SaveAddToQueueHistory(miscFile(QStringLiteral("addtoqueuehistory.zdk")));
  }
  if (m_timer && m_timer->StandbyBlocked) {
    m_timer->SetStandbyBlock(false);
  }
  DiscardPar2InfoWhenNotKept(Options.SavePAR2info, DataDir);
  stopThreads();
  if (m_timer) {
    m_timer->CountSecondUnderWay(); // the workers' last bytes, in the totals saved below
  }
  transmitmsg(false, closedLogLine(), 1);
  if (m_log) {
    m_log->Updatelog();
  }
  m_engine->results().updatefinishlist();
  // A collection whose verdict is still open keeps its report owed (in
  // its own file): the next start writes its row once, with the verdict.
  // The article cache goes to its part files before the queue is saved, so
  // that a part the flush could not write is saved as waiting, not as done.
  RequeueLostParts(m_engine->queue(), m_engine->cache().FlushArticleCache());
  if (!DataDir.isEmpty()) {
    QDir().mkpath(miscFolder());
    QDir().mkpath(DataDir + QStringLiteral("queue"));
    m_engine->saver().stop(); // a save under way ends first
    if (m_engine->store().SaveQueue(DataDir + QStringLiteral("queue"))) {
      m_engine->saver().removeHeldFiles();
    }
    ConfigFile(Options, &m_learner).CFG_save(miscFolder(), QStringLiteral("config.zdk"));
    m_engine->queue().HistoryIndex.SaveToFile(miscFile(QStringLiteral("dhistory.zdk")));
  }
  if (m_stats) {
    m_stats->waitForWrites(); // their failures reach the log before it closes
  }
  if (m_log) {
    m_log->shutdown();
  }
  if (!Options.TempDir.isEmpty()) {
    m_engine->queue().DeleteOrphanTempFolders();
  }
  SaveMiscStats();
  if (m_stats) {
    m_stats->waitForWrites();
  }
  ShutdownDone = true;
  emit shutdownFinished();
}
