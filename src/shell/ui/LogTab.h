#pragma once

#include <QTreeView>

class LogModel;
class QMenu;

// The log tab's list (`logtree`) over the log rows: information rows and
// error rows in their colours, the popup `LOG_popup` with Copy (Ctrl+C) and
// Clear (Del), and the view following the newest row. When the oldest rows
// go, a view scrolled back keeps the same rows in view.
class LogTree : public QTreeView {
  Q_OBJECT

public:
  explicit LogTree(LogModel &model, QWidget *parent = nullptr);

  QMenu *popup() const { return m_popup; }
  void LOG_popupPopup();
  // The selected rows' texts, in selection order, each followed by CR LF.
  void log_Copy_menuitemClick();
  void log_clear_menuitemClick();

protected:
  void showEvent(QShowEvent *event) override;

private:
  void oldestRowsGoing(int first, int last);
  void oldestRowsGone();

  LogModel &m_model;
  bool m_followWhenShown = false;
  // Noted before rows leave the top: where the view stood and by how much
  // to scroll back so that the same rows stay in view.
  bool m_atEndBeforeRemoval = false;
  int m_valueBeforeRemoval = 0;
  int m_removedHeight = 0;
  QMenu *m_popup;
  QAction *m_copy;
  QAction *m_clear;
};
