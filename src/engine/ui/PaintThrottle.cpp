#include "engine/ui/PaintThrottle.h"

#include <QEvent>
#include <QWidget>

#include <utility>

PaintThrottle::PaintThrottle(QWidget *Watched, QWidget *Target, int IntervalMs,
                             std::function<bool()> MayHold)
    : QObject(Target), m_target(Target), m_mayHold(std::move(MayHold)) {
  m_hold.setSingleShot(true);
  m_hold.setInterval(0);
  connect(&m_hold, &QTimer::timeout, this, &PaintThrottle::hold);
  m_release.setSingleShot(true);
  m_release.setTimerType(Qt::PreciseTimer);
  m_release.setInterval(IntervalMs);
  connect(&m_release, &QTimer::timeout, this, &PaintThrottle::release);
  Watched->installEventFilter(this);
}

bool PaintThrottle::eventFilter(QObject *Object, QEvent *Event) {
  if (Event->type() == QEvent::Paint) {
    const bool soon =
        m_sinceLastPaint.isValid() && m_sinceLastPaint.elapsed() < m_release.interval();
    m_sinceLastPaint.start();
    if (soon && !m_held) {
      m_hold.start();
    }
  }
  return QObject::eventFilter(Object, Event);
}

void PaintThrottle::hold() {
  // Updates turned off by someone else stay theirs.
  if (m_held || !m_target->updatesEnabled() || (m_mayHold && !m_mayHold())) {
    return;
  }
  m_held = true;
  m_target->setUpdatesEnabled(false);
  m_release.start();
}

void PaintThrottle::release() {
  m_hold.stop();
  m_release.stop();
  if (!m_held) {
    return;
  }
  m_held = false;
  // The repaint this brings is the first of a new interval, so an idle
  // widget is not held (and repainted) again.
  m_sinceLastPaint.invalidate();
  // Turned on again, the widget repaints itself and its children whole.
  m_target->setUpdatesEnabled(true);
}
