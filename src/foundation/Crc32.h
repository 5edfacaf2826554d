#pragma once

#include <QtGlobal>

#include <array>

// The table of the reflected CRC-32 polynomial 0xEDB88320: entry i is i shifted
// right eight times, each shift XORed with the polynomial when the bit shifted
// out was 1.
extern const std::array<quint32, 256> CRC32Table;

// The table walk without inversions: for each byte b,
// CRC := CRC32Table[(CRC xor b) and 0xFF] xor (CRC shr 8). Used for the 32-bit
// item keys of the queue maps. In terms of zlib:
//   UpdateCRC32Raw(c, buf, len) == ~crc32(~c, buf, len)   (32-bit complements)
// so UpdateCRC32Raw(0, "abc", 3) == 0xCA6598D0. Returns CRC unchanged when
// Buffer is null or Len <= 0.
quint32 UpdateCRC32Raw(quint32 CRC, const void *Buffer, qint64 Len);

// The standard CRC-32 (IEEE 802.3, zlib's crc32): ~UpdateCRC32Raw(~CRC, ...).
// Start from 0 and feed the data in pieces of any size, passing each result
// to the next call. Returns CRC unchanged when Buffer is null or Len <= 0.
quint32 UpdateCRC32(quint32 CRC, const void *Buffer, qint64 Len);
