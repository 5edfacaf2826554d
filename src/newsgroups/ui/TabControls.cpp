#include "newsgroups/ui/TabControls.h"

#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>

namespace TabControls {

QMainWindow *dock(QWidget *parent, const QString &name) {
  auto *dock = new QMainWindow(parent);
  dock->setObjectName(name);
  dock->setWindowFlags(Qt::Widget);
  dock->setCentralWidget(new QWidget(dock));
  dock->centralWidget()->setMaximumHeight(0);
  return dock;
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

} // namespace TabControls
