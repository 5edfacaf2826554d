#pragma once

// Whether an icon is one of the widget styles' own pictures (the look of
// another desktop, shipped inside Qt) rather than one of the icon theme's.
// Header only: the support library itself links no GUI module.

#include <QDirIterator>
#include <QIcon>
#include <QImage>
#include <QList>

namespace styleicons {

inline QImage pictureOf(const QIcon &icon) {
  return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// True when the icon draws as one of the pictures of Qt's styles. (The
// styles' standard icons come from the icon theme where it has one, so
// those are compared by the pictures Qt ships, not by asking the style.)
inline bool isStyleIcon(const QIcon &icon) {
  static const QList<QImage> pictures = [] {
    QList<QImage> all;
    QDirIterator files(QStringLiteral(":/qt-project.org/styles"), {QStringLiteral("*.png")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      all << pictureOf(QIcon(files.next()));
    }
    return all;
  }();
  return !icon.isNull() && pictures.contains(pictureOf(icon));
}

} // namespace styleicons
