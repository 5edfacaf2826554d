/*
 * Converts 16-byte digests between bytes, array and hex text, and hashes a buffer in one go
 * through TMd5Context.
 */
#include "postprocess/Par2Digest.h"

#include <cstring>

TPar2Digest Par2DigestFrom(const QByteArray &Bytes) {
  // The array starts zeroed because memcpy below overwrites only as many bytes as a short input
  // holds.
  TPar2Digest d{};
  std::memcpy(d.data(), Bytes.constData(), size_t(qMin<qsizetype>(16, Bytes.size())));
  return d;
}

QByteArray Par2DigestBytes(const TPar2Digest &Digest) {
  return QByteArray(reinterpret_cast<const char *>(Digest.data()), 16);
}

QString Par2DigestHex(const TPar2Digest &Digest) {
  return QString::fromLatin1(Par2DigestBytes(Digest).toHex());
}

bool Par2DigestIsZero(const TPar2Digest &Digest) {
  for (const quint8 b : Digest) {
    if (b) {
      return false;
    }
  }
  return true;
}

TPar2Digest Par2Md5(const void *Data, size_t Len) {
  TMd5Context ctx;
  ctx.update(Data, Len);
  return Par2DigestFrom(ctx.finish());
}
