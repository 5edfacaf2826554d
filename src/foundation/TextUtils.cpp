/*
 * Turns HTML and XML text into plain text and back into escaped form, shortens long words, and
 * converts between byte encodings. The two HTML-to-text functions share one sequence: line breaks
 * become a placeholder, the walk drops tags and real line ends, and the placeholder later becomes
 * " - ". Entities are decoded only after the walk, so that a decoded '<' is not taken for a tag.
 * The functions work on copies and return the result.
 */
#include "foundation/TextUtils.h"

#include "foundation/Cp437.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringList>

#include <array>

namespace {

// Stands in for a line break during walkHtml; it holds no character that the walk drops.
const QLatin1String kEnter("_ENTER_");

// The tag-dropping walk shared by both HTML routines.
QString walkHtml(const QString &s) {
  QString out;
  out.reserve(s.size());
  bool inTag = false;
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s.at(i);
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
      continue;
    }
    if (c == QLatin1Char('<')) {
      inTag = true;
      continue;
    }
    // A '>' is dropped even when no tag is open, and a '<' that is never closed swallows the rest
    // of the text.
    if (c == QLatin1Char('>')) {
      inTag = false;
      continue;
    }
    if (inTag) {
      continue;
    }
    // A blank goes when another blank, a line end or a tag follows, so the last of a run stays:
    // "a", two blanks and "b" become "a b". A blank at the very end is kept.
    if ((c == QLatin1Char(' ') || c == QLatin1Char('\t')) && i + 1 < s.size()) {
      const QChar next = s.at(i + 1);
      if (next == QLatin1Char('\t') || next == QLatin1Char('\n') || next == QLatin1Char('\r') ||
          next == QLatin1Char(' ') || next == QLatin1Char('<')) {
        continue;
      }
    }
    out.append(c);
  }
  return out;
}

// "&amp;" comes last so that text is decoded only once: "&amp;lt;" becomes "&lt;" and not "<".
void decodeEntities(QString &s) {
  s.replace(QLatin1String("&quot;"), QLatin1String("\""));
  s.replace(QLatin1String("&apos;"), QLatin1String("'"));
  s.replace(QLatin1String("&gt;"), QLatin1String(">"));
  s.replace(QLatin1String("&lt;"), QLatin1String("<"));
  s.replace(QLatin1String("&amp;"), QLatin1String("&"));
}

// Needs the placeholders still in the text, as they mark where the line ends. Without one, the
// text stays whole.
void dropLeadingLine(QString &s, QLatin1String prefix) {
  if (!s.startsWith(prefix)) {
    return;
  }
  const qsizetype enter = s.indexOf(kEnter);
  if (enter >= 0) {
    s.remove(0, enter + kEnter.size());
  }
}

} // namespace

QString ShortenLongWords(const QString &Text) {
  const QStringList words = Text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  bool cut = false;
  QStringList result;
  result.reserve(words.size());
  for (const QString &word : words) {
    // A word of exactly 40 characters stays; a longer one comes out 43 characters long with its
    // dots.
    if (word.size() > 40) {
      result.append(word.left(40) + QLatin1String("..."));
      cut = true;
    } else {
      result.append(word);
    }
  }
  return cut ? result.join(QLatin1Char(' ')) : Text;
}

QString HtmlToPlainText(const QString &Html) {
  QString s = Html;
  s.replace(QLatin1String("<br />"), kEnter);
  s = walkHtml(s);
  s.replace(kEnter, QLatin1String(" - "));
  decodeEntities(s);
  return s;
}

QString HtmlListToPlainText(const QString &Html) {
  QString s = Html;
  s.replace(QLatin1String("</li>"), kEnter);
  s.replace(QLatin1String("<br />"), kEnter);
  s = walkHtml(s);
  decodeEntities(s);
  // The order matters, since "Name:" reaches the start only once the "ID:" line is gone. The list
  // items "ID: 7", "Name: x" and "Size: 2" end up as "Size: 2 - ".
  dropLeadingLine(s, QLatin1String("ID:"));
  dropLeadingLine(s, QLatin1String("Name:"));
  s.replace(kEnter, QLatin1String(" - "));
  return s;
}

