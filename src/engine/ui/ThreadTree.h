#pragma once

#include <QTreeView>

class ConnectionControl;
class QMenu;
class QTimer;
class ThreadRowsModel;

// The connection list (`threadtree`) of the connections panel: one row per
// download worker with its live texts, a speed bar while a transfer shows
// progress, and the popup `THR_popup` that adds a worker to a server group
// and enables or disables the selected workers.
class ThreadTree : public QTreeView {
  Q_OBJECT

public:
  explicit ThreadTree(ConnectionControl &control, QWidget *parent = nullptr);

  ThreadRowsModel *rowsModel() const { return m_model; }
  QMenu *popup() const { return m_popup; }
  QAction *action(const QString &objectName) const;

  // The rows again from the connection control (every 500 ms by itself).
  void Sync();
  void THR_popupPopup();
  void BuildAddThreadMenu();
  void THR_enablethreadmenuitemClick();
  void THR_disablethreadmenuitemClick();
  void THR_addthreadmenuitemClick(int groupNumber);

private:
  QList<int> selectedRows() const;

  ConnectionControl &m_control;
  ThreadRowsModel *m_model;
  QMenu *m_popup;
  QMenu *m_addMenu;
  QAction *m_enable;
  QAction *m_disable;
  QTimer *m_timer;
};
