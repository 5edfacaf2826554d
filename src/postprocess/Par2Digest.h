#pragma once

#include "engine/decode/Md5Context.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>

// A 16-byte MD5 digest or PAR2 id.
using TPar2Digest = std::array<quint8, 16>;

TPar2Digest Par2DigestFrom(const QByteArray &Bytes); // first 16 bytes, zero-filled
QByteArray Par2DigestBytes(const TPar2Digest &Digest);
QString Par2DigestHex(const TPar2Digest &Digest); // 32 lower-case hex digits
bool Par2DigestIsZero(const TPar2Digest &Digest);

// The MD5 of one buffer; the digests are the decoder's own (TMd5Context),
// so that a file's digest from its assembly and one computed here compare.
TPar2Digest Par2Md5(const void *Data, size_t Len);

// A running MD5 over pieces.
class TPar2Md5 {
public:
  void update(const void *Data, size_t Len) { m_ctx.update(Data, Len); }
  TPar2Digest finish() { return Par2DigestFrom(m_ctx.finish()); } // starts again afterwards

private:
  TMd5Context m_ctx;
};
