#include "foundation/ReleaseToken.h"

#include <QRegularExpression>

QString releaseToken(const QString &text) {
  static const QRegularExpression pattern(
      QStringLiteral(
          "(^|\\x20|\\x5b|\\x22)(\\x28|\\x29|\\w|\\x2e|\\x2d)+\\x2d\\w+($|\\x20|\\x5d|\\x22)"),
      QRegularExpression::UseUnicodePropertiesOption);
  const QRegularExpressionMatch m = pattern.match(text);
  if (!m.hasMatch()) {
    return {};
  }
  // Between the delimiter before it and the one after it.
  return text.mid(m.capturedEnd(1), m.capturedStart(3) - m.capturedEnd(1));
}
