// The calls of the download results, the import and the post-processing
// (DownloadResultServices, NzbImportServices, IPostProcessDesktop).
#include "engine/DecoderMainHost.h"
#include "engine/DownloadResults.h"
#include "engine/decode/ArticleCache.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueSaver.h"
#include "foundation/Log.h"
#include "postprocess/NzbPlayControl.h"
#include "shell/MainTimer.h"
#include "shell/ZendrikRuntime.h"
#include "stats/StatsRecorder.h"

#include <utility>

// DownloadResultServices

void ZendrikRuntime::Updatequeuesizepanel() {
  // The timer is made apart from this object, so the call does nothing while there is none.
  if (m_timer) {
    m_timer->Updatequeuesizepanel();
  }
}

void ZendrikRuntime::ResumeDecoder() {
  if (m_engine->decoderHost()) {
    m_engine->decoderHost()->ResumeDecoder();
  }
}

void ZendrikRuntime::AnnounceFinishedCollection(QueueTreeNode *collection) {
  // Two collections that share a download folder are listed once. A null collection adds no
  // folder, but the window is still told and the log still written.
  if (collection != nullptr && !FinishedFolders.contains(collection->DownloadDir)) {
    FinishedFolders << collection->DownloadDir;
  }
  if (m_windowServices) {
    m_windowServices->AnnounceFinishedCollection(collection);
  }
  // The report is given once: its line is in the log file before the report
  // is settled, not at a later tick that a kill may never see. Once per
  // collection, so the wait for the disk is short and rare.
  if (m_log) {
    m_log->Updatelog();
    m_log->waitForFile();
  }
}

void ZendrikRuntime::ShowHeaderText(const QString &caption, const QString &text) {
  if (m_windowServices) {
    m_windowServices->ShowHeaderText(caption, text);
  }
}

void ZendrikRuntime::ShowQuotaText(const QString &text) {
  if (m_windowServices) {
    m_windowServices->ShowQuotaText(text);
  }
}

void ZendrikRuntime::StartDeferredWarning() {
  // The exchange takes the text and leaves an empty one behind before the slots run, so the same
  // warning is not sent twice.
  emit warningRequested(std::exchange(m_engine->results().DeferredWarningText, QString()));
}

void ZendrikRuntime::OpenDecodedFile(const QString &path) {
  if (m_windowServices) {
    m_windowServices->OpenDecodedFile(path);
  }
}

void ZendrikRuntime::StartNoPar2Dialog() {
  // The results keep an id and not a pointer, so a collection removed in the meantime is simply
  // not found and no question is put.
  if (const QueueTreeNode *collection =
          m_engine->queue().FindCollectionById(m_engine->results().NoPar2DialogId)) {
    askAboutPause({TImportWarning::NoPar2, collection->Id, collection->Name,
                   m_engine->results().NoPar2DialogText,
                   QStringLiteral("its PAR2 index file could not be downloaded"),
                   m_engine->results().NoPar2WasPaused});
  }
}

void ZendrikRuntime::askAboutPause(const TCollectionQuestion &question) {
  // Both values go into one arg call, which fills the places in a single pass: a collection whose
  // name contains "%2" keeps it as typed, where chained calls would put the reason there.
  transmitmsg(
      false,
      QStringLiteral("Collection \"%1\" paused: %2.").arg(question.CollectionName, question.Reason),
      2);
  m_questions->ask(question);
}

// NzbImportServices

void ZendrikRuntime::DiscardCachedArticles(const QString &fileId) {
  m_engine->cache().DiscardCachedArticles(fileId);
}

void ZendrikRuntime::RetryDecode(QueueTreeNode *file) {
  m_engine->results().RetryDecode(file);
}

void ZendrikRuntime::UpdateXPATNodeStatus(QueueTreeNode *file, TXPATResultData *row, bool inQueue,
                                          bool downloaded, bool finished) {
  if (m_xpatRows) {
    m_xpatRows->UpdateXPATNodeStatus(file, row, inQueue, downloaded, finished);
  }
}

void ZendrikRuntime::GroupListRefused(const QString &answer) {
  if (m_groupList) {
    m_groupList->GroupListRefused(answer);
  }
}

