/*
 * Turns a search request into a job for the download workers and keeps the running state in two
 * button flags it shares with the hand-out: a search counts as running while SearchEnabled is
 * false. A new search is refused in that state, and abort() sets the flags back after it has told
 * the workers to stop and dropped the waiting work.
 */
#include "newsgroups/XpatSearch.h"

#include "engine/nntp/ConnectionControl.h"
#include "engine/nntp/DownloadQueues.h"
#include "engine/queue/TaskHandout.h"
#include "newsgroups/XpatPattern.h"

#include <deque>

XpatSearch::XpatSearch(DownloadQueues &queues, XpatSearchButtons &buttons,
                       ConnectionControl *connections)
    : m_queues(queues), m_buttons(buttons), m_connections(connections) {}

bool XpatSearch::search(const Request &r) {
  if (r.Group.isEmpty() || r.Text.isEmpty() || running()) {
    return false;
  }
  const QString pattern = BuildXpatPattern(r.Text, r.Wildmat, r.CaseSensitive);
  if (pattern.isEmpty()) {
    return false;
  }
  m_buttons.XPATSearchDone = false;
  m_buttons.SearchEnabled = false;
  m_buttons.AbortEnabled = true;
  // Trims the field and empties a plain zero: " 0 " becomes "", " 500 " becomes "500".
  const auto unlessZero = [](const QString &s) {
    return s.trimmed() == QLatin1String("0") ? QString() : s.trimmed();
  };
  m_queues.SpecialJobs.push({taskkind::Xpat, r.Group, pattern,
                             r.ByPoster ? QStringLiteral("from") : QStringLiteral("subject"),
                             unlessZero(r.LastCount), unlessZero(r.FromArticle)});
  return true;
}

void XpatSearch::abort() {
  if (m_connections) {
    m_connections->AbortXPATThreads();
  }
  m_queues.SpecialJobs.withLock([](std::deque<TSpecialJob> &jobs) {
    for (auto it = jobs.begin(); it != jobs.end(); ++it) {
      if (it->Kind == taskkind::Xpat) {
        // Erasing from a deque invalidates its iterators, so the loop must end here.
        jobs.erase(it);
        return;
      }
    }
  });
  m_queues.XoverJobs.clear();
  m_buttons.SearchEnabled = true;
  m_buttons.AbortEnabled = false;
}

void XpatSearch::fetchGroups() {
  m_queues.SpecialJobs.push(TSpecialJob::getGroups());
}

bool XpatSearch::running() const {
  return !m_buttons.SearchEnabled;
}

bool XpatSearch::abortEnabled() const {
  return m_buttons.AbortEnabled;
}
