#pragma once

// What the picture tests share: where a picture goes, and how much it shows.
// Header only: the support library itself links no GUI module.

#include "BuildPaths.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QSet>
#include <QString>

namespace screenshots {

// <build>/screenshots/<name>_<platform>.png, the folder made on the way.
inline QString screenshotPath(const QString &name) {
  const QString dir = QStringLiteral(ZENDRIK_BINARY_DIR "/screenshots");
  QDir().mkpath(dir);
  return dir + QLatin1Char('/') + name + QLatin1Char('_') + QGuiApplication::platformName() +
         QStringLiteral(".png");
}

// The number of colours on a grid of every step-th pixel: a blank or
// one-colour picture has a handful.
inline int colourCount(const QImage &image, int step = 2) {
  QSet<QRgb> colours;
  for (int y = 0; y < image.height(); y += step) {
    for (int x = 0; x < image.width(); x += step) {
      colours.insert(image.pixel(x, y));
    }
  }
  return int(colours.size());
}

} // namespace screenshots
