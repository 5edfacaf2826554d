// What the main timer asks of the running program (MainTimerHost).
#include "engine/DecoderMainHost.h"
#include "engine/DownloadResults.h"
#include "engine/decode/ArticleCache.h"
#include "engine/nntp/ConnectionControl.h"
#include "engine/nzb/NzbImportEntry.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueSaver.h"
#include "engine/queue/TDownlist.h"
#include "engine/queue/TaskHandout.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/LogBook.h"
#include "foundation/Options.h"
#include "foundation/SharedState.h"
#include "postprocess/TPar2thread.h"
#include "shell/MainTimer.h"
#include "shell/ZendrikRuntime.h"
#include "stats/StatsRecorder.h"
#include "stats/TSessionStats.h"

// Carries out what the main timer asks for, handing nearly every call on to the engine, the log,
// the statistics or the post-processing thread. Little is kept here: the selection's time request,
// which one call stores and another reads back, and the collection count copied into the session
// statistics before a save. Start-up and shut-down use some of these methods too, so parts that
// may not exist at that point are tested before use.
void ZendrikRuntime::updatefinishlist() {
  m_engine->results().updatefinishlist();
}

void ZendrikRuntime::ShareSpeedLimit() {
  m_engine->connections().ShareSpeedLimit();
}

void ZendrikRuntime::Updatelog() {
  if (m_log) {
    m_log->Updatelog();
  }
}

bool ZendrikRuntime::connectionsStopped() const {
  return m_engine->connections().ConnectionsStopped;
}

bool ZendrikRuntime::connected() const {
  return m_engine->connections().ConnectButtonDown;
}
// True for a pause by hand and for the decoder's hold for space alike; PausedByHand tells them
// apart.
bool ZendrikRuntime::pauseDown() const {
  return m_engine->connections().PauseButtonDown;
}

// The level runs against the setting: ApplyStartupActions turns a SpeedLimit of 3 into level 7 and
// of 9 into level 1, while 0 stays 0.
void ZendrikRuntime::SetspeedLimit(int level) {
  m_engine->connections().SetspeedLimit(level);
}
void ZendrikRuntime::requestSelectionEta(qint64 bytes) {
  // The timer's own clock is preferred, so that the end time is on the clock the timer runs by;
  // m_clock stands in while that one is not valid.
  const QDateTime now = m_timer->RunningClock.isValid() ? m_timer->RunningClock : m_clock->now();
  m_selectionEtaBytes = bytes;
  // A request made at 12:00:00 holds until 12:00:05, and a further request replaces both the bytes
  // and the end.
  m_selectionEtaUntil = now.addSecs(5);
}

// Returns false, leaving both outputs untouched, until a first request was made. After that it
// returns true even when the five seconds are over, so the caller must compare the end time
// itself.
bool ZendrikRuntime::etaSelection(qint64 *bytes, QDateTime *until) const {
  if (!m_selectionEtaUntil.isValid()) {
    return false;
  }
  *bytes = m_selectionEtaBytes;
  *until = m_selectionEtaUntil;
  return true;
}

QDateTime ZendrikRuntime::lastQueueAgeUpdate() const {
  return m_engine->queue().LastAgeRefresh;
}

void ZendrikRuntime::DownloadqueueAge() {
  // On the main timer's clock, which the next minute's test reads.
  const qint64 ms = m_engine->queue().DownloadqueueAge(m_timer->RunningClock);
  transmitmsg(true, QStringLiteral("Download queue list ageing done in %1ms").arg(ms), 0);
}

QString ZendrikRuntime::speedLimitText() const {
  return m_engine->connections().SpeedLimitText;
}
qint64 ZendrikRuntime::globalSpeedLimit() const {
  return m_engine->connections().GlobalSpeedLimit;
}
qint64 ZendrikRuntime::queueRemainingBytes() const {
  return m_engine->queue().QueueRemainingBytes;
}
bool ZendrikRuntime::queueHasWork() const {
  return m_engine->queue().HasPartsLeft();
}

qint64 ZendrikRuntime::collectionInProgressRemaining() const {
  return m_engine->handout().CollectionInProgress.Remaining;
}

qint64 ZendrikRuntime::collectionInProgressTotal() const {
  return m_engine->handout().CollectionInProgress.Total;
}

qint64 ZendrikRuntime::transferredBytes() const {
  return m_engine->queue().TransferredBytes;
}
void ZendrikRuntime::addTransferredBytes(qint64 bytes) {
  m_engine->queue().TransferredBytes += bytes;
}

void ZendrikRuntime::WatchSpaceHold() {
  if (m_engine->decoderHost()) {
    m_engine->decoderHost()->WatchSpaceHold();
  }
  // Outside the test above, so it also runs when there is no decoder host.
  sayWhyQuitWaits();
}

bool ZendrikRuntime::decoderIdle() const {
  return m_engine->decoderIdle();
}

bool ZendrikRuntime::postProcessingIdle() const {
  // The thread clears its idle flag (on this thread) before it takes a job
  // from its lists, so idle with both lists empty means nothing is left.
  if (!m_par2) {
    return true;
  }
  // A command counts as work just as a job does: with the flag set, no jobs and one command
  // waiting, the answer is still false.
  return Par2ThreadIdle && m_par2Queues->Par2Jobs.isEmpty() && m_par2Queues->Par2Commands.isEmpty();
}

void ZendrikRuntime::FlushOldCachedArticles(int minutes) {
  if (m_engine->cache().ArticleCacheBytes() > 0) {
    m_engine->cache().FlushOldCachedArticles(minutes);
  }
}

void ZendrikRuntime::cleanUp() {
  // The automatic cleanup does what the button does.
  if (Options.CleanupQueue) {
    m_engine->queue().CleanupQueue();
  }
  if (Options.CleanupPar2 && m_par2Cleanup) {
    m_par2Cleanup();
  }
}

void ZendrikRuntime::downloadtreeSave() {
  m_engine->saver().requestSave();
}

void ZendrikRuntime::schedulerchecking() {
  m_engine->connections().schedulerchecking();
}

void ZendrikRuntime::Savelogbuffer() {
  if (m_log) {
    m_log->Savelogbuffer();
  }
}

bool ZendrikRuntime::ScanMonitorFolder() {
  // ShuttingDown is tested first because shutDown processes events while it waits for the threads,
  // and no new import should begin then. False therefore also stands for closing down or for no
  // import entry.
  return !ShuttingDown && m_engine->importEntry() && m_engine->importEntry()->ScanMonitorFolder();
}

// Needs m_timer, which startUp makes before its own call. The leading :: reaches the free
// function; without it the name would mean this method.
void ZendrikRuntime::PruneDownloadHistory() {
  QueueModel &queue = m_engine->queue();
  ::PruneDownloadHistory(queue.HistoryIndex, Options.DownloadHistoryDays, queue.clock());
  // Set back here so that a prune from startUp restarts the count as well.
  m_timer->HistoryPruneMinutes = 0;
}

void ZendrikRuntime::AddSpeedHistoryRecord(qint64 speed, qint64 bytes) {
  m_stats->AddSpeedHistoryRecord(speed, bytes);
}

void ZendrikRuntime::SaveMiscStats() {
  if (!m_stats) {
    return;
  }
  // Copied before the save, since the recorder was made on SessionStats. shutDown waits for the
  // writes after this call, before it reports itself finished.
  SessionStats.Collections = finishedCollections();
  m_stats->SaveMiscStats();
}

qint64 ZendrikRuntime::finishedCollections() const {
  return m_engine->results().FinishedCollectionsCount;
}

void ZendrikRuntime::statusChanged() {
  emit statusUpdated();
}
