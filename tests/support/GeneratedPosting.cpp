/*
 * Makes the contents and articles of postings that exist only as numbers: a seed, a file size, a
 * part size and an optional name. The message id carries all of them, so parsing an id is enough
 * to rebuild its article with no stored data. File bytes come from a function of seed and
 * position, which lets parts be made in any order and still fit together. The article builder
 * wraps one part in headers and yEnc lines, and the NZB builder runs it over every part to list
 * ids and sizes.
 */
#include "support/GeneratedPosting.h"

#include "support/YencEncoder.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <zlib.h>

namespace testsupport {

namespace {

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;
// Used both for the line= field and for the encoder, which have to agree.
constexpr int kLineLength = 128;

inline std::uint64_t splitmix64(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Computes a word from its index alone, without the ones before it. The + 1 matters for seed 0:
// splitmix64(0) is 0, so the first word would be zero without it. Sums and products wrap at 64
// bits by design of the unsigned type.
inline std::uint64_t word(std::uint64_t seed, std::uint64_t index) {
  return splitmix64(seed + (index + 1) * kGolden);
}

bool nameCharOk(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

bool parseNumber(std::string_view text, std::uint64_t &value) {
  // 20 digits is the longest a 64-bit number can be. Larger values of that length are turned down
  // by from_chars, and the end pointer check rejects text with anything after the digits.
  if (text.empty() || text.size() > 20) {
    return false;
  }
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// Handles each character once, so the '&' of an entity just written is not escaped again. The
// apostrophe can stay, as the attributes here use double quotes.
std::string xmlEscape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '&':
      out += "&amp;";
      break;
    case '"':
      out += "&quot;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

std::string subjectOf(const GeneratedPart &part) {
  return "\"" + part.posting.fileName() + "\" yEnc (" + std::to_string(part.partNumber) + "/" +
         std::to_string(part.posting.partCount()) + ")";
}

} // namespace

std::uint32_t GeneratedPosting::partCount() const {
  if (partSize == 0) {
    return 0;
  }
  // Rounds up: 2,500,000 bytes in parts of 1,000,000 give 3,499,999 / 1,000,000 = 3. A part size
  // of 0 was caught above, before it could divide.
  return static_cast<std::uint32_t>((fileSize + partSize - 1) / partSize);
}

std::string GeneratedPosting::fileName() const {
  return name.empty() ? "gen-" + std::to_string(seed) + ".bin" : name;
}

// Seed 7, 1000 bytes, part 2, part size 400 and the name a.bin give gen.7.1000.2.400.a.bin before
// the '@'. The name comes last because it may hold dots itself. parseGeneratedMessageId reads this
// order back, so the two must change together.
std::string GeneratedPosting::messageId(std::uint32_t partNumber) const {
  std::string id = "gen." + std::to_string(seed) + "." + std::to_string(fileSize) + "." +
                   std::to_string(partNumber) + "." + std::to_string(partSize);
  if (!name.empty()) {
    id += "." + name;
  }
  return id + "@" + kGeneratedDomain;
}

bool GeneratedPosting::isValid() const {
  if (fileSize == 0 || fileSize > kMaxGeneratedFileSize || partSize == 0 ||
      partSize > kMaxGeneratedPartSize || name.size() > 200) {
    return false;
  }
  // The allowed characters exclude '@', '<', '>' and blanks, so a name can't break the message id
  // or the article's header lines. An empty name passes; fileName() then makes one from the seed.
  return std::all_of(name.begin(), name.end(), nameCharOk);
}

std::uint64_t GeneratedPart::length() const {
  const std::uint64_t begin = offset();
  // The last part may be shorter than partSize. The offset must not lie past fileSize, since the
  // unsigned subtraction would wrap.
  return std::min<std::uint64_t>(posting.partSize, posting.fileSize - begin);
}

// Accepts an id with or without angle brackets and returns nothing unless it names a part that
// exists.
std::optional<GeneratedPart> parseGeneratedMessageId(std::string_view id) {
  if (id.size() >= 2 && id.front() == '<' && id.back() == '>') {
    id = id.substr(1, id.size() - 2);
  }
  const std::string suffix = std::string("@") + kGeneratedDomain;
  // The length check comes first: it keeps prefix and suffix from overlapping and makes the substr
  // calls below valid.
  if (id.size() <= suffix.size() + 4 || id.substr(0, 4) != "gen." ||
      id.substr(id.size() - suffix.size()) != suffix) {
    return std::nullopt;
  }
  std::string_view rest = id.substr(4, id.size() - 4 - suffix.size());
  std::uint64_t numbers[4];
  // Takes four numbers off the front. For 7.1000.2.400.a.bin they are 7, 1000, 2 and 400, and rest
  // ends as a.bin. Without a further dot the field is all that is left, and rest becomes empty.
  for (int i = 0; i < 4; ++i) {
    const std::size_t dot = rest.find('.');
    const std::string_view field = rest.substr(0, dot);
    if (!parseNumber(field, numbers[i])) {
      return std::nullopt;
    }
    rest = dot == std::string_view::npos ? std::string_view() : rest.substr(dot + 1);
    if (dot != std::string_view::npos && i == 3 && rest.empty()) {
      return std::nullopt; // a trailing dot without a name
    }
    // The text ended before all four numbers were read.
    if (dot == std::string_view::npos && i < 3) {
      return std::nullopt;
    }
  }
  GeneratedPart part;
  part.posting.seed = numbers[0];
  part.posting.fileSize = numbers[1];
  // Cutting a larger number to 32 bits could turn it into a valid size; 0 makes isValid() refuse
  // it instead.
  part.posting.partSize =
      numbers[3] > kMaxGeneratedPartSize ? 0 : static_cast<std::uint32_t>(numbers[3]);
  part.posting.name = std::string(rest);
  // isValid() has to come first, since partCount() means little for refused sizes. Parts count
  // from 1.
  if (!part.posting.isValid() || numbers[2] == 0 || numbers[2] > part.posting.partCount()) {
    return std::nullopt;
  }
  part.partNumber = static_cast<std::uint32_t>(numbers[2]);
  // Only the canonical spelling (no leading zeros, no sign) names a part, so
  // every part has exactly one message id.
  if (part.posting.messageId(part.partNumber) != id) {
    return std::nullopt;
  }
  return part;
}

// Any range can be asked for by itself: two calls over neighbouring ranges give the same bytes as
// one call over both. Offset 13 starts in word 1 with 5 bytes skipped, so the first step copies 3
// bytes and reaches offset 16.
void fillGenerated(std::uint64_t seed, std::uint64_t offset, std::uint8_t *out,
                   std::size_t length) {
  std::uint64_t index = offset / 8;
  std::size_t skip = offset % 8;
  if constexpr (std::endian::native == std::endian::little) {
    // Whole words straight into place: the bytes are the word's little-endian bytes.
    if (skip == 0) {
      for (; length >= 8; length -= 8, out += 8) {
        const std::uint64_t value = word(seed, index++);
        std::memcpy(out, &value, 8);
      }
    }
  }
  // Handles what the fast path left: ranges that start inside a word, tails under 8 bytes, and
  // everything on big-endian machines. Shifting the bytes out fixes their order, so contents are
  // the same on each platform.
  while (length > 0) {
    const std::uint64_t value = word(seed, index++);
    std::uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) {
      bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    const std::size_t take = std::min<std::size_t>(8 - skip, length);
    std::memcpy(out, bytes + skip, take);
    out += take;
    length -= take;
    // Only the first word can be entered in the middle.
    skip = 0;
  }
}

std::vector<std::uint8_t> generatedBytes(std::uint64_t seed, std::uint64_t offset,
                                         std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  fillGenerated(seed, offset, bytes.data(), length);
  return bytes;
}

// Carries the checksum from chunk to chunk, so memory use stays at 1 MiB at most. A length of 0
// returns 0, the CRC-32 of no data.
std::uint32_t generatedCrc32(std::uint64_t seed, std::uint64_t offset, std::uint64_t length) {
  constexpr std::size_t kChunk = 1 << 20;
  std::vector<std::uint8_t> buffer(
      static_cast<std::size_t>(std::min<std::uint64_t>(length, kChunk)));
  uLong crc = crc32(0L, Z_NULL, 0);
  while (length > 0) {
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(length, kChunk));
    fillGenerated(seed, offset, buffer.data(), take);
    crc = crc32(crc, buffer.data(), static_cast<uInt>(take));
    offset += take;
    length -= take;
  }
  return static_cast<std::uint32_t>(crc);
}

// The caller passes fileCrc because working it out means generating the whole file, too much to
// repeat for each part. In a single-part article it is the only checksum written. The part must be
// a valid one, as its offset and length are used unchecked.
GeneratedArticle buildGeneratedArticle(const GeneratedPart &part, std::uint32_t fileCrc,
                                       const std::string &group, bool dotStuff) {
  const GeneratedPosting &posting = part.posting;
  const std::vector<std::uint8_t> data =
      generatedBytes(posting.seed, part.offset(), static_cast<std::size_t>(part.length()));
  const std::uint32_t partCrc = static_cast<std::uint32_t>(
      crc32(crc32(0L, Z_NULL, 0), data.data(), static_cast<uInt>(data.size())));
  const bool multiPart = posting.partCount() > 1;

  // Head, empty line and body in one buffer: the server sends it as it is.
  GeneratedArticle article;
  std::string &text = article.text;
  text = "Path: " + std::string(kGeneratedDomain) + "!not-for-mail\r\n" +
         "From: " + kGeneratedPoster + "\r\n" + "Newsgroups: " + group + "\r\n" +
         "Subject: " + subjectOf(part) + "\r\n" + "Message-ID: <" +
         posting.messageId(part.partNumber) + ">\r\n" + "Date: Mon, 01 Jan 2024 00:00:00 +0000\r\n";
  // Counts the head with its last line break but without the empty line, so the body starts at
  // headLength + 2.
  article.headLength = text.size();
  text += "\r\n";
  if (multiPart) {
    text += "=ybegin part=" + std::to_string(part.partNumber) +
            " total=" + std::to_string(posting.partCount()) +
            " line=" + std::to_string(kLineLength) + " size=" + std::to_string(posting.fileSize) +
            " name=" + posting.fileName() + "\r\n";
    // yEnc ranges are 1-based and inclusive: offset 400 with length 400 becomes begin=401 end=800.
    text += "=ypart begin=" + std::to_string(part.offset() + 1) +
            " end=" + std::to_string(part.offset() + part.length()) + "\r\n";
  } else {
    text += "=ybegin line=" + std::to_string(kLineLength) +
            " size=" + std::to_string(posting.fileSize) + " name=" + posting.fileName() + "\r\n";
  }
  YencEncoder(kLineLength, dotStuff).encodeLines(data.data(), data.size(), text);
  if (multiPart) {
    text += "=yend size=" + std::to_string(part.length()) +
            " part=" + std::to_string(part.partNumber) + " pcrc32=" + yencCrcText(partCrc) +
            " crc32=" + yencCrcText(fileCrc) + "\r\n";
  } else {
    text +=
        "=yend size=" + std::to_string(part.length()) + " crc32=" + yencCrcText(fileCrc) + "\r\n";
  }
  return article;
}

std::string generatedNzb(const std::vector<GeneratedPosting> &postings, const std::string &group) {
  std::string nzb = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                    "<!DOCTYPE nzb PUBLIC \"-//newzBin//DTD NZB 1.1//EN\" "
                    "\"http://www.newzbin.com/DTD/nzb/nzb-1.1.dtd\">\n"
                    "<nzb xmlns=\"http://www.newzbin.com/DTD/2003/nzb\">\n";
  for (const GeneratedPosting &posting : postings) {
    // Computed once per posting and shared by its parts.
    const std::uint32_t fileCrc = generatedCrc32(posting.seed, 0, posting.fileSize);
    GeneratedPart first{posting, 1};
    // The date is the Unix time of the Date header that buildGeneratedArticle writes, 1 January
    // 2024 at midnight UTC; change both together. The subject is that of part 1.
    nzb += " <file poster=\"" + xmlEscape(kGeneratedPoster) + "\" date=\"1704067200\" subject=\"" +
           xmlEscape(subjectOf(first)) + "\">\n";
    nzb += "  <groups>\n   <group>" + xmlEscape(group) + "</group>\n  </groups>\n  <segments>\n";
    for (std::uint32_t n = 1; n <= posting.partCount(); ++n) {
      // Builds each article in full just to learn its size, so a large posting takes time here.
      // The size covers head, empty line and body, without dot-stuffing.
      const GeneratedArticle article = buildGeneratedArticle({posting, n}, fileCrc, group, false);
      const std::size_t bytes = article.text.size();
      nzb += "   <segment bytes=\"" + std::to_string(bytes) + "\" number=\"" + std::to_string(n) +
             "\">" + xmlEscape(posting.messageId(n)) + "</segment>\n";
    }
    nzb += "  </segments>\n </file>\n";
  }
  nzb += "</nzb>\n";
  return nzb;
}

} // namespace testsupport