QString StripHtmlTags(const QString &S) {
  QString s = S;
  for (;;) {
    const qsizetype open = s.indexOf(QLatin1Char('<'));
    if (open < 0) {
      break;
    }
    // Searching from the '<' leaves a stray '>' before it alone. In "a<b<c>d" the cut runs from
    // the first '<' to the '>', giving "ad".
    const qsizetype close = s.indexOf(QLatin1Char('>'), open);
    if (close < 0) {
      break;
    }
    s.remove(open, close - open + 1);
  }
  return s;
}

QString StripHtmlLinks(const QString &S) {
  QString s = S;
  const QLatin1String anchor("<a href=");
  for (;;) {
    const qsizetype open = s.indexOf(anchor);
    if (open < 0) {
      break;
    }
    const qsizetype close = s.indexOf(QLatin1Char('>'), open + anchor.size());
    if (close < 0) {
      break;
    }
    // Only the tag itself goes, so the link's text stays in place.
    s.remove(open, close - open + 1);
  }
  s.remove(QLatin1String("</a>"));
  return s;
}

QString XmlEscape(const QString &S) {
  QString out;
  out.reserve(S.size() + S.size() / 8);
  for (QChar c : S) {
    switch (c.unicode()) {
    case u'"':
      out += QLatin1String("&quot;");
      break;
    case u'&':
      out += QLatin1String("&amp;");
      break;
    case u'\'':
      out += QLatin1String("&apos;");
      break;
    case u'<':
      out += QLatin1String("&lt;");
      break;
    case u'>':
      out += QLatin1String("&gt;");
      break;
    default:
      out += c;
    }
  }
  return out;
}

QString XmlUnescape(const QString &S) {
  QString s = S;
  s.replace(QLatin1String("&quot;"), QLatin1String("\""));
  s.replace(QLatin1String("&amp;"), QLatin1String("&"));
  s.replace(QLatin1String("&apos;"), QLatin1String("'"));
  s.replace(QLatin1String("&lt;"), QLatin1String("<"));
  s.replace(QLatin1String("&gt;"), QLatin1String(">"));
  return s;
}

QByteArray Utf8ToCp437(const QByteArray &S, const QByteArray &Replacement) {
  // Built once, on the first call. It covers only bytes 128 to 255, since lower characters are
  // copied directly.
  static const QHash<char32_t, char> reverse = [] {
    QHash<char32_t, char> table;
    for (int i = 0; i < 128; ++i) {
      table.insert(Cp437ToUnicode(static_cast<unsigned char>(128 + i)), static_cast<char>(128 + i));
    }
    return table;
  }();
  QByteArray bytes = S;
  const qsizetype bom = bytes.indexOf("\xEF\xBB\xBF");
  if (bom >= 0) {
    bytes.remove(bom, 3);
  }
  const QString text = QString::fromUtf8(bytes);
  QByteArray out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    char32_t u = text.at(i).unicode();
    // A surrogate pair is joined into one character, so it yields one Replacement and not two.
    if (text.at(i).isHighSurrogate() && i + 1 < text.size()) {
      u = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
      ++i;
    }
    if (u < 128) {
      out.append(static_cast<char>(u));
    } else if (const auto it = reverse.constFind(u); it != reverse.constEnd()) {
      out.append(it.value());
    } else {
      out.append(Replacement);
    }
  }
  return out;
}

QString decodeUtf8OrLatin1(const QByteArray &bytes) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  QString text = decoder.decode(bytes);
  // Valid only after the decoding above has run. Stateless makes a sequence cut off at the end
  // count as an error too. A lone byte 0xE9 is such a case, and the whole string is then read as
  // Latin-1, which accepts every byte.
  if (decoder.hasError()) {
    return QString::fromLatin1(bytes);
  }
  return text;
}
