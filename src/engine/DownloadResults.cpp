#include "engine/DownloadResults.h"

#include "engine/decode/AssemblyFollows.h"
#include "engine/queue/LostCachedParts.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueServices.h"
#include "engine/queue/QueueTime.h"
#include "foundation/AllocatorTuning.h"
#include "foundation/DisplayFormats.h"
#include "foundation/FileProbes.h"
#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/TextFormat.h"
#include "foundation/TextUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 LowQuotaBytes = 10'000'000'000;
// Tries of a segment whose transfer failed beyond the first, at least.
constexpr qint32 MinTransferRetries = 2;
constexpr double LowQuotaRepeatMinutes = 1440;

// The post-processing job of a decoded file of the collection.
// postingFolder: the file's (TQueueNodeData::PostingFolder); a further
// posting's sets extract into their own folder too.
TPar2Job par2JobOf(const QueueTreeNode &coll, const QString &decodedPath, const QByteArray &md5,
                   const QString &crcHex, const QString &postingFolder = QString()) {
  TPar2Job job;
  job.FilePath = decodedPath;
  if (md5.size() == qsizetype(job.FileMD5.size())) {
    std::copy(md5.begin(), md5.end(), job.FileMD5.begin());
  }
  job.CollectionId = coll.Id;
  job.LastOfCollection = coll.Remaining == 0;
  job.Unpack = coll.Unpack ? TPar2Job::DoUnpack : TPar2Job::DoNotUnpack;
  job.CollectionName = coll.Name;
  job.Password = coll.Password;
  job.UnrarDir = InPostingFolder(coll.UnrarDir, postingFolder);
  job.DeleteArchives = coll.DeleteArchives <= 2 ? coll.DeleteArchives : 0;
  job.ExecuteCommand = coll.ExecuteCommand;
  job.NoPar2Index = !coll.HasSmallPar2;
  // The decoder's CRC text is its own: eight hex digits, or "0" when it
  // computed none.
  bool ok = false;
  const quint32 crc = crcHex.toUInt(&ok, 16);
  if (ok) {
    job.CRC32 = crc;
  }
  job.RefundEligible = coll.RefundEligible;
  job.ReceivedBytes = coll.ReceivedBytes;
  return job;
}

// A file of a set that checks the collection: a PAR2 file, or an SFV file
// (the post-processing loads it as a set). A decoded file by the end of its
// name, a queued one anywhere in it (the name its subject gave). A played
// collection's volumes go to the player, never to an SFV check, so its SFV
// file brings no verdict to wait for.
bool namesSetFile(const QueueTreeNode &coll, const QString &name, bool queued) {
  const auto has = [&](QLatin1StringView ending) {
    return queued ? name.contains(ending, Qt::CaseInsensitive)
                  : name.endsWith(ending, Qt::CaseInsensitive);
  };
  return has(QLatin1String(".par2")) || (!coll.NZBPlay && has(QLatin1String(".sfv")));
}

// The name a file that gave nothing to decode goes by: the quoted name of
// its subject, as posters write it, else the queue's display name.
QString announcedFileName(QueueTreeNode &file) {
  const qsizetype open = file.Name.indexOf(QLatin1Char('"'));
  const qsizetype close = open < 0 ? -1 : file.Name.indexOf(QLatin1Char('"'), open + 1);
  if (close > open + 1) {
    return file.Name.mid(open + 1, close - open - 1);
  }
  return QueueModel::DisplayFileName(&file);
}

// Size / Remaining x 100 to the nearest integer, halves to even.
qint32 percentOf(qint64 size, qint64 remaining) {
  if (remaining <= 0) {
    return 0;
  }
  return qint32(std::nearbyint(double(size) / double(remaining) * 100.0));
}

} // namespace

DownloadResults::DownloadResults(QueueModel &queue, JobQueue<TDecoderJob> &DecoderJobs,
                                 DownloadQueues &queues)
    : m_queue(queue), m_decoderJobs(DecoderJobs), m_queues(queues),
      m_settings([] { return TDownloadResultSettings{}; }) {}

