/*
 * A framed label that measures its own text to tell the layout how much room it needs, and draws
 * the text shortened when eliding is on and the room is too small. textWidth is the common measure
 * behind both size hints and textFits, so layout and painting agree. Mouse events become signals,
 * and those not handled go on to QLabel.
 */
#include "shell/ui/StatusPanel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {

constexpr int Padding = 6; // both sides together, inside the frame

} // namespace

StatusPanel::StatusPanel(const QString &objectName, QWidget *parent) : QLabel(parent) {
  setObjectName(objectName);
  setFrameShape(QFrame::StyledPanel);
  setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  setContentsMargins(Padding / 2, 0, Padding / 2, 0);
}

void StatusPanel::setPreferredWidth(int width) {
  if (width != m_preferredWidth) {
    m_preferredWidth = width;
    updateGeometry();
  }
}

void StatusPanel::setTextColour(const QColor &colour) {
  if (colour == m_colour) {
    return;
  }
  m_colour = colour;
  if (colour.isValid()) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    setPalette(p);
  } else {
    // An empty palette drops the panel's own colour, so the inherited ones apply and later skin
    // changes show again.
    setPalette(QPalette()); // the window's (skin's) colours again
  }
  update();
}

int StatusPanel::textWidth() const {
  // Text of 40 pixels in a frame 1 pixel wide needs 40 + 2 + 6 = 48.
  return fontMetrics().horizontalAdvance(text()) + frameWidth() * 2 + Padding;
}

bool StatusPanel::textFits() const {
  // One pixel short still counts as fitting: a need of 48 is met by a width of 47.
  return textWidth() <= width() + 1;
}

QSize StatusPanel::sizeHint() const {
  const QSize base = QLabel::sizeHint();
  return {qMax(m_preferredWidth, textWidth()), base.height()};
}

QSize StatusPanel::minimumSizeHint() const {
  const QSize base = QLabel::minimumSizeHint();
  if (m_elide) {
    return {0, base.height()}; // shortened to nothing when the others need the room
  }
  return {textWidth(), base.height()};
}

void StatusPanel::mousePressEvent(QMouseEvent *event) {
  if (event->button() == Qt::RightButton) {
    emit rightClicked(event->globalPosition().toPoint());
    event->accept();
    return;
  }
  QLabel::mousePressEvent(event);
}

void StatusPanel::mouseReleaseEvent(QMouseEvent *event) {
  // A release after dragging off the panel is no click. A double click ends in a release too, so
  // clicked is emitted before and after doubleClicked.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked(event->globalPosition().toPoint());
    event->accept();
    return;
  }
  QLabel::mouseReleaseEvent(event);
}

void StatusPanel::mouseDoubleClickEvent(QMouseEvent *event) {
  if (event->button() == Qt::LeftButton) {
    emit doubleClicked();
    event->accept();
    return;
  }
  QLabel::mouseDoubleClickEvent(event);
}

void StatusPanel::paintEvent(QPaintEvent *event) {
  if (!m_elide || textFits()) {
    QLabel::paintEvent(event);
    return;
  }
  // The frame as QFrame draws it, then the text shortened to the room left.
  QFrame::paintEvent(event);
  QPainter p(this);
  const QRect room = contentsRect();
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(room, int(alignment()),
             fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
}

void StatusPanel::changeEvent(QEvent *event) {
  QLabel::changeEvent(event);
  // A new font changes textWidth, so the layout has to ask for the hints again.
  if (event->type() == QEvent::FontChange) {
    updateGeometry();
  }
}
