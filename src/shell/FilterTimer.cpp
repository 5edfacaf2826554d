/*
 * Puts off filtering until changes pause: each change overwrites the pending target and restarts a
 * single-shot timer, whose timeout emits that last target.
 */
#include "shell/FilterTimer.h"

FilterTimer::FilterTimer(QObject *parent) : QObject(parent) {
  m_timer.setObjectName(QStringLiteral("filtertimer"));
  m_timer.setSingleShot(true);
  m_timer.setInterval(500);
  m_timer.setTimerType(Qt::PreciseTimer);
  connect(&m_timer, &QTimer::timeout, this, [this] {
    m_timer.stop();
    emit filterDue(Target(m_pending));
  });
}

void FilterTimer::changed(Target target) {
  m_pending = target;
  m_timer.start(); // the 500 ms count starts again
}
