#include "shell/ui/TrayIconImages.h"

#include <QHash>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int Size = 16;
constexpr int LevelCount = 18;

QColor listColour(const QString &list) {
  if (list == QLatin1String("OrangeZ16")) {
    return QColor(232, 128, 16);
  }
  if (list == QLatin1String("PurpleZ16")) {
    return QColor(140, 60, 190);
  }
  return QColor(40, 160, 60); // GreenZ16, and any unknown name
}

// The program's mark: a disc in the list's colour with a white arrow into a
// tray (a download), kept clear of the level bar's columns at the right.
QImage plainIcon(const QColor &colour) {
  QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(colour.darker(150));
  p.setBrush(colour);
  p.drawEllipse(QRectF(0.5, 1.5, 12, 12));
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawPolygon(QPolygonF({QPointF(6.5, 11), QPointF(3, 7), QPointF(5.25, 7), QPointF(5.25, 3.5),
                           QPointF(7.75, 3.5), QPointF(7.75, 7), QPointF(10, 7)}));
  return image;
}

} // namespace

QImage TrayIconPicture(const QString &list, int index) {
  QImage image = plainIcon(listColour(list));
  index = std::clamp(index, 0, LevelCount - 1);
  if (index == 0) {
    return image;
  }
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  // The level bar: black, three pixels wide around x = 14, the full height.
  p.fillRect(QRect(13, 0, 3, Size), Qt::black);
  // Its filling: aqua pixels in column 14, from the bottom up.
  p.setPen(QColor(0, 255, 255));
  for (int i = 0; i < index - 1; ++i) {
    p.drawPoint(14, Size - 1 - i);
  }
  p.end();
  return image;
}

QIcon TrayIconImage(const QString &list, int index) {
  static QHash<QString, QIcon> cache;
  index = std::clamp(index, 0, LevelCount - 1);
  const QString key = list + QLatin1Char('/') + QString::number(index);
  auto it = cache.find(key);
  if (it == cache.end()) {
    it = cache.insert(key, QIcon(QPixmap::fromImage(TrayIconPicture(list, index))));
  }
  return *it;
}
