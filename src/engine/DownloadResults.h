#pragma once

#include "engine/CollectionReports.h"
#include "engine/DownloadResultServices.h"
#include "engine/IncompleteFile.h"
#include "engine/decode/TDecoderJob.h"
#include "engine/nntp/DownloadQueues.h"
#include "engine/nntp/ServerGroups.h"
#include "foundation/Clock.h"
#include "foundation/DownloadResultSettings.h"
#include "foundation/JobQueue.h"
#include "foundation/TPar2Job.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

class QueueModel;
class QueueTreeNode;
class TAssemblyFollows;

// Applies what the download workers and the decoder report to the queue:
// updatefinishlist drains FinishList (part states, retries, byte counters,
// quota, the hand-over of settled files to the decoder, the newsgroup list),
// DecodeProgress and FileDecoded are the decoder's callbacks. Main thread only.
// Settled files go to the decoder as jobs of DecoderJobs.
class DownloadResults {
public:
  DownloadResults(QueueModel &queue, JobQueue<TDecoderJob> &DecoderJobs, DownloadQueues &queues);

  void setServices(DownloadResultServices *services) { m_services = services; }
  // The post-processing thread's jobs, for decoded files; without them no
  // file goes to post-processing.
  void setPar2Jobs(JobQueue<TPar2Job> *jobs) { m_par2Jobs = jobs; }
  // Where the settings read here come from, each time they are needed (the
  // defaults without a source).
  void setSettingsSource(std::function<TDownloadResultSettings()> source) {
    m_settings = std::move(source);
  }
  // With the article cache on, up to Limit files at a time are assembled
  // while they download (their decoder jobs queued at their first part).
  void setAssemblyFollows(TAssemblyFollows *follows, int limit) {
    m_follows = follows;
    m_followLimit = limit;
  }
  // The wall clock of the retry waits; the system clock unless set.
  void setClock(const Clock &clock) { m_clock = &clock; }
  // The server groups that have workers now (the connection control's). A
  // segment that failed on one group waits for the others; without a source,
  // or when every group has failed it, it is given up.
  void setActiveServerGroups(std::function<ServerGroupSet()> groups) {
    m_activeGroups = std::move(groups);
  }
  // The wait before a segment whose transfer failed is tried again, doubled
  // for each further failure and never longer than RetryDelay (default 5 s).
  void setTransferRetryBackoff(int ms) { m_transferBackoffMs = ms; }

  // Consumes every result in FinishList.
  void updatefinishlist();
  void DecodeProgress(const QString &FileId, int Percent);
  // The queue's name of a file waiting for the decoder; empty when gone.
  QString QueueFileName(const QString &FileId) const;
  void FileDecoded(const QString &FileId, bool NoPostProcessing, const QString &DecodedPath,
                   const QByteArray &FileMD5, const QString &CRCHex);
  // The decoder could not assemble the file: it stays in the queue waiting
  // for the decoder (its parts kept), its row shows Error. WaitsForSpace: the
  // decoder holds it until there is room and tries again by itself.
  void DecodeFailed(const QString &FileId, const QString &Error, bool WaitsForSpace);
  // Tells the followed files' decoders whether their downloads go on (parts
  // being fetched, or due while the file and its collection are served).
  // After the results, and each second for the changes nothing reports (a
  // pause, a deletion).
  void RefreshFollows();
  // A followed file's decoder gave it up (TDecoderHost::FollowEnded): its
  // lost parts are fetched again; a file complete meanwhile is queued.
  void FollowEnded(const QString &FileId, const QList<int> &LostParts);
  // Queues a file whose assembly failed for the decoder again (the user's
  // Unpause); false when there is nothing to retry.
  bool RetryDecode(QueueTreeNode *file);

  // Quota count-down with a finished file's or a vanished file's bytes,
  // from the start value while the provider has not answered yet; shown and
  // warned about only once the provider's answer made the volume known.
  void CountDownQuota(qint64 bytes);
  // The remaining volume the provider answered: shown, and the low-volume
  // warning given or re-armed.
  void SetRemainingQuota(qint64 bytes);

