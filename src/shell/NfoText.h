#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// The text of an NFO file: bytes of the DOS code page 437 (text art), with
// web addresses in it that the viewer lets the user open.
namespace NfoText {

// Every byte as code page 437 maps it: 0x00 to 0x7F as ASCII, 0x80 to 0xFF
// to their box drawing, accented and Greek characters.
QString decodeCp437(const QByteArray &bytes);
// As decodeCp437, but the control bytes other than tab, line feed and
// carriage return become the DOS screen's glyphs (smileys, arrows, ...),
// as the art was drawn; a NUL never reaches the text view.
QString displayText(const QByteArray &bytes);

struct Link {
  int Start = 0;
  int Length = 0;
  QUrl Url;
};
// The web addresses of one line: http, https and ftp addresses and those that
// begin with "www." (opened as http). Nothing else is ever offered, so a
// file: or javascript: text stays plain text.
QList<Link> linksOf(const QString &line);
// The address under this column of the line; an empty URL when none.
QUrl linkAt(const QString &line, int column);

// The largest NFO file the viewer reads; real ones are a few kilobytes.
inline constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;

} // namespace NfoText
