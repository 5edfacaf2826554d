#include "support/YencEncoder.h"

#include <cstdio>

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

} // namespace

void YencEncoder::encodeLines(const std::uint8_t *data, std::size_t length,
                              std::string &out) const {
  // Worst case: every byte escaped, plus a stuffing dot and CR LF per line.
  const std::size_t lines = length / (m_lineLength / 2 > 0 ? m_lineLength / 2 : 1) + 2;
  const std::size_t start = out.size();
  out.resize(start + 2 * length + 3 * lines);
  char *cursor = out.data() + start;
  encode(
      data, length, m_lineLength, m_dotStuff,
      [&cursor](const char *bytes, int count) {
        for (int i = 0; i < count; ++i) {
          *cursor++ = bytes[i];
        }
      },
      [&cursor] {
        *cursor++ = '\r';
        *cursor++ = '\n';
      });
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
