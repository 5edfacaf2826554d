#include "postprocess/ui/Par2Images.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace {

QColor colourOf(int index) {
  switch (index) {
  case 14: // not enough blocks (and its greyed form 14 + |s|)
  case 15:
  case 46: // SFV: some file missing or bad (47 + s, greyed 46 + |s|)
  case 47:
    return QColor(0xD0, 0x30, 0x30);
  case 16: // repairable
    return QColor(0xF0, 0xA0, 0x20);
  case 17: // complete
  case 48: // SFV: every file good
    return QColor(0x30, 0xA0, 0x30);
  case 18: // repairing
    return QColor(0x30, 0x70, 0xE0);
  case 19: // repair failed
    return QColor(0x80, 0x20, 0x20);
  case 25: // extraction wanted
    return QColor(0xA0, 0x70, 0x40);
  case 27: // extracting
    return QColor(0x30, 0x70, 0xE0);
  case 28: // extracted
    return QColor(0x30, 0xA0, 0x30);
  case 29: // extraction failed
    return QColor(0xD0, 0x30, 0x30);
  default:
    return QColor(0x90, 0x90, 0x90);
  }
}

QPixmap paint(int index, bool grey) {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = colourOf(index);
  if (grey) {
    const int g = qGray(fill.rgb());
    fill = QColor(g, g, g);
  }
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(fill);
  if (index >= 25 && index <= 29) {
    // An archive box.
    p.drawRect(2, 5, 12, 9);
    p.drawLine(2, 8, 14, 8);
  } else if (index >= 46) {
    // SFV: a sheet with lines.
    p.drawRect(3, 1, 10, 14);
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(5, 5, 11, 5);
    p.drawLine(5, 8, 11, 8);
    p.drawLine(5, 11, 11, 11);
  } else {
    // PAR2: a disc.
    p.drawEllipse(2, 2, 12, 12);
    p.setBrush(Qt::white);
    p.drawEllipse(6, 6, 4, 4);
  }
  return pm;
}

QIcon cached(QHash<int, QIcon> &cache, int index, bool grey) {
  auto it = cache.find(index);
  if (it == cache.end()) {
    it = cache.insert(index, QIcon(paint(index, grey)));
  }
  return *it;
}

} // namespace

QIcon Par2Image(int index) {
  static QHash<int, QIcon> cache;
  return cached(cache, index, false);
}

QIcon Par2GreyImage(int index) {
  static QHash<int, QIcon> cache;
  return cached(cache, index, true);
}
