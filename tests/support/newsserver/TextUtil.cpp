/*
 * Helpers that split, compare and match text and parse numbers, treating letters as ASCII whatever
 * the locale. splitWords and trim return views into the caller's text, which must outlive them.
 * wildmat cuts its list at commas and lets matchOne judge each pattern.
 */
#include "TextUtil.h"

#include <charconv>

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

char upperChar(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Matches one pattern (no commas) against text.
bool matchOne(std::string_view text, std::string_view pattern) {
  std::size_t t = 0;
  std::size_t p = 0;
  // Position of the latest '*' and the text position where its match ends. On a mismatch that star
  // takes one more character and matching resumes behind it: for "aab" and "*ab", 'b' fails on the
  // second 'a', so the star takes the first 'a' and "ab" then fits.
  std::size_t starP = std::string_view::npos;
  std::size_t starT = 0;
  while (t < text.size()) {
    bool advanced = false;
    if (p < pattern.size()) {
      const char pc = pattern[p];
      if (pc == '*') {
        starP = p++;
        starT = t;
        continue;
      }
      if (pc == '?') {
        ++p;
        ++t;
        advanced = true;
      } else if (pc == '[') {
        std::size_t q = p + 1;
        const bool negate = q < pattern.size() && pattern[q] == '^';
        if (negate) {
          ++q;
        }
        bool found = false;
        bool first = true;
        // first lets a ']' directly after "[" or "[^" count as a member, so "[]a]" matches ']' or
        // 'a'.
        while (q < pattern.size() && (first || pattern[q] != ']')) {
          first = false;
          if (q + 2 < pattern.size() && pattern[q + 1] == '-' && pattern[q + 2] != ']') {
            found = found || (text[t] >= pattern[q] && text[t] <= pattern[q + 2]);
            q += 3;
          } else {
            found = found || text[t] == pattern[q];
            ++q;
          }
        }
        // A set without its closing ']' leaves q at the end and matches nothing, even when
        // negated.
        if (q < pattern.size() && found != negate) {
          p = q + 1;
          ++t;
          advanced = true;
        }
      } else if (pc == text[t]) {
        ++p;
        ++t;
        advanced = true;
      }
    }
    if (!advanced) {
      if (starP == std::string_view::npos) {
        return false;
      }
      p = starP + 1;
      t = ++starT;
    }
  }
  // With the text used up, only stars may remain, since they can match nothing.
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

} // namespace

std::vector<std::string_view> splitWords(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isBlank(text[i])) {
      ++i;
    }
    const std::size_t start = i;
    while (i < text.size() && !isBlank(text[i])) {
      ++i;
    }
    // Trailing blanks would otherwise add an empty word.
    if (i > start) {
      words.push_back(text.substr(start, i - start));
    }
  }
  return words;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char &c : out) {
    c = upperChar(c);
  }
  return out;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upperChar(a[i]) != upperChar(b[i])) {
      return false;
    }
  }
  return true;
}

bool parseInt(std::string_view text, long long &value) {
  if (text.empty()) {
    return false;
  }
  // The whole text must be a number: "12x", "+5" and " 5" all fail. value may have changed even
  // then, as "12x" stores 12, so callers must check the result first.
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool wildmat(std::string_view text, std::string_view patterns) {
  // The last pattern that matches decides: a match of "!pat" excludes.
  bool matched = false;
  std::size_t start = 0;
  // For "a*,!ab" the text "ab" matches first and is then excluded, while "ac" stays matched. An
  // empty list counts as one empty pattern, which only empty text matches.
  while (start <= patterns.size()) {
    std::size_t comma = patterns.find(',', start);
    if (comma == std::string_view::npos) {
      comma = patterns.size();
    }
    std::string_view one = patterns.substr(start, comma - start);
    const bool negate = !one.empty() && one.front() == '!';
    if (negate) {
      one.remove_prefix(1);
    }
    if (matchOne(text, one)) {
      matched = !negate;
    }
    start = comma + 1;
  }
  return matched;
}

std::string shownCommand(std::string_view line) {
  if (upper(line.substr(0, 13)) == "AUTHINFO PASS") {
    return "AUTHINFO PASS ****";
  }
  return std::string(line);
}
