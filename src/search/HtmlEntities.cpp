/*
 * Replaces character entities in a single pass from left to right. Each "&" with a ";" close
 * behind it is looked up as a number or in a table of names built on first use; what cannot be
 * decoded is copied unchanged. Output is not scanned again, so "&amp;lt;" becomes "&lt;" and not
 * "<".
 */
#include "search/HtmlEntities.h"

#include <QHash>

namespace {

// Names are case-sensitive: "Agrave" and "agrave" are different letters.
const QHash<QString, char32_t> &namedEntities() {
  static const QHash<QString, char32_t> table = [] {
    QHash<QString, char32_t> t{{QStringLiteral("amp"), U'&'},   {QStringLiteral("lt"), U'<'},
                               {QStringLiteral("gt"), U'>'},    {QStringLiteral("quot"), U'"'},
                               {QStringLiteral("apos"), U'\''}, {QStringLiteral("nbsp"), 0xA0}};
    // The Latin-1 letters and signs, in code order from 0xA1.
    static const char *const latin1[] = {
        "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
        "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",
        "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",
        "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",
        "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute",
        "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
        "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",
        "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave",
        "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",    "ntilde",
        "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave", "uacute",
        "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
    // The code follows from the position in the list, so a name added or removed in the middle
    // would shift all later ones. The 95 names run from 0xA1 to 0xFF.
    char32_t code = 0xA1;
    for (const char *name : latin1) {
      t.insert(QString::fromLatin1(name), code++);
    }
    return t;
  }();
  return table;
}

} // namespace

QString DecodeHtmlEntities(const QString &text) {
  if (!text.contains(QLatin1Char('&'))) {
    return text;
  }
  QString out;
  out.reserve(text.size());
  qsizetype i = 0;
  while (i < text.size()) {
    const QChar c = text.at(i);
    const qsizetype semi = c == QLatin1Char('&') ? text.indexOf(QLatin1Char(';'), i + 1) : -1;
    // Allows up to nine characters between "&" and ";", just enough for "&#x10FFFF;". A distant
    // semicolon therefore does not turn a plain "&" into an entity.
    if (semi < 0 || semi - i > 10) {
      out += c;
      ++i;
      continue;
    }
    const QString name = text.mid(i + 1, semi - i - 1);
    char32_t code = 0;
    bool ok = false;
    if (name.startsWith(QLatin1Char('#'))) {
      const bool hex =
          name.size() > 1 && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X'));
      // "#233" is read from index 1 in base 10, "#xE9" from index 2 in base 16; both give 233.
      const uint value = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
      // Refuses zero, values beyond the last Unicode code point and the surrogate range, which are
      // not characters.
      ok = ok && value > 0 && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
      code = value;
    } else {
      const auto it = namedEntities().constFind(name);
      ok = it != namedEntities().constEnd();
      code = ok ? *it : 0;
    }
    if (!ok) {
      // Copies only the "&" and goes on right behind it, so an entity inside the failed stretch is
      // still found: "&x&lt;" becomes "&x<".
      out += c;
      ++i;
      continue;
    }
    out += QString::fromUcs4(&code, 1);
    i = semi + 1;
  }
  return out;
}
