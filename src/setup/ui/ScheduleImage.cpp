/*
 * Draws the cells into an image in memory, copies that image to the screen on paint events and
 * passes mouse events on to ScheduleGridLogic. The mouse handlers draw nothing themselves; cells
 * change only through DrawScheduleCell().
 */
#include "setup/ui/ScheduleImage.h"

#include <QMouseEvent>
#include <QPainter>

// The logic is kept by reference and must stay alive while events can arrive.
ScheduleImage::ScheduleImage(ScheduleGridLogic &logic, QWidget *parent)
    : QWidget(parent), m_logic(logic),
      m_picture(ScheduleGridLogic::Width, ScheduleGridLogic::Height, QImage::Format_RGB32) {
  setObjectName(QStringLiteral("Image1"));
  setFixedSize(m_picture.size());
  setMouseTracking(true);
  m_picture.fill(Qt::white);
}

void ScheduleImage::DrawScheduleCell(int column, int row, bool highlight, int level) {
  // Right and bottom edges excluded: neighbours share their border lines.
  const int size = ScheduleGridLogic::CellSize + 1;
  // Column 0 reaches up to x = CellSize, where column 1 begins, so the cell drawn last decides the
  // colour of the shared line.
  const QRect cell(column * ScheduleGridLogic::CellSize, row * ScheduleGridLogic::CellSize, size,
                   size);
  ScheduleGridLogic::levelColour(level, m_fill);
  QPainter painter(&m_picture);
  // Filling the whole cell and then its inside, one pixel smaller on each side, leaves the border.
  painter.fillRect(cell, QColor(highlight ? Qt::red : Qt::black));
  painter.fillRect(cell.adjusted(1, 1, -1, -1), QColor::fromRgb(m_fill));
  // Only asks for a repaint of this cell; paintEvent() copies it later.
  update(cell);
}

void ScheduleImage::paintEvent(QPaintEvent *event) {
  QPainter painter(this);
  painter.drawImage(event->rect(), m_picture, event->rect());
}

void ScheduleImage::mousePressEvent(QMouseEvent *event) {
  const QPoint at = event->position().toPoint();
  const ScheduleGridLogic::Button button =
      event->button() == Qt::LeftButton    ? ScheduleGridLogic::Button::Left
      : event->button() == Qt::RightButton ? ScheduleGridLogic::Button::Right
                                           : ScheduleGridLogic::Button::Other;
  m_logic.Image1MouseDown(button, at.x(), at.y());
}

void ScheduleImage::mouseMoveEvent(QMouseEvent *event) {
  const QPoint at = event->position().toPoint();
  m_logic.Image1MouseMove(at.x(), at.y());
}

void ScheduleImage::mouseReleaseEvent(QMouseEvent *event) {
  const QPoint at = event->position().toPoint();
  // Shift and Ctrl count as held at the release, not at the press.
  const Qt::KeyboardModifiers keys = event->modifiers();
  m_logic.Image1MouseUp(at.x(), at.y(), keys.testFlag(Qt::ShiftModifier),
                        keys.testFlag(Qt::ControlModifier));
}

void ScheduleImage::leaveEvent(QEvent *event) {
  QWidget::leaveEvent(event);
  m_logic.Image1MouseLeave();
}
