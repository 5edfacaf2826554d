#include "foundation/Crc32.h"

#include <zlib.h>

namespace {

constexpr std::array<quint32, 256> makeTable() {
  std::array<quint32, 256> table{};
  for (quint32 i = 0; i < 256; ++i) {
    quint32 c = i;
    for (int k = 0; k < 8; ++k) {
      c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    table[i] = c;
  }
  return table;
}

} // namespace

constinit const std::array<quint32, 256> CRC32Table = makeTable();

// Both forms run on zlib's crc32, which walks the same table eight bytes at a
// time; the raw form only removes zlib's inversions on the way in and out.
quint32 UpdateCRC32(quint32 CRC, const void *Buffer, qint64 Len) {
  if (!Buffer || Len <= 0) {
    return CRC;
  }
  return quint32(crc32_z(CRC, static_cast<const Bytef *>(Buffer), z_size_t(Len)));
}

quint32 UpdateCRC32Raw(quint32 CRC, const void *Buffer, qint64 Len) {
  if (!Buffer || Len <= 0) {
    return CRC;
  }
  return ~quint32(crc32_z(~CRC, static_cast<const Bytef *>(Buffer), z_size_t(Len)));
}
