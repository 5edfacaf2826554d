/*
 * Runs a box's command on Enter and empties the box on a double click, through one event filter
 * that finds the command in the map filled by watch().
 */
#include "search/ui/SearchBoxKeys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

void SearchBoxKeys::watch(QLineEdit *box, std::function<void()> onEnter) {
  m_enter.insert(box, std::move(onEnter));
  box->installEventFilter(this);
}

bool SearchBoxKeys::eventFilter(QObject *watched, QEvent *event) {
  const auto it = m_enter.constFind(watched);
  if (it == m_enter.constEnd()) {
    return QObject::eventFilter(watched, event);
  }
  if (event->type() == QEvent::MouseButtonDblClick) {
    static_cast<QLineEdit *>(watched)->clear();
    return true;
  }
  if (event->type() == QEvent::KeyPress && *it) {
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Key_Return is the main key, Key_Enter the keypad's.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      (*it)();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
