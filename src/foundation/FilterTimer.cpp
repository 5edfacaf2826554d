/*
 * Gathers a burst of changes into one filterDue signal, sent by a restarted single-shot timer or
 * by calling runNow directly.
 */
#include "foundation/FilterTimer.h"

FilterTimer::FilterTimer(QObject *parent) : QObject(parent) {
  m_timer.setObjectName(QStringLiteral("filtertimer"));
  m_timer.setSingleShot(true);
  m_timer.setInterval(500);
  m_timer.setTimerType(Qt::PreciseTimer);
  connect(&m_timer, &QTimer::timeout, this, &FilterTimer::runNow);
}

void FilterTimer::changed(Target target) {
  m_pending = target;
  m_timer.start(); // the 500 ms count starts again
}

void FilterTimer::runNow() {
  // A direct call thus cancels the run still waiting.
  m_timer.stop();
  if (m_pending != None) {
    emit filterDue(m_pending);
  }
}
