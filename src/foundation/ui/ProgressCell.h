#pragma once

#include "foundation/ui/SkinColors.h"

#include <QRect>
#include <QString>

class QPainter;

// Fills `rect` with 32 bands going from `start` to `end`, top to bottom when
// vertical, else left to right.
void FillGradient(QPainter &painter, const QRect &rect, const QColor &start, const QColor &end,
                  bool vertical);

// One progress cell of a list: a one-pixel frame inside the cell, the inner
// rectangle in the style's background, the bar at `percent` (0..100) with its
// end line, and `text` centred, redrawn in the bar's text colour over the bar.
// The widget's backing store double-buffers the paint, so cells updated twice
// a second do not flicker.
void DrawProgressCell(QPainter &painter, const QRect &cell, const QString &text, int percent,
                      const TBarStyle &style);
