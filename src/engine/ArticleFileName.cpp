#include "engine/ArticleFileName.h"

#include <QStringDecoder>
#include <QStringList>

namespace {

// Windows' name rules, so that names stay portable: blanks trimmed, forbidden
// and control characters and byte 255 removed, trailing dots removed, a
// reserved device name prefixed with '_'.
QString localSafeFileName(const QString &name) {
  static const QString forbidden = QStringLiteral("\"*/:<>?\\|");
  QString trimmed = name;
  // Trim blanks and control characters at both ends.
  qsizetype b = 0, e = trimmed.size();
  while (b < e && trimmed.at(b).unicode() <= 32)
    ++b;
  while (e > b && trimmed.at(e - 1).unicode() <= 32)
    --e;
  QString out;
  out.reserve(e - b);
  for (qsizetype i = b; i < e; ++i) {
    const QChar c = trimmed.at(i);
    if (c.unicode() < 32 || c.unicode() == 0xFF || forbidden.contains(c))
      continue;
    out.append(c);
  }
  while (out.endsWith(QLatin1Char('.')))
    out.chop(1);
  if (out.size() > 2) {
    const QString stem = out.section(QLatin1Char('.'), 0, 0).toLower();
    static const QStringList reserved = {
        QStringLiteral("aux"),  QStringLiteral("con"),  QStringLiteral("prn"),
        QStringLiteral("nul"),  QStringLiteral("com1"), QStringLiteral("com2"),
        QStringLiteral("com3"), QStringLiteral("com4"), QStringLiteral("com5"),
        QStringLiteral("com6"), QStringLiteral("com7"), QStringLiteral("com8"),
        QStringLiteral("com9"), QStringLiteral("lpt1"), QStringLiteral("lpt2"),
        QStringLiteral("lpt3"), QStringLiteral("lpt4"), QStringLiteral("lpt5"),
        QStringLiteral("lpt6"), QStringLiteral("lpt7"), QStringLiteral("lpt8"),
        QStringLiteral("lpt9")};
    if (reserved.contains(stem))
      out.prepend(QLatin1Char('_'));
  }
  return out;
}

// Shortens the part before the extension until the UTF-8 form fits NAME_MAX.
QString fitNameLength(QString name) {
  constexpr qsizetype maxBytes = 255;
  if (name.toUtf8().size() <= maxBytes)
    return name;
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  QString ext = dot > 0 ? name.mid(dot) : QString();
  if (ext.toUtf8().size() > 32) // an "extension" that long is part of the name
    ext.clear();
  QString base = ext.isEmpty() ? name : name.left(dot);
  while (!base.isEmpty() && (base + ext).toUtf8().size() > maxBytes) {
    base.chop(1);
    if (!base.isEmpty() && base.back().isHighSurrogate())
      base.chop(1);
  }
  return base + ext;
}

} // namespace

QString ArticleHeaderText(QByteArrayView Bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(Bytes);
  if (!utf8.hasError())
    return text;
  return QString::fromLatin1(Bytes.data(), Bytes.size());
}

QString ArticleSafeFileName(const QString &Raw) {
  QString name = Raw;
  const qsizetype slash =
      std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
  if (slash >= 0)
    name = name.mid(slash + 1);
  return fitNameLength(localSafeFileName(name));
}