void DownloadResults::updatefinishlist() {
  for (;;) {
    std::optional<TDownloadResult> result = m_queues.FinishList.takeFirst();
    if (!result) {
      RefreshFollows();
      return;
    }
    switch (result->Status) {
    case TResultStatus::Done:
      applyDone(*result);
      break;
    case TResultStatus::Retry:
      applyRetry(*result);
      break;
    case TResultStatus::GiveBack:
      applyGiveBack(*result);
      break;
    case TResultStatus::Error:
      applyError(*result);
      break;
    case TResultStatus::GetGroups:
      applyGetGroups(*result);
      break;
    }
  }
}

QueueTreeNode *DownloadResults::fetchingFile(const TDownloadResult &r, int *part) const {
  QueueTreeNode *file = m_queue.FindFileById(r.FileId);
  if (!file) {
    return nullptr;
  }
  // A result for a part that is not being fetched (a repeated or stale
  // result) would count its bytes and running parts twice.
  const int n = r.PartNumber;
  if (n < 1 || n > file->PartCount() || file->PartStates[n - 1] != PartFetching) {
    *part = -1;
    return file;
  }
  *part = n - 1;
  return file;
}

void DownloadResults::settleFileState(QueueTreeNode *file) {
  if (file->RunningParts == 0 && file->State == FileRunning) {
    m_queue.SetFileState(file, file->RetryParts != 0 ? FileRetryWait : FileQueued);
  }
}

void DownloadResults::dropRunning(QueueTreeNode *file) {
  file->RunningParts = qMax(0, file->RunningParts - 1);
  if (QueueTreeNode *coll = file->parent()) {
    coll->RunningParts = qMax(0, coll->RunningParts - 1);
  }
}

void DownloadResults::updateXpat(QueueTreeNode *file, bool inQueue, bool downloaded,
                                 bool finished) {
  if (file->XPATNode && m_queue.services()) {
    m_queue.services()->UpdateXPATNodeStatus(file, file->XPATNode, inQueue, downloaded, finished);
  }
}

void DownloadResults::applyDone(const TDownloadResult &r) {
  int part = -1;
  QueueTreeNode *file = fetchingFile(r, &part);
  if (!file) {
    discardVanishedPart(r);
    return;
  }
  if (part < 0) {
    return;
  }
  QueueTreeNode *coll = file->parent();
  if (file->HeadOnly) {
    dropRunning(file);
    updateXpat(file, true, false, true);
    m_services->ShowHeaderText(file->Name, r.TempDirOrText);
    m_queue.DeleteFileById(file->Id);
    m_queue.NodeChanged(coll);
    m_services->Updatequeuesizepanel();
    return;
  }
  dropRunning(file);
  settleFileState(file);
  coll->Dirty = true;
  coll->ReceivedBytes += r.Bytes;
  file->ReceivedBytes += r.Bytes;
  const qint64 partSize = qMax<qint64>(0, file->PartSizes[part]);
  m_queue.SetPartState(file, part, PartDone);
  file->Size += partSize;
  file->Percent = percentOf(file->Size, file->Remaining);
  if (file->State != FilePaused && coll->State != CollectionPaused) {
    m_queue.QueueRemainingBytes -= partSize;
  }
  followDownload(file);
  afterPartSettled(file);
}

void DownloadResults::afterPartSettled(QueueTreeNode *file) {
  QueueTreeNode *coll = file->parent();
  // Given-up parts do not hold the file back.
  if (file->waitingParts() == 0 && file->RunningParts == 0 && !file->DecodePending) {
    CountDownQuota(file->ReceivedBytes);
    // A followed file is finished by the decoder that has it.
    if (!m_follows || !m_follows->seal(file->Id)) {
      AddtoDecoderthread(file);
    }
    m_queue.DecodeIndex.Add(file->Id, file);
    file->Percent = -1;
    file->DecodePending = true;
    updateXpat(file, true, false, true);
  } else {
    updateXpat(file, true, false, false);
  }
  m_queue.NodeChanged(file);
  m_queue.NodeChanged(coll);
  m_services->Updatequeuesizepanel();
}

void DownloadResults::AddtoDecoderthread(QueueTreeNode *file) {
  // A file loaded waiting for the decoder has not been given its temporary
  // folder by the hand-out: its parts lie in the settings' one.
  const QString tempDir = file->TempDir.isEmpty() ? m_settings().TempDir : file->TempDir;
  m_decoderJobs.push({tempDir + QLatin1Char('/') + file->Id,
                      InPostingFolder(file->parent()->DownloadDir, file->PostingFolder),
                      int(file->MessageIds.size()), file->Name, file->Id});
  m_services->ResumeDecoder();
}

