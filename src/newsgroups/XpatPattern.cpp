/*
 * Strips control characters from the typed text and, outside wildmat mode, turns its words into a
 * substring pattern.
 */
#include "newsgroups/XpatPattern.h"

#include <QStringList>

QString BuildXpatPattern(const QString &text, bool wildmat, bool caseSensitive) {
  QString clean;
  clean.reserve(text.size());
  for (const QChar c : text) {
    if (c.unicode() >= 0x20 && c.unicode() != 0x7f) {
      clean.append(c);
    }
  }
  if (wildmat) {
    return clean;
  }
  // Text without words leaves just "*", which matches everything.
  QString pattern = QStringLiteral("*");
  for (const QString &word : clean.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    pattern += word + QLatin1Char('*');
  }
  if (caseSensitive) {
    return pattern;
  }
  // Lower-casing first leaves one letter range to test: "aB 1" becomes "*ab*1*", then
  // "*[Aa][Bb]*1*".
  const QString lower = pattern.toLower();
  QString out;
  out.reserve(lower.size() * 4);
  for (const QChar c : lower) {
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
      out += QLatin1Char('[') + c.toUpper() + c + QLatin1Char(']');
    } else {
      out += c;
    }
  }
  return out;
}
