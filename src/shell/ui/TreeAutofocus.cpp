/*
 * An event filter on the whole application watches the mouse enter and move, finds the list whose
 * viewport is under it and gives that list the focus. The filter is installed only while the
 * autofocus is on, and it lets every event through to its receiver.
 */
#include "shell/ui/TreeAutofocus.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>

TreeAutofocus::TreeAutofocus(QWidget *window) : QObject(window), m_window(window) {}

TreeAutofocus::~TreeAutofocus() {
  setEnabled(false);
}

void TreeAutofocus::setEnabled(bool on) {
  if (on == m_enabled) {
    return;
  }
  m_enabled = on;
  if (on) {
    qApp->installEventFilter(this);
  } else {
    qApp->removeEventFilter(this);
  }
}

QAbstractItemView *TreeAutofocus::listOf(QObject *viewport) const {
  auto *widget = qobject_cast<QWidget *>(viewport);
  auto *view = widget ? qobject_cast<QAbstractItemView *>(widget->parentWidget()) : nullptr;
  // Other children of a view, such as its header, fail the viewport test.
  if (view == nullptr || view->viewport() != widget || m_window == nullptr ||
      view->window()->windowType() == Qt::Popup) {
    return nullptr;
  }
  // Undocked tabs are windows of their own under the main window.
  for (QWidget *w = view; w != nullptr; w = w->parentWidget()) {
    if (w == m_window) {
      return view;
    }
  }
  return nullptr;
}

bool TreeAutofocus::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::Enter && type != QEvent::MouseMove) {
    return false;
  }
  if (QAbstractItemView *view = listOf(watched)) {
    if (type == QEvent::Enter) {
      // Without tracking, Qt reports moves only while a button is held.
      view->viewport()->setMouseTracking(true); // moves inside count too
    }
    if (!view->hasFocus()) {
      view->setFocus(Qt::MouseFocusReason);
    }
  }
  return false;
}