void DownloadResults::followDownload(QueueTreeNode *file) {
  if (!m_follows || m_followLimit <= 0 || file->HeadOnly || file->DecodePending ||
      file->State == FilePaused || file->parent()->State == CollectionPaused ||
      (file->waitingParts() == 0 && file->RunningParts == 0) ||
      m_follows->count() >= m_followLimit || m_settings().ArticleCacheSize <= 0 ||
      !m_follows->start(file->Id)) {
    return;
  }
  qint64 segmentBytes = 0;
  for (const qint64 size : std::as_const(file->PartSizes)) {
    segmentBytes = qMax(segmentBytes, size);
  }
  const QString tempDir = file->TempDir.isEmpty() ? m_settings().TempDir : file->TempDir;
  TDecoderJob job{tempDir + QLatin1Char('/') + file->Id,
                  InPostingFolder(file->parent()->DownloadDir, file->PostingFolder),
                  int(file->MessageIds.size()), file->Name, file->Id};
  job.Follows = true;
  job.SegmentBytes = segmentBytes;
  m_decoderJobs.push(std::move(job));
  m_services->ResumeDecoder();
}

void DownloadResults::RefreshFollows() {
  if (!m_follows) {
    return;
  }
  for (const QString &id : m_follows->followed()) {
    const QueueTreeNode *file = m_queue.FindFileById(id);
    m_follows->setActive(id, file && file->parent() &&
                                 (file->DecodePending || file->RunningParts > 0 ||
                                  (m_queue.IsServed(file) && file->waitingParts() > 0)));
  }
}

void DownloadResults::FollowEnded(const QString &FileId, const QList<int> &LostParts) {
  QList<TLostPart> lost;
  for (const int part : LostParts) {
    lost.append({FileId, part});
  }
  RequeueLostParts(m_queue, lost);
  const bool sealed = m_follows && m_follows->end(FileId);
  QueueTreeNode *file = m_queue.FindFileById(FileId);
  if (sealed && file && file->DecodePending) {
    AddtoDecoderthread(file);
  }
  if (file) {
    m_queue.NodeChanged(file);
  }
  if (!lost.isEmpty()) {
    m_services->Updatequeuesizepanel();
  }
}

void DownloadResults::discardVanishedPart(const TDownloadResult &r) {
  if (QueueTreeNode *coll = m_queue.FindCollectionById(r.CollectionId)) {
    coll->ReceivedBytes += r.Bytes;
    coll->Dirty = true;
    m_queue.NodeChanged(coll);
    CountDownQuota(r.Bytes);
  }
  // The names come from a worker's copy of the task; only a well-formed id
  // and part number may name a path to delete.
  if (r.TempDirOrText.isEmpty() || !QueueModel::IsValidNodeId(r.FileId) || r.PartNumber < 1) {
    return;
  }
  const QString folder = r.TempDirOrText + QLatin1Char('/') + r.FileId;
  QFile::remove(folder + QStringLiteral("/part.") + QString::number(r.PartNumber));
  QDir().rmdir(folder);
}

void DownloadResults::applyGiveBack(const TDownloadResult &r) {
  int part = -1;
  QueueTreeNode *file = fetchingFile(r, &part);
  if (!file || part < 0) {
    return;
  }
  QueueTreeNode *coll = file->parent();
  coll->Dirty = true;
  coll->ReceivedBytes += r.Bytes;
  dropRunning(file);
  settleFileState(file);
  m_queue.SetPartState(file, part, PartWaiting);
  updateXpat(file, true, false, false);
  m_queue.NodeChanged(file);
  m_queue.NodeChanged(coll);
}

void DownloadResults::applyRetry(const TDownloadResult &r) {
  int part = -1;
  QueueTreeNode *file = fetchingFile(r, &part);
  if (!file || part < 0) {
    return;
  }
  file->parent()->ReceivedBytes += r.Bytes;
  // A failed transfer counts like a refusal; since a single broken
  // connection says little about the article, it is tried a few times even
  // when RetryCount would give it up at once.
  const qint32 count = file->RetryCounts[part] + 1;
  if (count > qMax(m_settings().RetryCount, MinTransferRetries)) {
    failOnServerGroup(file, part, count);
    return;
  }
  const qint64 wait = qint64(m_transferBackoffMs) << qMin(count - 1, 20);
  waitForRetry(file, part, count, dueAfter(wait));
}