void ZendrikRuntime::GroupListReady(const QList<TGroupListEntry> &groups, int processed,
                                    int total) {
  if (m_groupList) {
    m_groupList->GroupListReady(groups, processed, total);
  }
}

void ZendrikRuntime::ShowImportWarning(TImportWarning kind, const QString &text, bool wasPaused,
                                       QueueTreeNode *collection) {
  // The log line and the question both need the collection's name and id, so without one there is
  // nothing to ask about.
  if (collection == nullptr) {
    return;
  }
  QString reason;
  // There is no default case: a new TImportWarning value needs its own reason here, or the log
  // line ends in "paused: ." with nothing said.
  switch (kind) {
  case TImportWarning::PathTooLong:
    reason = QStringLiteral("its download folder path is too long");
    break;
  case TImportWarning::TooOld:
    reason = QStringLiteral("its posting is older than 1200 days");
    break;
  case TImportWarning::NoPar2:
    reason = QStringLiteral("it has no PAR2 data");
    break;
  case TImportWarning::Incomplete:
    reason = QStringLiteral("it is incomplete and seems to lack enough PAR2 data");
    break;
  }
  // The caller's text and the reason chosen above travel separately; the log line uses the reason
  // alone.
  askAboutPause({kind, collection->Id, collection->Name, text, reason, wasPaused});
}

void ZendrikRuntime::RemoveImportedNzb(const QString &path) {
  m_engine->saver().removeAfterNextSave({path}, QString());
}

void ZendrikRuntime::StartNZBPlay(QueueTreeNode *collection) {
  // Once the shut-down has begun no playing may start, as it could bring up a thread that the
  // shut-down then has to wait for.
  if (!ShuttingDown) {
    m_play->StartNZBPlay(collection);
  }
}

void ZendrikRuntime::PlayArchive(QueueTreeNode *collection, const QString &path, bool firstVolume) {
  if (!ShuttingDown) {
    m_play->PlayArchive(collection, path, firstVolume);
  }
}

void ZendrikRuntime::StopPlayThread() {
  // Unlike the two calls above, this has no ShuttingDown test, so playing can still be stopped
  // during the shut-down.
  if (m_play) {
    m_play->StopPlayThread();
  }
}

// IPostProcessDesktop

void ZendrikRuntime::SetTrayIconList(const QString &name) {
  // Stored before the signal, so that a repaint reading TrayIconList gets the new name.
  TrayIconList = name;
  emit statusUpdated();
}

void ZendrikRuntime::SetTaskbarProgress(Progress state, int position) {
  if (m_timer) {
    // Hidden only clears the visible flag; the position is stored all the same.
    m_timer->Taskbar.ProgressVisible = state != Progress::Hidden;
    m_timer->Taskbar.ProgressPercent = position;
    // Goes up on each call, even when the values stay the same, so it counts updates and not
    // differences.
    ++m_timer->Taskbar.Changes;
  }
}

void ZendrikRuntime::SetOverlayIcon(int index) {
  if (m_timer) {
    m_timer->Taskbar.setPostProcessingOverlay(index);
    ++m_timer->Taskbar.Changes;
  }
}

void ZendrikRuntime::SetTaskbarProgressPosition(int percent) {
  if (m_timer) {
    // Leaves ProgressVisible alone: a percentage set while the bar is hidden is kept but does not
    // bring the bar up.
    m_timer->Taskbar.ProgressPercent = percent;
    ++m_timer->Taskbar.Changes;
  }
}

void ZendrikRuntime::AddDownloadHistoryRecord(const QString &name) {
  if (m_stats) {
    // Passes no report key and does not wait for the write, unlike the report record below, which
    // must be on disk before it returns.
    m_stats->AddDownloadHistoryRecord(name);
  }
}

void ZendrikRuntime::AddReportHistoryRecord(const QString &name, const QString &reportKey) {
  if (m_stats) {
    // The report is settled after this returns: the row must be in the file
    // by then, or a kill in between loses it. Once per collection.
    m_stats->AddDownloadHistoryRecord(name, reportKey);
    m_stats->waitForWrites();
  }
}
