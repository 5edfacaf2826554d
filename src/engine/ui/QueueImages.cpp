#include "engine/ui/QueueImages.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap paint(int index) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(60, 60, 60), 1));
  switch (index) {
  case 2: // active collection: a folder
  case 3: // paused collection: a grey folder with pause bars
    p.setBrush(index == 2 ? QColor(0xF0, 0xC0, 0x40) : QColor(0xB0, 0xB0, 0xB0));
    p.drawRect(1, 4, 14, 10);
    p.drawRect(1, 2, 6, 2);
    if (index == 3) {
      p.setBrush(QColor(80, 80, 80));
      p.drawRect(5, 6, 2, 6);
      p.drawRect(9, 6, 2, 6);
    }
    break;
  case 4: // unpack: a box with a downward arrow
    p.setBrush(QColor(0xA0, 0x70, 0x40));
    p.drawRect(2, 6, 12, 8);
    p.setBrush(QColor(0x30, 0xA0, 0x30));
    p.drawPolygon(QPolygon({QPoint(8, 11), QPoint(4, 5), QPoint(12, 5)}));
    break;
  case 5: // queued: a green dot
    p.setBrush(QColor(0x30, 0xB0, 0x30));
    p.drawEllipse(3, 3, 10, 10);
    break;
  case 6: // paused: two bars
    p.setBrush(QColor(0x90, 0x90, 0x90));
    p.drawRect(4, 3, 3, 10);
    p.drawRect(9, 3, 3, 10);
    break;
  case 7: { // being fetched: a blue arrow down
    p.setBrush(QColor(0x30, 0x70, 0xE0));
    p.drawPolygon(QPolygon({QPoint(8, 14), QPoint(2, 7), QPoint(6, 7), QPoint(6, 2), QPoint(10, 2),
                            QPoint(10, 7), QPoint(14, 7)}));
    break;
  }
  case 8: // waiting for a retry: an orange clock
    p.setBrush(QColor(0xF0, 0xA0, 0x30));
    p.drawEllipse(2, 2, 12, 12);
    p.drawLine(8, 8, 8, 4);
    p.drawLine(8, 8, 11, 8);
    break;
  case 9: // waiting for the decoder: a magenta gear-ish square
    p.setBrush(QColor(0xD6, 0x7F, 0xFF));
    p.drawRoundedRect(3, 3, 10, 10, 3, 3);
    p.setBrush(Qt::white);
    p.drawEllipse(6, 6, 4, 4);
    break;
  default:
    break;
  }
  return pm;
}

} // namespace

QIcon QueueImage(int index) {
  static QHash<int, QIcon> cache;
  auto it = cache.find(index);
  if (it == cache.end()) {
    it = cache.insert(index, QIcon(paint(index)));
  }
  return *it;
}
