#include "foundation/ui/ToolbarDock.h"

#include <QEvent>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

QToolButton *extensionOf(const QToolBar *bar) {
  return bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
}

// Keeps every control of a dock's toolbars in reach. A bar whose controls do
// not all fit gets a row of its own: Qt opens a bar's ">>" only when no
// other bar shares its row. While a ">>" is open the dock grows to hold the
// opened rows, and shrinks back when they fold away.
class DockReach : public QObject {
public:
  explicit DockReach(QMainWindow *dock) : QObject(dock), m_dock(dock) {
    m_check.setSingleShot(true);
    m_check.setInterval(0);
    connect(&m_check, &QTimer::timeout, this, &DockReach::check);
    dock->installEventFilter(this);
  }

  bool eventFilter(QObject *, QEvent *event) override {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Resize:
    case QEvent::LayoutRequest:
      m_check.start(); // once the dock has laid its bars out
      break;
    default:
      break;
    }
    return false;
  }

private:
  QList<QToolBar *> bars() const {
    QList<QToolBar *> out;
    for (QToolBar *bar : m_dock->findChildren<QToolBar *>(Qt::FindDirectChildrenOnly)) {
      if (!bar->isHidden() && m_dock->toolBarArea(bar) == Qt::TopToolBarArea) {
        out << bar;
      }
    }
    return out;
  }

  void check() {
    if (!m_dock->isVisible()) {
      return;
    }
    QMap<int, QList<QToolBar *>> rows;
    for (QToolBar *bar : bars()) {
      watch(bar);
      if (QToolButton *more = extensionOf(bar); more && more->isChecked()) {
        return; // an open ">>" stays where it is
      }
      rows[bar->y()] << bar;
    }
    bool split = false;
    for (QList<QToolBar *> &row : rows) {
      const bool cut = std::any_of(row.cbegin(), row.cend(), [](const QToolBar *bar) {
        const QToolButton *more = extensionOf(bar);
        return more && !more->isHidden();
      });
      if (row.size() < 2 || !cut) {
        continue;
      }
      std::sort(row.begin(), row.end(),
                [](const QToolBar *a, const QToolBar *b) { return a->x() < b->x(); });
      for (qsizetype i = 1; i < row.size(); ++i) {
        if (!m_dock->toolBarBreak(row.at(i))) {
          m_dock->insertToolBarBreak(row.at(i));
          split = true;
        }
      }
    }
    if (split) {
      m_dock->updateGeometry(); // the tab's layout makes room for the new rows
    }
  }

  // The dock's growth while the bar's ">>" is open.
  void watch(QToolBar *bar) {
    QToolButton *more = extensionOf(bar);
    if (!more || m_watched.contains(bar)) {
      return;
    }
    m_watched << bar;
    connect(more, &QToolButton::toggled, this, [this, bar](bool open) {
      if (!open) {
        m_dock->setMinimumHeight(m_usualMinimum);
        m_check.start();
        return;
      }
      m_usualMinimum = m_dock->minimumHeight();
      // The dock lays the opened bar out once the button has changed,
      // reaching below the dock's lower edge.
      QTimer::singleShot(0, m_dock, [this, bar = QPointer<QToolBar>(bar)] {
        if (bar && bar->geometry().bottom() + 1 > m_dock->height()) {
          m_dock->setMinimumHeight(bar->geometry().bottom() + 1);
        }
      });
    });
  }

  QMainWindow *m_dock;
  QTimer m_check;
  QList<QPointer<QToolBar>> m_watched;
  int m_usualMinimum = 0;
};

} // namespace

QMainWindow *NewToolbarDock(QWidget *parent, const QString &name) {
  auto *dock = new QMainWindow(parent);
  dock->setObjectName(name);
  dock->setWindowFlags(Qt::Widget);
  dock->setContextMenuPolicy(Qt::PreventContextMenu);
  dock->setCentralWidget(new QWidget(dock));
  dock->centralWidget()->setMaximumHeight(0);
  // A ">>" opens and closes at once: an opened bar is measured right away,
  // and a closing one does not lie over the next row while it shrinks.
  dock->setAnimated(false);
  new DockReach(dock);
  return dock;
}
