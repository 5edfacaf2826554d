#pragma once

#include <QtGlobal>

#include <cstddef>
#include <zlib.h>

// The standard CRC-32 (IEEE 802.3, zlib's) over any length; start from 0 and
// feed the data in pieces.
inline quint32 DecoderUpdateCRC32(quint32 Crc, const void *Data, size_t Len) {
  const Bytef *p = static_cast<const Bytef *>(Data);
  uLong c = Crc;
  while (Len > 0) {
    const uInt n = Len > (1u << 30) ? (1u << 30) : uInt(Len);
    c = crc32(c, p, n);
    p += n;
    Len -= n;
  }
  return quint32(c);
}

// The CRC-32 of A followed by B, from the CRCs of both and B's length.
inline quint32 DecoderCombineCRC32(quint32 CrcA, quint32 CrcB, qint64 LenB) {
  return quint32(crc32_combine64(CrcA, CrcB, LenB));
}
