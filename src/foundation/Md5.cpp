/*
 * Hashes bytes to hexadecimal text; the QString overload encodes first, then calls the other.
 */
#include "foundation/Md5.h"

#include <QCryptographicHash>

QString mdig5(const QByteArray &data) {
  return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

QString mdig5(const QString &text) {
  return mdig5(text.toUtf8());
}
