/*
 * Encodes and decodes URL form text byte by byte. The QString overloads go through UTF-8 and call
 * the QByteArray ones, so one character can become several escapes.
 */
#include "foundation/UrlCoding.h"

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// '+' and '%' are absent here, so they are escaped and cannot be confused with a coded blank or an
// escape.
bool keptAsIs(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
         c == '-' || c == '.' || c == '@' || c == '_';
}

} // namespace

QByteArray UrlEncode(const QByteArray &S) {
  static const char digits[] = "0123456789ABCDEF";
  QByteArray out;
  out.reserve(S.size() * 3);
  for (char c : S) {
    if (keptAsIs(c)) {
      out.append(c);
    } else if (c == ' ') {
      out.append('+');
    } else {
      // char may be signed; without the cast a byte above 127 would give a negative index.
      const auto b = static_cast<unsigned char>(c);
      out.append('%');
      out.append(digits[b >> 4]);
      out.append(digits[b & 0x0F]);
    }
  }
  return out;
}

QString UrlEncode(const QString &S) {
  return QString::fromLatin1(UrlEncode(S.toUtf8()));
}

QByteArray UrlDecode(const QByteArray &S) {
  QByteArray out;
  out.reserve(S.size());
  for (qsizetype i = 0; i < S.size(); ++i) {
    const char c = S.at(i);
    if (c == '+') {
      out.append(' ');
    } else if (c == '%') {
      if (i + 1 < S.size() && S.at(i + 1) == '%') {
        out.append('%');
        ++i;
        continue;
      }
      // Decoding stops, but what was decoded so far is returned: "ab%4" gives "ab".
      if (i + 2 >= S.size()) {
        break;
      }
      const int hi = hexValue(S.at(i + 1));
      const int lo = hexValue(S.at(i + 2));
      if (hi < 0 || lo < 0) {
        break;
      }
      // For "%4a" hi is 4 and lo is 10, which gives byte 74, the letter 'J'.
      out.append(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.append(c);
    }
  }
  return out;
}

QString UrlDecode(const QString &S) {
  return QString::fromUtf8(UrlDecode(S.toUtf8()));
}