void DownloadResults::applyError(const TDownloadResult &r) {
  int part = -1;
  QueueTreeNode *file = fetchingFile(r, &part);
  if (!file || part < 0) {
    return;
  }
  const qint32 count = file->RetryCounts[part] + 1;
  if (count > m_settings().RetryCount) {
    failOnServerGroup(file, part, count);
    return;
  }
  waitForRetry(file, part, count, NowAsTDateTime(*m_clock));
}

void DownloadResults::failOnServerGroup(QueueTreeNode *file, int part, qint32 count) {
  const int group = m_queue.FetchingGroup(file, part);
  const ServerGroupSet failed = m_queue.FailedGroups(file, part) | ServerGroupBit(group);
  const ServerGroupSet active = m_activeGroups ? m_activeGroups() : 0;
  const QString which = QStringLiteral("Part ") + QString::number(part + 1) + QLatin1Char('/') +
                        QString::number(file->PartCount()) + QLatin1Char(' ') + file->Name;
  if (group >= 0 && (active & ~failed) != 0) {
    m_queue.SetFailedGroups(file, part, failed);
    transmitmsg(
        true,
        which +
            QStringLiteral(" failed on server group %1; the other groups try it").arg(group + 1),
        1);
    // The count starts again on the next group, which may have it at once.
    waitForRetry(file, part, 0, dueAfter(0));
    return;
  }
  transmitmsg(true, which + QStringLiteral(" given up"), 1);
  giveUp(file, part, count);
}

void DownloadResults::giveUp(QueueTreeNode *file, int part, qint32 count) {
  QueueTreeNode *coll = file->parent();
  m_queue.SetPartRetry(file, part, count, file->RetryTimes[part]);
  file->Incomplete = true;
  coll->Dirty = true;
  dropRunning(file);
  --file->RetryParts;
  settleFileState(file);
  const qint64 partSize = qMax<qint64>(0, file->PartSizes[part]);
  file->Remaining -= partSize;
  file->SizeText = FormatByteSize(0, 0, file->Remaining);
  if (file->State != FilePaused) {
    coll->Remaining -= partSize;
    coll->SizeText = FormatByteSize(0, 0, coll->Remaining);
    if (coll->State != CollectionPaused) {
      m_queue.QueueRemainingBytes -= partSize;
    }
  }
  file->Percent = percentOf(file->Size, file->Remaining);
  --file->AvailableParts;
  file->PartsText = QString::number(file->AvailableParts) + QLatin1Char('/') +
                    QString::number(file->MessageIds.size());
  m_queue.SetPartState(file, part, PartGivenUp);
  afterPartSettled(file);
}

void DownloadResults::waitForRetry(QueueTreeNode *file, int part, qint32 count, double retryTime) {
  QueueTreeNode *coll = file->parent();
  m_queue.SetPartRetry(file, part, count, retryTime);
  coll->Dirty = true;
  dropRunning(file);
  ++file->RetryParts;
  settleFileState(file);
  m_queue.SetPartState(file, part, PartWaiting);
  updateXpat(file, true, false, false);
  m_queue.NodeChanged(file);
  m_queue.NodeChanged(coll);
}

double DownloadResults::dueAfter(qint64 waitMs) const {
  // The hand-out lets a part go once more than RetryDelay minutes have passed
  // since its retry time, so a time set back by RetryDelay less the wait
  // makes it due after the wait (and never later than RetryDelay).
  const double delayMs = qMax(0, m_settings().RetryDelay) * 60'000.0;
  // One millisecond more, as the rule wants the time strictly passed.
  const double setBack = delayMs - double(qMin<qint64>(waitMs, qint64(delayMs))) + 1.0;
  return NowAsTDateTime(*m_clock) - setBack / 86'400'000.0;
}

