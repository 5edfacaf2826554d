/*
 * Holds jobs back until the watched widget's first paint, then runs them in order, one per timer
 * shot. The m_scheduled flag keeps at most one runNext() pending, whether the paint, add() or
 * runNext() asked for it.
 */
#include "shell/ui/FirstPaintJobs.h"


#include <QEvent>
#include <QTimer>
#include <QWidget>

FirstPaintJobs::FirstPaintJobs(QWidget *watched) : QObject(watched) {
  watched->installEventFilter(this);
}

void FirstPaintJobs::add(QObject *context, std::function<void()> job) {
  m_jobs.append({context, std::move(job)});
  if (m_painted && !m_scheduled) {
    m_scheduled = true;
    QTimer::singleShot(0, this, &FirstPaintJobs::runNext);
  }
}

bool FirstPaintJobs::eventFilter(QObject *watched, QEvent *event) {
  if (!m_painted && event->type() == QEvent::Paint) {
    m_painted = true;
    watched->removeEventFilter(this);
    if (!m_jobs.isEmpty()) {
      m_scheduled = true;
      // From the end of the paint, which is still under way; what came in
      // meanwhile (a click, a remote command) is answered first.
      QTimer::singleShot(0, this,
                         [this] { QTimer::singleShot(SettleMs, this, &FirstPaintJobs::runNext); });
    }
  }
  return QObject::eventFilter(watched, event);
}

void FirstPaintJobs::runNext() {
  m_scheduled = false;
  while (!m_jobs.isEmpty()) {
    const Job job = m_jobs.takeFirst();
    // A job with a null context is dropped and the next one tried in the same turn.
    if (!job.context) {
      continue;
    }
    // Scheduled before the job runs, so an add() from inside it sees the flag and starts no second
    // timer.
    if (!m_jobs.isEmpty()) {
      m_scheduled = true;
      QTimer::singleShot(0, this, &FirstPaintJobs::runNext);
    }
    job.run();
    return;
  }
}
