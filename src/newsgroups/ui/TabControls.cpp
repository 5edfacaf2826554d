#include "newsgroups/ui/TabControls.h"

#include "foundation/ui/ToolbarDock.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace TabControls {

QMainWindow *dock(QWidget *parent, const QString &name) {
  return NewToolbarDock(parent, name);
}

QToolBar *toolbar(QMainWindow *dock, const QString &name) {
  auto *bar = new QToolBar(dock);
  bar->setObjectName(name);
  bar->setIconSize(QSize(16, 16));
  bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  dock->addToolBar(Qt::TopToolBarArea, bar);
  return bar;
}

QToolButton *button(QToolBar *bar, const QString &name, const QString &text, const QString &hint,
                    bool checkable) {
  auto *b = new QToolButton(bar);
  b->setObjectName(name);
  b->setText(text);
  b->setToolTip(hint);
  b->setCheckable(checkable);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bar->addWidget(b);
  return b;
}

void cycleSortOnHeaderClicks(QTreeView *tree) {
  // The tree sorts its model by whatever the indicator shows, and a cleared
  // indicator (column -1) puts the proxy's rows back in source order.
  tree->setSortingEnabled(true);
  tree->header()->setSortIndicatorClearable(true);
}

} // namespace TabControls
