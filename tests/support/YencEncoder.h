#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace testsupport {

// A small yEnc (1.3) encoder for test articles. It knows nothing of Qt, so the
// loopback news server uses it too.
//
// Escaped: NUL, LF, CR and '=' always; TAB and space at the start and the end
// of a line. A '.' at the start of a line is not escaped: with dotStuff set it
// is doubled for NNTP instead (the stuffing dot does not count towards the
// line length), so the reply exercises the client's dot-unstuffing.
class YencEncoder {
public:
  explicit YencEncoder(int lineLength = 128, bool dotStuff = false)
      : m_lineLength(lineLength), m_dotStuff(dotStuff) {}

  // Appends the data lines for data (each ended by CR LF) to out.
  void encodeLines(const std::uint8_t *data, std::size_t length, std::string &out) const;

  // Size in bytes of the lines encodeLines would append (without stuffing dots).
  std::size_t encodedSize(const std::uint8_t *data, std::size_t length) const;

  int lineLength() const { return m_lineLength; }

private:
  int m_lineLength;
  bool m_dotStuff;
};

// CRC-32 as yEnc prints it: eight upper-case hexadecimal digits.
std::string yencCrcText(std::uint32_t crc);

} // namespace testsupport
