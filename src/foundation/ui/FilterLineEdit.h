#pragma once

#include <QLineEdit>

// A filter box: a line edit that reports a double click (which empties it).
class FilterLineEdit : public QLineEdit {
  Q_OBJECT
public:
  using QLineEdit::QLineEdit;

signals:
  void doubleClicked();

protected:
  void mouseDoubleClickEvent(QMouseEvent *event) override;
};
