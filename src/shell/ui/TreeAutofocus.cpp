#include "shell/ui/TreeAutofocus.h"

#include <QAbstractItemView>
#include <QEvent>

namespace {

QList<QAbstractItemView *> listsOf(QWidget *window) {
  QList<QAbstractItemView *> lists;
  if (window == nullptr) {
    return lists;
  }
  // Tree lists and list views, not the drop-down lists of combo boxes.
  for (QAbstractItemView *view : window->findChildren<QAbstractItemView *>()) {
    if (!view->window()->inherits("QComboBoxPrivateContainer")) {
      lists << view;
    }
  }
  return lists;
}

} // namespace

TreeAutofocus::TreeAutofocus(QWidget *window) : QObject(window), m_window(window) {}

void TreeAutofocus::setEnabled(bool on) {
  m_enabled = on;
  for (QAbstractItemView *view : listsOf(m_window)) {
    view->viewport()->removeEventFilter(this);
    if (on) {
      view->viewport()->setMouseTracking(true);
      view->viewport()->installEventFilter(this);
    }
  }
}

bool TreeAutofocus::eventFilter(QObject *watched, QEvent *event) {
  if (m_enabled && (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)) {
    auto *viewport = qobject_cast<QWidget *>(watched);
    auto *view = viewport ? qobject_cast<QAbstractItemView *>(viewport->parentWidget()) : nullptr;
    if (view != nullptr && !view->hasFocus()) {
      view->setFocus(Qt::MouseFocusReason);
    }
  }
  return QObject::eventFilter(watched, event);
}
