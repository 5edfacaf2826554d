/*
 * Lightens an icon's pixels for a dark background and returns the icon untouched when the
 * background's lightness is 128 or more. Each size the icon offers is lifted pixel by pixel, and
 * the finished variant is kept in a static table under the icon's cache key and the background
 * colour. That table is shared without a lock, so calls belong on the main thread, as QPixmap
 * does.
 */
#include "foundation/ui/IconOnBackground.h"

#include <QHash>
#include <QImage>
#include <QPixmap>

namespace {

// The least lightness step between an image's ink and the background.
constexpr int MinimumStep = 90;

QPixmap standingOut(const QPixmap &pixmap, int backgroundLightness) {
  // This format holds colours not multiplied by alpha, so a pixel can be read and written back
  // directly as a QRgb.
  QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  // With a background lightness of 30, visible pixels below 120 are set to 120 and lighter ones
  // stay.
  const int wanted = qMin(255, backgroundLightness + MinimumStep);
  for (int y = 0; y < image.height(); ++y) {
    auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const QColor colour = QColor::fromRgba(line[x]);
      if (colour.alpha() == 0 || colour.lightness() >= wanted) {
        continue;
      }
      line[x] =
          QColor::fromHsl(colour.hslHue(), colour.hslSaturation(), wanted, colour.alpha()).rgba();
    }
  }
  QPixmap result = QPixmap::fromImage(image);
  result.setDevicePixelRatio(pixmap.devicePixelRatio());
  return result;
}

} // namespace

QIcon IconOnBackground(const QIcon &icon, const QColor &background) {
  const int lightness = background.lightness();
  if (icon.isNull() || lightness >= 128) {
    return icon;
  }
  static QHash<QPair<qint64, QRgb>, QIcon> variants;
  const QPair<qint64, QRgb> key(icon.cacheKey(), background.rgb());
  auto it = variants.constFind(key);
  if (it != variants.constEnd()) {
    return *it;
  }
  QIcon variant;
  for (const QSize &size : icon.availableSizes()) {
    variant.addPixmap(standingOut(icon.pixmap(size), lightness));
  }
  // An icon that lists no sizes still gets one pixmap, drawn at 16 by 16.
  if (variant.isNull()) {
    variant.addPixmap(standingOut(icon.pixmap(QSize(16, 16)), lightness));
  }
  return *variants.insert(key, variant);
}