void DownloadResults::applyGetGroups(const TDownloadResult &r) {
  if (!r.TempDirOrText.isEmpty()) {
    m_services->GroupListRefused(r.TempDirOrText);
    return;
  }
  QList<TGroupListEntry> groups;
  int processed = 0;
  int total = 0;
  int halfRead = 0; // kept with their names only
  m_queues.GroupListLines.withLock([&](std::deque<QString> &lines) {
    total = int(lines.size());
    groups.reserve(total);
    for (const QString &line : lines) {
      TGroupListEntry entry;
      const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
      entry.Name = words.value(0);
      bool okHigh = false;
      bool okLow = false;
      const qint64 high = words.value(1).toLongLong(&okHigh);
      const qint64 low = words.value(2).toLongLong(&okLow);
      ++processed;
      if (entry.Name.isEmpty()) {
        continue; // an empty line names no group
      }
      // A line whose numbers do not read keeps its name; one without the
      // posting flag is a group that takes no posts.
      if (okHigh && okLow) {
        // Both ends count: a group of one article has the same last and first.
        entry.ArticleCount = high < low ? 0 : high - low + 1;
        entry.Posting = words.value(3).startsWith(QLatin1Char('y'));
      } else {
        ++halfRead;
      }
      groups.append(entry);
    }
    lines.clear();
  });
  if (halfRead > 0) {
    transmitmsg(false,
                QStringLiteral("The group list held %1 lines whose numbers do not read; their "
                               "groups are kept without an article count")
                    .arg(halfRead),
                1);
  }
  GroupListLoaded = true;
  m_services->GroupListReady(groups, processed, total);
}

void DownloadResults::CountDownQuota(qint64 bytes) {
  QuotaRemaining -= bytes;
  if (QuotaKnown) {
    showQuota();
  }
}

void DownloadResults::SetRemainingQuota(qint64 bytes) {
  QuotaKnown = true;
  QuotaRemaining = bytes;
  showQuota();
}

void DownloadResults::showQuota() {
  m_services->ShowQuotaText(FormatText(LangText(LangConst::hov_download_quota),
                                       {QLocale().toString(double(QuotaRemaining) / 1e9, 'f', 3)}));
  if (QuotaRemaining >= LowQuotaBytes) {
    LowQuotaWarned = false;
    return;
  }
  const double now = NowAsTDateTime(*m_clock);
  const double minutes = std::floor((now - LowQuotaWarnTime) * 1440.0 + 1e-9);
  if (LowQuotaWarned && minutes <= LowQuotaRepeatMinutes) {
    return;
  }
  LowQuotaWarned = true;
  LowQuotaWarnTime = now;
  DeferredWarningText = LangText(LangConst::hov_low_quota);
  m_services->StartDeferredWarning();
}

void DownloadResults::DecodeProgress(const QString &FileId, int Percent) {
  QueueTreeNode *file = m_queue.DecodeIndex.Find(FileId);
  if (!file) {
    return;
  }
  file->Percent = Percent;
  updateXpat(file, true, false, true);
  m_queue.NodeChanged(file);
}

QString DownloadResults::QueueFileName(const QString &FileId) const {
  QueueTreeNode *file = m_queue.DecodeIndex.Find(FileId);
  return file ? QueueModel::DisplayFileName(file) : QString();
}

void DownloadResults::DecodeFailed(const QString &FileId, const QString &Error,
                                   bool WaitsForSpace) {
  QueueTreeNode *file = m_queue.DecodeIndex.Find(FileId);
  if (!file || !file->DecodePending) {
    return;
  }
  file->DecodeError = Error.isEmpty() ? QStringLiteral("?") : Error;
  file->DecodeWaitsForSpace = WaitsForSpace;
  file->Percent = -1;
  m_queue.NodeChanged(file);
}

bool DownloadResults::RetryDecode(QueueTreeNode *file) {
  if (!file || !file->DecodePending || file->DecodeError.isEmpty() || file->DecodeWaitsForSpace ||
      !file->parent()) {
    return false;
  }
  file->DecodeError.clear();
  AddtoDecoderthread(file);
  m_queue.NodeChanged(file);
  return true;
}

namespace {

// "file (n of m parts missing), ..."
QString filesText(const QList<TIncompleteFile> &files) {
  QStringList texts;
  for (const TIncompleteFile &f : files) {
    texts << f.text();
  }
  return texts.join(QStringLiteral(", "));
}

// "name", or "name - incomplete: file (n of m parts missing), ...", kept in
// English: the statistics window shows it in the loaded language.
QString historyRowOf(const TIncompleteCollection &collection) {
  return collection.Files.isEmpty()
             ? collection.Name
             : IncompleteHistoryEntry(collection.Name, filesText(collection.Files));
}

} // namespace

