/*
 * Turns waiting work into one flat string list for a worker, trying article ranges, then special
 * jobs, then queue segments, and stopping at the first source that yields something. The first two
 * sources are lists changed under their own lock, and a job leaves its list in the same locked
 * step that writes the task. A segment is started in the queue model before its task is written.
 * The search button flags link the steps: they may change after the ranges run out, and they
 * decide which special jobs can go.
 */
#include "engine/queue/TaskHandout.h"

#include "engine/nntp/DownloadQueues.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueServices.h"
#include "engine/queue/QueueTime.h"

#include <deque>

namespace {

const QString KindXpat = QStringLiteral("XPAT");
const QString KindGetGroups = QStringLiteral("GetGroups");
const QString KindXover = QStringLiteral("XOVER");
constexpr int MaxXoverRange = 100;

} // namespace

TaskHandout::TaskHandout(QueueModel &queue, DownloadQueues &queues)
    : m_queue(queue), m_queues(queues) {}

void TaskHandout::GTask(QStringList &TaskList, const SegmentAsker &asker) {
  TaskList.clear();
  if (takeXoverRange(TaskList)) {
    return;
  }
  // AbortEnabled makes this run once per search, since XPATSearchDone is not reset here.
  if (XPATButtons.XPATSearchDone && XPATButtons.AbortEnabled) {
    // The search shows as finished only once its last range is out.
    XPATButtons.AbortEnabled = false;
    // Takes effect at once: the takeSpecialJob call below now passes over any "XPAT" job still
    // waiting.
    XPATButtons.SearchEnabled = true;
  }
  if (takeSpecialJob(TaskList)) {
    return;
  }
  takeSegment(TaskList, asker);
}

bool TaskHandout::takeXoverRange(QStringList &TaskList) {
  return m_queues.XoverJobs.withLock([&](std::deque<TXoverJob> &jobs) {
    if (jobs.empty()) {
      return false;
    }
    const TXoverJob &head = jobs.front();
    const qint64 first = head.ArticleNumber;
    qint64 last = first;
    size_t taken = 1;
    // Stops at the first gap: 10, 11, 12, 15 go out as "10-12" and leave 15, which the next call
    // sends as plain "15".
    while (taken < size_t(MaxXoverRange) && taken < jobs.size() &&
           jobs[taken].ArticleNumber == last + 1) {
      last = jobs[taken].ArticleNumber;
      ++taken;
    }
    const QString range = taken == 1
                              ? QString::number(first)
                              : QString::number(first) + QLatin1Char('-') + QString::number(last);
    TaskList << KindXover << head.Group << range << QString::number(head.MatchNumber)
             << QString::number(m_queues.XPATMatchTotal);
    // head refers to the front element, so the erase has to follow its last use.
    jobs.erase(jobs.begin(), jobs.begin() + qsizetype(taken));
    return true;
  });
}

bool TaskHandout::takeSpecialJob(QStringList &TaskList) {
  return m_queues.SpecialJobs.withLock([&](std::deque<TSpecialJob> &jobs) {
    // The first job that may be given out now. An "XPAT" job while no search
    // runs (left over after an abort) stays in place without holding up the
    // queue or the jobs behind it; a job of an unknown kind is dropped.
    size_t at = 0;
    // The position moves on only past a job that stays; after an erase the next job has slid into
    // the same place. With no search running, XPAT, unknown, GetGroups gives out GetGroups and
    // leaves XPAT alone in the list.
    while (at < jobs.size()) {
      const QString &kind = jobs[at].Kind;
      if (kind == KindXpat && XPATButtons.SearchEnabled) {
        ++at;
        continue;
      }
      const auto job = jobs.begin() + qsizetype(at);
      if (kind != KindXpat && kind != KindGetGroups) {
        jobs.erase(job);
        continue;
      }
      TaskList << job->toStrings();
      jobs.erase(job);
      return true;
    }
    return false;
  });
}

void TaskHandout::takeSegment(QStringList &TaskList, const SegmentAsker &asker) {
  const QueueSegment segment =
      m_queue.FindNextWaitingSegment(NowAsTDateTime(*m_clock), m_retryDelayMinutes, asker);
  if (!segment) {
    CollectionInProgress.clear();
    return;
  }
  QueueTreeNode *file = segment.File;
  QueueTreeNode *coll = file->parent();
  // Comes before the task is written, because it receives the temp folder for files without one
  // and the task carries file->TempDir.
  m_queue.StartSegment(segment, m_tempDir, asker.Group);
  const int part = segment.Part;
  // Part counts from 0 but goes out counted from 1: part 0 of 20 is sent as "1" and "20".
  TaskList << (file->HeadOnly ? QStringLiteral("HEAD") : QStringLiteral("MSGID"))
           << QString::fromLatin1(file->MessageIds.value(part))
           << QString::number(file->PartSizes.value(part)) << file->Name
           << QString::number(part + 1) << QString::number(file->PartCount())
           << InPostingFolder(coll->DownloadDir, file->PostingFolder) << file->Id << file->Groups
           << file->TempDir << coll->Id;
  // Copied values, not a pointer, so the status does not depend on the collection staying in the
  // queue.
  CollectionInProgress = {coll->Name, coll->Size, coll->Remaining};
  if (file->XPATNode && m_queue.services()) {
    m_queue.services()->UpdateXPATNodeStatus(file, file->XPATNode, true, false, false);
  }
  m_queue.NodeChanged(file);
  m_queue.NodeChanged(coll);
}
