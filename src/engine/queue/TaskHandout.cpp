#include "engine/queue/TaskHandout.h"

#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueServices.h"
#include "engine/queue/QueueTime.h"
#include "foundation/SharedState.h"

#include <deque>
#include <optional>

namespace {

const QString KindXpat = QStringLiteral("XPAT");
const QString KindGetGroups = QStringLiteral("GetGroups");
const QString KindXover = QStringLiteral("XOVER");
constexpr int MaxXoverRange = 100;

// An article number as the NNTP client holds it: a 32-bit signed decimal.
std::optional<qint64> articleNumber(const QString &text) {
  bool ok = false;
  const qint32 n = text.toInt(&ok);
  return ok ? std::optional<qint64>(n) : std::nullopt;
}

} // namespace

TaskHandout::TaskHandout(QueueModel &queue)
    : m_queue(queue), m_now(&NowAsTDateTime), m_matchTotal([] { return 0; }) {}

void TaskHandout::GTask(QStringList &TaskList, const SegmentAsker &asker) {
  TaskList.clear();
  if (takeXoverRange(TaskList)) {
    return;
  }
  if (XPATButtons.XPATSearchDone && XPATButtons.AbortEnabled) {
    // The search shows as finished only once its last range is out.
    XPATButtons.AbortEnabled = false;
    XPATButtons.SearchEnabled = true;
  }
  if (takeSpecialJob(TaskList)) {
    return;
  }
  takeSegment(TaskList, asker);
}

bool TaskHandout::takeXoverRange(QStringList &TaskList) {
  return XoverJobs.withLock([&](std::deque<QString> &jobs) {
    // A job whose number does not read is dropped rather than blocking the
    // matches behind it.
    while (jobs.size() >= size_t(XoverJobSize) && !articleNumber(jobs[1])) {
      jobs.erase(jobs.begin(), jobs.begin() + XoverJobSize);
    }
    if (jobs.size() < size_t(XoverJobSize)) {
      return false;
    }
    const qint64 first = *articleNumber(jobs[1]);
    qint64 last = first;
    size_t taken = 1;
    while (taken < size_t(MaxXoverRange) && jobs.size() >= (taken + 1) * XoverJobSize) {
      const auto next = articleNumber(jobs[taken * XoverJobSize + 1]);
      if (!next || *next != last + 1) {
        break;
      }
      last = *next;
      ++taken;
    }
    const QString range =
        taken == 1 ? jobs[1] : QString::number(first) + QLatin1Char('-') + QString::number(last);
    TaskList << KindXover << jobs[0] << range << jobs[2] << QString::number(m_matchTotal());
    jobs.erase(jobs.begin(), jobs.begin() + qsizetype(taken * XoverJobSize));
    return true;
  });
}

bool TaskHandout::takeSpecialJob(QStringList &TaskList) {
  return SpecialJobs.withLock([&](std::deque<QString> &jobs) {
    // The first job that may be given out now. An "XPAT" job while no search
    // runs (left over after an abort) stays in place without holding up the
    // queue or the jobs behind it; a job of an unknown kind is dropped.
    size_t at = 0;
    while (at + SpecialJobSize <= jobs.size()) {
      const QString &kind = jobs[at];
      if (kind == KindXpat && XPATButtons.SearchEnabled) {
        at += SpecialJobSize;
        continue;
      }
      const auto begin = jobs.begin() + qsizetype(at);
      if (kind != KindXpat && kind != KindGetGroups) {
        jobs.erase(begin, begin + SpecialJobSize);
        continue;
      }
      for (int i = 0; i < SpecialJobSize; ++i) {
        TaskList << jobs[at + size_t(i)];
      }
      jobs.erase(begin, begin + SpecialJobSize);
      return true;
    }
    return false;
  });
}

void TaskHandout::takeSegment(QStringList &TaskList, const SegmentAsker &asker) {
  const QueueSegment segment = m_queue.FindNextWaitingSegment(m_now(), m_retryDelayMinutes, asker);
  if (!segment) {
    CollectionInProgress.clear();
    return;
  }
  QueueTreeNode *file = segment.File;
  QueueTreeNode *coll = file->parent();
  m_queue.StartSegment(segment, m_tempDir, asker.Group);
  const int part = segment.Part;
  TaskList << (file->HeadOnly ? QStringLiteral("HEAD") : QStringLiteral("MSGID"))
           << QString::fromLatin1(file->MessageIds.value(part))
           << QString::number(file->PartSizes.value(part)) << file->Name
           << QString::number(part + 1) << QString::number(file->PartCount()) << coll->DownloadDir
           << file->Id << file->Groups << file->TempDir << coll->Id;
  CollectionInProgress = {coll->Name, coll->Size, coll->Remaining};
  if (file->XPATNode && m_queue.services()) {
    m_queue.services()->UpdateXPATNodeStatus(file, file->XPATNode, true, false, false);
  }
  m_queue.NodeChanged(file);
  m_queue.NodeChanged(coll);
}