void DownloadResults::announceFinished(QueueTreeNode &collection) {
  if (m_settings().TrayBalloon) {
    BalloonFolder = collection.DownloadDir;
  }
  m_services->AnnounceFinishedCollection(&collection);
}

void DownloadResults::CollectionJudged(const QString &collectionId, bool repaired,
                                       const QStringList &setFiles) {
  const TOwedReport *owed = m_reports.find(collectionId);
  if (!owed) {
    return;
  }
  TOwedReport report = *owed;
  if (repaired) {
    report.Files.removeIf(
        [&](const TIncompleteFile &f) { return setFiles.contains(f.Name, Qt::CaseInsensitive); });
  } else {
    report.Damaged = true;
  }
  m_reports.owe(collectionId, report);
}

void DownloadResults::CollectionEnded(const QString &collectionId, bool Well) {
  const TOwedReport *owed = m_reports.find(collectionId);
  if (!owed) {
    return;
  }
  if (const QueueTreeNode *collection = m_queue.FindCollectionById(collectionId)) {
    if (collection->State == CollectionPaused && !owed->Damaged) {
      return; // its verdict waits for the user (a password)
    }
    for (int f = 0; f < collection->childCount(); ++f) {
      if (collection->child(f)->State != FilePaused) {
        return; // files still to come
      }
    }
  }
  // The row and the line first, the settlement last: the row is in the
  // history file (once for the report's key) and the line in the log file
  // before the report is owed no more, so a stop at any moment gives the
  // report again rather than never, and the row given again is not added.
  const TOwedReport report = *owed;
  if (m_settings().DownloadHistory) {
    m_services->AddReportHistoryRecord(historyRowOf({report.Name, report.Files}), report.Key);
  }
  if (Well && !report.Damaged && report.Files.isEmpty()) {
    // The collection as it was when its download ended: it may have left
    // the queue since.
    QueueTreeNode finished;
    finished.Id = collectionId;
    finished.Name = report.Name;
    finished.DownloadDir = report.DownloadDir;
    announceFinished(finished);
  }
  m_reports.settle(collectionId);
}