  // The provider account's remaining volume and the low-volume warning. The
  // volume is unknown until the provider answers (without an account,
  // never); until then it counts down from StartQuotaBytes.
  static constexpr qint64 StartQuotaBytes = 100'000'000'000;
  bool QuotaKnown = false;
  qint64 QuotaRemaining = StartQuotaBytes;
  bool LowQuotaWarned = false;
  double LowQuotaWarnTime = 0;
  QString DeferredWarningText;
  QString BalloonFolder;
  QString NoPar2DialogText;
  bool NoPar2WasPaused = false;
  QString NoPar2DialogId; // the collection, by id: the question outlives its node
  bool GroupListLoaded = false;
  int FinishedCollectionsCount = 0;
  // This run's collections (by id) with files decoded without all their
  // parts; such a collection's end is "Download incomplete", never
  // "Download complete".
  QHash<QString, TIncompleteCollection> IncompleteCollections;

  // Where the reports still owed are kept (the data folder's misc folder);
  // read now, so that a report a crash, a kill or a full disk left owed is
  // given at the collection's end in this run.
  void loadReports(const QString &path) { m_reports.load(path); }
  // The post-processing's verdict on a set of the collection that lists
  // those files: the incomplete files a whole or repaired set covers are
  // incomplete no more; a set beyond repair makes the collection damaged.
  // Nothing is reported yet: the collection's post-processing may go on
  // (an extraction, another set).
  void CollectionJudged(const QString &collectionId, bool repaired, const QStringList &setFiles);
  // The collection's post-processing ended, Well when every set is whole and
  // extracted: its owed report is given now, once. "Download complete" only
  // when it ended well with no file still incomplete; the history row, with
  // the files still incomplete, in any case. A collection with files still
  // to come, or paused as a whole (a password asked for), waits.
  void CollectionEnded(const QString &collectionId, bool Well);

private:
  void showQuota();
  void applyDone(const TDownloadResult &r);
  void applyGiveBack(const TDownloadResult &r);
  void applyRetry(const TDownloadResult &r);
  void applyError(const TDownloadResult &r);
  // The part failed on the server group that fetched it, for the count-th
  // time: the next group tries it while there is one, otherwise it is given up.
  void failOnServerGroup(QueueTreeNode *file, int part, qint32 count);
  void giveUp(QueueTreeNode *file, int part, qint32 count);
  // Back to waiting, due again from retryTime on by the hand-out's rule.
  void waitForRetry(QueueTreeNode *file, int part, qint32 count, double retryTime);
  // A retry time that the hand-out's RetryDelay rule lets go after waitMs.
  double dueAfter(qint64 waitMs) const;
  void applyGetGroups(const TDownloadResult &r);
  // The file and part a result names, when that part is being fetched.
  QueueTreeNode *fetchingFile(const TDownloadResult &r, int *part) const;
  void settleFileState(QueueTreeNode *file);
  void dropRunning(QueueTreeNode *file);
  // Completion check, decoder hand-over and repaint after a part settled.
  void afterPartSettled(QueueTreeNode *file);
  void AddtoDecoderthread(QueueTreeNode *file);
  // Queues a job that follows the file's download, when the cache is on
  // and fewer than the limit are followed.
  void followDownload(QueueTreeNode *file);
  void updateXpat(QueueTreeNode *file, bool inQueue, bool downloaded, bool finished);
  void discardVanishedPart(const TDownloadResult &r);

  void announceFinished(QueueTreeNode &collection);
  // Collections with a PAR2 set whose report waits for their verdict.
  CollectionReports m_reports;
  QSet<QString> m_withPar2; // collections, by id, that had a PAR2 file decoded

  QueueModel &m_queue;
  JobQueue<TDecoderJob> &m_decoderJobs;
  DownloadQueues &m_queues;
  DownloadResultServices m_noServices;
  DownloadResultServices *m_services = &m_noServices;
  JobQueue<TPar2Job> *m_par2Jobs = nullptr;
  std::function<TDownloadResultSettings()> m_settings;
  const Clock *m_clock = &Clock::system();
  std::function<ServerGroupSet()> m_activeGroups;
  int m_transferBackoffMs = 5000;
  TAssemblyFollows *m_follows = nullptr;
  int m_followLimit = 0;
};
