#include "foundation/TextUtils.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringList>

#include <array>

namespace {

// Characters 128 to 255 of code page 437.
constexpr std::array<char16_t, 128> kCp437Upper = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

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
    if (c == QLatin1Char('>')) {
      inTag = false;
      continue;
    }
    if (inTag) {
      continue;
    }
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

void decodeEntities(QString &s) {
  s.replace(QLatin1String("&quot;"), QLatin1String("\""));
  s.replace(QLatin1String("&apos;"), QLatin1String("'"));
  s.replace(QLatin1String("&gt;"), QLatin1String(">"));
  s.replace(QLatin1String("&lt;"), QLatin1String("<"));
  s.replace(QLatin1String("&amp;"), QLatin1String("&"));
}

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
  static const QHash<char32_t, char> reverse = [] {
    QHash<char32_t, char> table;
    for (int i = 0; i < 128; ++i) {
      table.insert(kCp437Upper[static_cast<size_t>(i)], static_cast<char>(128 + i));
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
  if (decoder.hasError()) {
    return QString::fromLatin1(bytes);
  }
  return text;
}