void DownloadResults::FileDecoded(const QString &FileId, bool NoPostProcessing,
                                  const QString &DecodedPath, const QByteArray &FileMD5,
                                  const QString &CRCHex) {
  if (m_follows) {
    m_follows->end(FileId);
  }
  QueueTreeNode *file = m_queue.DecodeIndex.Find(FileId);
  if (!file || !file->DecodePending || !file->parent()) {
    return;
  }
  QueueTreeNode *coll = file->parent();
  coll->Dirty = true;
  const TDownloadResultSettings settings = m_settings();
  if (settings.DownloadHistoryDays > 0) {
    m_queue.HistoryIndex.Add(file->ItemKey, NowAsTDateTime(*m_clock));
  }
  m_queue.QueueIndex.Remove(file->ItemKey, file);
  const TQueuelist::TQueueNode *others = m_queue.QueueIndex.Find(file->ItemKey);
  if (others && !others->Nodes.isEmpty()) {
    updateXpat(others->Nodes.first(), true, true, false);
  } else {
    updateXpat(file, false, true, false);
  }
  // A PAR2 file that lacks parts only gives fewer blocks: what counts is
  // whether its set's files are whole.
  const int missingParts = int(file->PartStates.count(PartGivenUp));
  const QString decodedName =
      DecodedPath.isEmpty() ? announcedFileName(*file) : QFileInfo(DecodedPath).fileName();
  if (missingParts > 0 && !decodedName.endsWith(QLatin1String(".par2"), Qt::CaseInsensitive)) {
    TIncompleteCollection &incomplete = IncompleteCollections[coll->Id];
    incomplete.Name = coll->Name;
    incomplete.Files.append({decodedName, missingParts, file->PartCount()});
  }
  coll->Remaining -= file->Remaining;
  coll->SizeText = FormatByteSize(0, 0, coll->Remaining);
  coll->Percent =
      coll->Size == 0
          ? 0
          : qint32(std::nearbyint((1.0 - double(coll->Remaining) / double(coll->Size)) * 100));
  m_queue.DecodeIndex.Remove(FileId);

  // A PAR2 or SFV file among the collection's decoded or queued files: its
  // set may still repair what the collection lacks, or find it damaged.
  if (namesSetFile(*coll, decodedName, false)) {
    m_withPar2.insert(coll->Id);
  }
  bool hasPar2 = m_withPar2.contains(coll->Id);
  for (int i = 0; !hasPar2 && i < coll->childCount(); ++i) {
    hasPar2 = namesSetFile(*coll, coll->child(i)->Name, true);
  }
  if (file->OpenAfterDecode) {
    m_services->OpenDecodedFile(DecodedPath);
  } else {
    if (coll->Percent == 100 && coll->Remaining == 0) {
      // Complete only when each file is whole; otherwise the history says
      // which files lack parts.
      const auto incomplete = IncompleteCollections.constFind(coll->Id);
      const TIncompleteCollection row = incomplete == IncompleteCollections.cend()
                                            ? TIncompleteCollection{coll->Name, {}}
                                            : TIncompleteCollection{coll->Name, incomplete->Files};
      // A collection with a PAR2 set is complete only once the set said so:
      // a body without a checksum of its own (not yEnc) may still be damaged.
      // Whatever the last file was, also a text without any encoding.
      const bool awaitsSet = hasPar2 && settings.PAR2checking;
      if (row.Files.isEmpty() && !awaitsSet) {
        announceFinished(*coll);
      } else if (!row.Files.isEmpty()) {
        transmitmsg(
            false,
            QStringLiteral("Download incomplete: %1: %2").arg(coll->Name, filesText(row.Files)), 2);
      }
      if (!coll->CompletionRecorded) {
        // A PAR2 set may still repair what the collection lacks, and its
        // archives are still to extract: the report comes at the end of the
        // post-processing, owed until then (recorded before the queue can
        // be saved with the collection's completion).
        if (awaitsSet) {
          m_reports.owe(coll->Id, {coll->Name, coll->DownloadDir, row.Files, false});
        } else if (settings.DownloadHistory) {
          m_services->AddDownloadHistoryRecord(historyRowOf(row));
        }
        ++FinishedCollectionsCount;
        coll->CompletionRecorded = true;
      }
    }
    if (coll->NZBPlay && !DecodedPath.isEmpty() && IsRarFile(DecodedPath)) {
      const bool first = !coll->PlayStarted;
      coll->PlayStarted = true;
      m_services->PlayArchive(coll, DecodedPath, first);
    } else if (settings.PAR2checking && !NoPostProcessing && m_par2Jobs) {
      m_par2Jobs->push(par2JobOf(*coll, DecodedPath, FileMD5, CRCHex, file->PostingFolder));
    } else if (settings.PAR2checking && coll->Remaining == 0 && m_par2Jobs) {
      // The collection's last file is no file for the post-processing (a
      // text without encoding): its end still is, without the file.
      m_par2Jobs->push(par2JobOf(*coll, QString(), {}, QString()));
    }
  }

  const QString lowerName = file->Name.toLower();
  if (DecodedPath.isEmpty() && lowerName.contains(QStringLiteral(".par2")) &&
      !lowerName.contains(QStringLiteral(".vol"))) {
    coll->RefundEligible = false;
    coll->Dirty = true;
    NoPar2DialogText = ImportWarningText(TImportWarning::NoPar2, ShortenLongWords(coll->Name));
    NoPar2WasPaused = coll->State == CollectionPaused;
    m_queue.PauseResumeCollection(coll, false, true);
    m_services->Updatequeuesizepanel();
    NoPar2DialogId = coll->Id;
    m_services->StartNoPar2Dialog();
  }

  m_queue.RemoveNode(file);
  if (coll->childCount() > 0) {
    m_queue.UpdateCollectionSummary(coll);
    m_queue.NodeChanged(coll);
  } else {
    if (coll->NZBPlay) {
      m_queue.NZBPlayActive = false;
    }
    m_withPar2.remove(coll->Id);
    m_queue.RemoveNode(coll);
    // The collection's records, its part lists and the buffers of its last
    // articles were freed on several threads; their room goes back rather
    // than staying resident in the arenas.
    releaseFreedMemory();
  }
}
