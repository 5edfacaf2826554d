#include "support/YencEncoder.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace testsupport {

namespace {

inline bool alwaysCritical(std::uint8_t c) {
  return c == 0 || c == '\n' || c == '\r' || c == '=';
}
inline bool edgeCritical(std::uint8_t c) {
  return c == '\t' || c == ' ';
}

// Runs the encoder over data, calling emit(bytes, count) for the output and
// lineEnd() after each line. One routine for both the encoder and the sizer.
template <typename Emit, typename LineEnd>
void encode(const std::uint8_t *data, std::size_t length, int lineLength, bool dotStuff,
            Emit &&emit, LineEnd &&lineEnd) {
  int column = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t c = static_cast<std::uint8_t>(data[i] + 42);
    const bool last = (i + 1 == length);
    const bool endsLine = last || column + 1 >= lineLength;
    if (alwaysCritical(c) || (edgeCritical(c) && (column == 0 || endsLine))) {
      const char escaped[2] = {'=', static_cast<char>(c + 64)};
      emit(escaped, 2);
      column += 2;
    } else {
      if (column == 0 && c == '.' && dotStuff) {
        emit(".", 1);
      }
      const char plain = static_cast<char>(c);
      emit(&plain, 1);
      column += 1;
    }
    if (column >= lineLength || last) {
      lineEnd();
      column = 0;
    }
  }
}

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Byte-wise (x + 42) mod 256 over a word, without carries between bytes.
inline std::uint64_t addToEachByte42(std::uint64_t x) {
  return ((x & ~kHighBits) + 42 * kOnes) ^ (x & kHighBits);
}

inline std::uint64_t hasZeroByte(std::uint64_t v) {
  return (v - kOnes) & ~v & kHighBits;
}

// The high bit of each byte that needs an escape; above the lowest one the
// flags may be false (a borrow), the lowest is always right.
inline std::uint64_t criticalBytes(std::uint64_t v) {
  return hasZeroByte(v) | hasZeroByte(v ^ ('\n' * kOnes)) | hasZeroByte(v ^ ('\r' * kOnes)) |
         hasZeroByte(v ^ ('=' * kOnes));
}

} // namespace

void YencEncoder::encodeLines(const std::uint8_t *data, std::size_t length,
                              std::string &out) const {
  // Worst case: every byte escaped, plus a stuffing dot and CR LF per line.
  const std::size_t lines = length / static_cast<std::size_t>(std::max(m_lineLength / 2, 1)) + 2;
  const std::size_t start = out.size();
  out.resize(start + 2 * length + 3 * lines);
  char *cursor = out.data() + start;
  const int lastColumn = m_lineLength - 1;
  std::size_t i = 0;
  while (i < length) {
    // One line: the first and the last character also escape TAB and space.
    int column = 0;
    auto put = [&cursor, &column](std::uint8_t c, bool edge) {
      if (alwaysCritical(c) || (edge && edgeCritical(c))) {
        cursor[0] = '=';
        cursor[1] = static_cast<char>(c + 64);
        cursor += 2;
        column += 2;
      } else {
        *cursor++ = static_cast<char>(c);
        ++column;
      }
    };
    std::uint8_t c = static_cast<std::uint8_t>(data[i++] + 42);
    if (c == '.' && m_dotStuff) {
      *cursor++ = '.';
    }
    put(c, true);
    while (column < lastColumn && i + 1 < length) {
      // Eight characters at a time while none needs an escape (the usual case).
      if (column + 8 <= lastColumn && i + 8 < length) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        const std::uint64_t shifted = addToEachByte42(word);
        const std::uint64_t critical = criticalBytes(shifted);
        // The lowest flag is exact: the plain characters before it go as they are.
        const int plain = critical == 0 ? 8 : std::countr_zero(critical) / 8;
        std::memcpy(cursor, &shifted, 8);
        cursor += plain;
        column += plain;
        i += static_cast<std::size_t>(plain);
        if (plain == 8) {
          continue;
        }
        c = static_cast<std::uint8_t>(data[i++] + 42);
        cursor[0] = '=';
        cursor[1] = static_cast<char>(c + 64);
        cursor += 2;
        column += 2;
        continue;
      }
      c = static_cast<std::uint8_t>(data[i++] + 42);
      if (alwaysCritical(c)) {
        cursor[0] = '=';
        cursor[1] = static_cast<char>(c + 64);
        cursor += 2;
        column += 2;
      } else {
        *cursor++ = static_cast<char>(c);
        ++column;
      }
    }
    if (column < m_lineLength && i < length) {
      put(static_cast<std::uint8_t>(data[i++] + 42), true); // the line's last character
    }
    cursor[0] = '\r';
    cursor[1] = '\n';
    cursor += 2;
  }
  out.resize(static_cast<std::size_t>(cursor - out.data()));
}

std::size_t YencEncoder::encodedSize(const std::uint8_t *data, std::size_t length) const {
  std::size_t size = 0;
  encode(
      data, length, m_lineLength, false, [&size](const char *, int count) { size += count; },
      [&size] { size += 2; });
  return size;
}

std::string yencCrcText(std::uint32_t crc) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", crc);
  return text;
}

} // namespace testsupport
