/*
 * Copies the pattern in one pass and puts the arguments in by position. Inserted text is not
 * scanned again, so a "%s" inside an argument stays as it is.
 */
#include "foundation/TextFormat.h"

QString FormatText(const QString &pattern, const QStringList &args) {
  QString out;
  out.reserve(pattern.size() + 16 * args.size());
  qsizetype next = 0;
  const qsizetype n = pattern.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = pattern.at(i);
    if (c != QLatin1Char('%') || i + 1 >= n) {
      out += c;
      continue;
    }
    const QChar kind = pattern.at(i + 1);
    if (kind == QLatin1Char('%')) {
      out += c;
      ++i;
    } else if (kind == QLatin1Char('s') || kind == QLatin1Char('d') || kind == QLatin1Char('u')) {
      if (next < args.size()) {
        out += args.at(next);
      }
      ++next;
      ++i;
    } else {
      // Only the '%' is copied; the character after it gets its own turn, so "%5s" comes out
      // unchanged.
      out += c;
    }
  }
  return out;
}

QString FormatText(const QString &pattern, std::initializer_list<QString> args) {
  return FormatText(pattern, QStringList(args));
}
