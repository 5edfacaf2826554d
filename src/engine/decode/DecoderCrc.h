#pragma once

#include "foundation/Crc32.h"

#include <QtGlobal>

#include <zlib.h>

// The CRC-32 of A followed by B, from the CRCs of both and B's length: a part
// is checked against its own CRC and folded into the file's in one step.
inline quint32 DecoderCombineCRC32(quint32 CrcA, quint32 CrcB, qint64 LenB) {
  return quint32(crc32_combine64(CrcA, CrcB, LenB));
}
