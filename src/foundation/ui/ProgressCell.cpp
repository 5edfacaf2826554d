/*
 * Paints a progress cell in layers: frame, background, gradient bar, end line, then the text
 * twice. The order matters, since each layer covers the one below. The painter's state is saved at
 * the start and restored on both ways out, so pens and the clip do not leak into the next cell.
 */
#include "foundation/ui/ProgressCell.h"

#include <QPainter>

void FillGradient(QPainter &painter, const QRect &rect, const QColor &start, const QColor &end,
                  bool vertical) {
  if (rect.isEmpty()) {
    return;
  }
  const int extent = vertical ? rect.height() : rect.width();
  // The steps may be negative, and the sum is cut to a whole number: red going from 181 to 133
  // steps by about -1.55, so band 10 has 165.
  const double stepR = (end.red() - start.red()) / 31.0;
  const double stepG = (end.green() - start.green()) / 31.0;
  const double stepB = (end.blue() - start.blue()) / 31.0;
  const int far = vertical ? rect.top() + rect.height() : rect.left() + rect.width();
  for (int i = 0; i < 32; ++i) {
    const QColor band(int(start.red() + stepR * i), int(start.green() + stepG * i),
                      int(start.blue() + stepB * i));
    const int from = (vertical ? rect.top() : rect.left()) + extent * i / 31;
    // The extra pixel overlaps the next band, so rounding leaves no gaps; the limit keeps the band
    // inside the rectangle. With an extent of 10 several bands start on the same pixel and the
    // later one covers the earlier.
    const int to = qMin(from + extent / 31 + 1, far);
    if (to <= from) {
      continue;
    }
    if (vertical) {
      painter.fillRect(QRect(rect.left(), from, rect.width(), to - from), band);
    } else {
      painter.fillRect(QRect(from, rect.top(), to - from, rect.height()), band);
    }
  }
}

void DrawProgressCell(QPainter &painter, const QRect &cell, const QString &text, int percent,
                      const TBarStyle &style) {
  painter.save();
  // Cell coordinates as the frame uses them: right and bottom are exclusive.
  const int left = cell.left();
  const int top = cell.top();
  const int right = cell.left() + cell.width();
  const int bottom = cell.top() + cell.height();
  painter.setPen(style.Frame);
  // The lines stop short of the corners, which stay unpainted. In a cell 100 wide starting at 0,
  // this one runs from x 2 to 97.
  painter.drawLine(left + 2, top + 1, right - 3, top + 1);
  painter.drawLine(right - 2, top + 2, right - 2, bottom - 3);
  painter.drawLine(left + 2, bottom - 2, right - 3, bottom - 2);
  painter.drawLine(left + 1, top + 2, left + 1, bottom - 3);

  const QRect inner = cell.adjusted(2, 2, -2, -2);
  if (inner.isEmpty()) {
    painter.restore();
    return;
  }
  painter.fillRect(inner, style.Back);
  // Whole-number division rounds down: an inner width of 96 gives 48 pixels at 50 percent and none
  // at 1 percent.
  const int w = inner.width() * qBound(0, percent, 100) / 100;
  const QRect barRect(inner.left(), inner.top(), w, inner.height());
  FillGradient(painter, barRect, style.GradientStart, style.GradientEnd, style.TopToBottom);
  if (style.ShowEdge && w > 0) {
    painter.setPen(style.Edge);
    painter.drawLine(inner.left() + w - 1, inner.top(), inner.left() + w - 1, inner.bottom());
  }
  painter.setPen(style.Text);
  painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, text);
  // The same rectangle and flags put the letters exactly over the first ones, and the clip
  // recolours just the part above the bar, even in the middle of a letter.
  if (w > 0) {
    painter.setClipRect(barRect);
    painter.setPen(style.BarText);
    painter.drawText(inner, Qt::AlignCenter | Qt::TextSingleLine, text);
  }
  painter.restore();
}
