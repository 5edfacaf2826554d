#pragma once

#include <QTreeView>

class LogModel;
class QMenu;

// The log tab's list (`logtree`) over the log rows: information rows and
// error rows in their colours, the popup `LOG_popup` with Copy (Ctrl+C) and
// Clear (Del), and the view following the newest row.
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
  LogModel &m_model;
  bool m_followWhenShown = false;
  QMenu *m_popup;
  QAction *m_copy;
  QAction *m_clear;
};
