#include "engine/decode/ArticleFileName.h"

#include "foundation/FileNames.h"

#include <QStringDecoder>

#include <algorithm>

QString ArticleHeaderText(QByteArrayView Bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(Bytes);
  if (!utf8.hasError())
    return text;
  return QString::fromLatin1(Bytes.data(), Bytes.size());
}

QString ArticleSafeFileName(const QString &Raw) {
  // The last part of a path is what the poster meant as the name; the
  // folders before it are dropped rather than glued onto it.
  const qsizetype slash =
      std::max(Raw.lastIndexOf(QLatin1Char('/')), Raw.lastIndexOf(QLatin1Char('\\')));
  return SafeFileName(slash >= 0 ? Raw.mid(slash + 1) : Raw);
}
