#include "shell/ui/TabStripDrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>
#include <QTimer>

TabStripDrag::TabStripDrag(QTabBar *strip, Released released)
    : QObject(strip), m_strip(strip), m_released(std::move(released)) {
  strip->setMovable(false);
  strip->installEventFilter(this);
}

bool TabStripDrag::staysOnDragged(int current, int target, const QPoint &at) const {
  // Only a move after which the mouse is still over the dragged tab: a
  // narrow tab swapped with a wide one would otherwise swap back at once.
  const QRect dragged = m_strip->tabRect(current);
  const QRect over = m_strip->tabRect(target);
  return target > current ? at.x() >= over.right() - dragged.width()
                          : at.x() <= over.left() + dragged.width();
}

bool TabStripDrag::eventFilter(QObject *watched, QEvent *event) {
  if (watched != m_strip) {
    return false;
  }
  switch (event->type()) {
  case QEvent::MouseButtonPress: {
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() == Qt::LeftButton) {
      m_pressAt = mouse->position().toPoint();
      m_startIndex = m_strip->tabAt(m_pressAt);
      m_moved = false;
    }
    break;
  }
  case QEvent::MouseMove: {
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (m_startIndex < 0 || !(mouse->buttons() & Qt::LeftButton)) {
      break;
    }
    const QPoint at = mouse->position().toPoint();
    if (!m_moved && (at - m_pressAt).manhattanLength() < QApplication::startDragDistance()) {
      break;
    }
    m_moved = true;
    // Hidden tabs have no place on the strip, so the dragged tab passes
    // over them to the visible tab under the mouse.
    const int current = m_strip->currentIndex();
    const int target = m_strip->tabAt(at);
    if (current >= 0 && target >= 0 && target != current && m_strip->isTabVisible(current) &&
        staysOnDragged(current, target, at)) {
      m_strip->moveTab(current, target);
    }
    return true; // the strip itself does not move tabs
  }
  case QEvent::MouseButtonRelease: {
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() != Qt::LeftButton || m_startIndex < 0) {
      break;
    }
    const int from = m_startIndex;
    m_startIndex = -1;
    m_moved = false;
    if (!m_strip->rect().contains(mouse->position().toPoint()) && m_released) {
      const QPoint globalPos = mouse->globalPosition().toPoint();
      QPointer<QTabBar> strip(m_strip);
      QTimer::singleShot(0, this, [this, strip, from, globalPos] {
        if (strip && from < strip->count()) {
          m_released(from, globalPos);
        }
      });
    }
    break;
  }
  default:
    break;
  }
  return false;
}
