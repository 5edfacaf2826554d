/*
 * Each change stores its target and restarts one shared single-shot timer; runNow stops that timer
 * and emits run for the stored target, which stays set afterwards.
 */
#include "newsgroups/FilterDebounce.h"

FilterDebounce::FilterDebounce(QObject *parent) : QObject(parent) {
  m_timer.setSingleShot(true);
  m_timer.setTimerType(Qt::PreciseTimer);
  m_timer.setInterval(500);
  connect(&m_timer, &QTimer::timeout, this, &FilterDebounce::runNow);
}

void FilterDebounce::changed(Target target) {
  m_pending = target;
  m_timer.start(); // restarts the count
}

void FilterDebounce::runNow() {
  m_timer.stop();
  const Target target = m_pending;
  if (target != Target::None) {
    emit run(target);
  }
}
