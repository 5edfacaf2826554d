#pragma once

#include <QColor>
#include <QIcon>

// An image drawn in code for light lists (dark outlines, dim colours) as it
// reads on the list's background: on a dark background every pixel whose
// lightness lies near the background's is made light enough to stand out,
// hue and saturation kept; on a light background the image itself. The
// variants are made once per image and background.
QIcon IconOnBackground(const QIcon &icon, const QColor &background);
