/*
 * Turns code page 437 bytes into a QString and finds the web addresses in a line of text. Both
 * decoders run the same loop, which writes one UTF-16 unit per byte, so a byte's offset is also
 * its index in the text. Link positions count in those units too. linkAt works out the line's
 * links again on each call, so nothing is kept between calls.
 */
#include "shell/NfoText.h"

#include "foundation/Cp437.h"

#include <QRegularExpression>

namespace {

// The DOS screen's pictures of the control bytes; NUL shows as a blank.
constexpr char16_t ControlGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
constexpr char16_t DeleteGlyph = 0x2302;

QString decode(const QByteArray &bytes, bool glyphs) {
  // Left unfilled because the loop below writes every position.
  QString text(bytes.size(), Qt::Uninitialized);
  QChar *out = text.data();
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    char16_t u = Cp437ToUnicode(b);
    if (glyphs && b < 0x20 && b != '\t' && b != '\n' && b != '\r') {
      u = ControlGlyphs[b];
    } else if (glyphs && b == 0x7F) {
      u = DeleteGlyph;
    }
    *out++ = QChar(u);
  }
  return text;
}

} // namespace

namespace NfoText {

QString decodeCp437(const QByteArray &bytes) {
  return decode(bytes, false);
}

QString displayText(const QByteArray &bytes) {
  return decode(bytes, true);
}

QList<Link> linksOf(const QString &line) {
  static const QRegularExpression address(
      QStringLiteral("\\b(?:(?:https?|ftp)://|www\\.)[^\\s\"'<>()\\[\\]{}]+"),
      QRegularExpression::CaseInsensitiveOption);
  QList<Link> links;
  for (auto it = address.globalMatch(line); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    QString text = match.captured();
    // A sentence's full stop or comma after an address is not part of it.
    while (!text.isEmpty() && QStringLiteral(".,;:!?").contains(text.back())) {
      // Repeats, so a match ending in "?!" loses both characters.
      text.chop(1);
    }
    QString target = text;
    if (target.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) {
      target.prepend(QStringLiteral("http://"));
    }
    const QUrl url(target, QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty()) {
      links.append({int(match.capturedStart()), int(text.size()), url});
    }
  }
  return links;
}

QUrl linkAt(const QString &line, int column) {
  for (const Link &link : linksOf(line)) {
    // The end is exclusive: Start 4 and Length 10 cover columns 4 to 13.
    if (column >= link.Start && column < link.Start + link.Length) {
      return link.Url;
    }
  }
  return {};
}

} // namespace NfoText
