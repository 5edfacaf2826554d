#include "foundation/ui/ToolbarDock.h"

#include <QMainWindow>

QMainWindow *NewToolbarDock(QWidget *parent, const QString &name) {
  auto *dock = new QMainWindow(parent);
  dock->setObjectName(name);
  dock->setWindowFlags(Qt::Widget);
  dock->setContextMenuPolicy(Qt::PreventContextMenu);
  dock->setCentralWidget(new QWidget(dock));
  dock->centralWidget()->setMaximumHeight(0);
  return dock;
}
