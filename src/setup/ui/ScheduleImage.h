#pragma once

#include "setup/ScheduleGridLogic.h"

#include <QImage>
#include <QWidget>

// The painted grid of the weekly schedule (409 x 120 pixels): a picture of
// the cells that the grid's rules draw on, and the mouse events that drive
// them. The mouse is tracked without a button so that the cell under it is
// highlighted and named.
class ScheduleImage : public QWidget {
public:
  explicit ScheduleImage(ScheduleGridLogic &logic, QWidget *parent = nullptr);

  // The picture as painted so far.
  const QImage &picture() const { return m_picture; }
  // Draws one cell's rectangle (border red when highlighted, else black;
  // fill by the level's colour, a level above 10 keeps the last fill).
  void DrawScheduleCell(int column, int row, bool highlight, int level);

  QSize sizeHint() const override { return m_picture.size(); }

protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseMoveEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void leaveEvent(QEvent *event) override;

private:
  ScheduleGridLogic &m_logic;
  QImage m_picture;
  QRgb m_fill = 0xFF000000u;
};
