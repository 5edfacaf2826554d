#pragma once

// Whether a person reaches a toolbar's buttons: the shown ones of the main
// toolbar, or every shown control of any bar, and whether one lies wholly
// inside its window where a click at its middle lands on it.
#include <QAction>
#include <QList>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

namespace toolbarreach {

// The visible buttons of the main toolbar, from left to right.
inline QList<QAction *> buttons(const QToolBar *bar) {
  QList<QAction *> out;
  for (QAction *a : bar->actions()) {
    if (!a->isSeparator() && a->isVisible() && a->objectName().startsWith(QLatin1String("mtb_"))) {
      out << a;
    }
  }
  return out;
}

// The toolbar's ">>" button (shown while some buttons do not fit).
inline QToolButton *extension(const QToolBar *bar) {
  return bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
}

// The control's whole face lies inside the window, shown, and a click at
// its middle lands on it.
inline bool reachable(QWidget *control, QWidget *window) {
  if (!control || !control->isVisible() || control->visibleRegion().isEmpty()) {
    return false;
  }
  const QRect face(control->mapTo(window, QPoint(0, 0)), control->size());
  if (!window->rect().contains(face)) {
    return false;
  }
  QWidget *hit = window->childAt(face.center());
  return hit == control || (hit && control->isAncestorOf(hit));
}

inline bool reachable(const QToolBar *bar, QWidget *window, QAction *a) {
  return reachable(bar->widgetForAction(a), window);
}

// The names of the bar's shown controls (buttons, labels, boxes) that
// cannot be reached.
inline QStringList unreachableControls(const QToolBar *bar, QWidget *window) {
  QStringList names;
  for (QAction *a : bar->actions()) {
    QWidget *control = bar->widgetForAction(a);
    if (a->isSeparator() || !a->isVisible() || !control) {
      continue;
    }
    if (!reachable(control, window)) {
      names << (control->objectName().isEmpty() ? a->text() : control->objectName());
    }
  }
  return names;
}

// The names of the buttons that cannot be reached.
inline QStringList unreachable(const QToolBar *bar, QWidget *window) {
  QStringList names;
  for (QAction *a : buttons(bar)) {
    if (!reachable(bar, window, a)) {
      names << a->objectName();
    }
  }
  return names;
}

} // namespace toolbarreach
