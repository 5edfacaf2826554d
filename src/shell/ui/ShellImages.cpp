/*
 * Paints a coloured tile with a white symbol for an index and size, and caches the icon so that
 * each pair is painted once.
 */
#include "shell/ui/ShellImages.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace {

// A symbol per image index: letters and signs that read at 16 pixels.
const char *const Symbols[] = {"Q", "P", "X", "S", "B", "I", "?", "G", "L", "K", "E",
                               "U", "R", "s", "i", "t", "T", "N", "%", "+", "-"};

QPixmap paint(int index, int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Steps the hue by 47 degrees to set neighbours apart: index 8 gives 376 % 360 = 16.
  const QColor tile = QColor::fromHsv((index * 47) % 360, 150, 200);
  p.setPen(tile.darker(150));
  p.setBrush(tile);
  p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 5.0, size / 5.0);
  QFont font;
  font.setBold(true);
  font.setPixelSize(size * 2 / 3);
  p.setFont(font);
  p.setPen(Qt::white);
  const int count = int(sizeof(Symbols) / sizeof(Symbols[0]));
  // An index past the 21 symbols, such as 21, gets a tile without a symbol.
  const char *symbol = index >= 0 && index < count ? Symbols[index] : "";
  p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString::fromLatin1(symbol));
  return pm;
}

} // namespace

QIcon ShellImage(int index, int size) {
  static QHash<qint64, QIcon> cache;
  // Index above, size in the low 16 bits: index 3 at 24 pixels gives 3 * 65536 + 24 = 196632.
  const qint64 key = (qint64(index) << 16) | size;
  auto it = cache.find(key);
  if (it == cache.end()) {
    it = cache.insert(key, QIcon(paint(index, size)));
  }
  return *it;
}
