/*
 * Splits a line of filter text into coloured tokens by looking at the character at the current
 * position and consuming as much as belongs with it. Identifier runs are classified by the sum of
 * their letter values together with their length, both drawn from shared lookup tables. scan
 * drives next until the end and collects what it returns.
 */
#include "rss/RssFilterScanner.h"

#include <array>

namespace {

struct ScanTables {
  std::array<bool, 256> ident{};
  std::array<int, 256> value{};
  ScanTables() {
    // Adding 32 turns an ASCII capital into its small letter, so "A" and "a" both get 1, and "Z"
    // and "z" both 26.
    for (int c = 'A'; c <= 'Z'; ++c) {
      ident[c] = ident[c + 32] = true;
      value[c] = value[c + 32] = c - 'A' + 1;
    }
    ident['_'] = true;
    value['_'] = 31;
    ident['|'] = true;
    value['|'] = 0;
  }
};

const ScanTables &tables() {
  // Built on the first call and read only afterwards, so all scanners share it.
  static const ScanTables t;
  return t;
}

int letterValue(QChar c) {
  return c.unicode() < 256 ? tables().value[c.unicode()] : 0;
}

// The run equals `word` (one character here) through the letter values, so
// letters compare without regard to case.
bool runIs(const QString &line, qsizetype start, qsizetype length, char word) {
  return length == 1 && letterValue(line.at(start)) == letterValue(QLatin1Char(word)) &&
         line.at(start).toLower() == QLatin1Char(word);
}

} // namespace

RssFilterScanner::RssFilterScanner(const QString &line) : m_line(line) {}

bool RssFilterScanner::isIdentChar(QChar c) {
  return c.unicode() < 256 && tables().ident[c.unicode()];
}

RssToken RssFilterScanner::next() {
  const qsizetype start = m_pos;
  // A null character ends the line too. The position does not move, so further calls give the same
  // answer.
  if (atEnd() || m_line.at(m_pos).isNull()) {
    return {RssTokenKind::EndOfLine, start, 0};
  }
  const QChar c = m_line.at(m_pos);
  if (c == QLatin1Char('\r')) {
    ++m_pos;
    if (!atEnd() && m_line.at(m_pos) == QLatin1Char('\n')) {
      ++m_pos;
    }
    return {RssTokenKind::Space, start, m_pos - start};
  }
  if (c == QLatin1Char('\n')) {
    ++m_pos;
    return {RssTokenKind::Space, start, 1};
  }
  if (c.unicode() >= 1 && c.unicode() <= 32) {
    // The run stops before CR or LF, since a line break forms a token of its own.
    while (!atEnd() && m_line.at(m_pos).unicode() >= 1 && m_line.at(m_pos).unicode() <= 32 &&
           m_line.at(m_pos) != QLatin1Char('\r') && m_line.at(m_pos) != QLatin1Char('\n')) {
      ++m_pos;
    }
    return {RssTokenKind::Space, start, m_pos - start};
  }
  if (c == QLatin1Char(';')) {
    m_pos = m_line.size();
    return {RssTokenKind::Comment, start, m_pos - start};
  }
  if (isIdentChar(c)) {
    int value = 0;
    while (!atEnd() && isIdentChar(m_line.at(m_pos))) {
      value += letterValue(m_line.at(m_pos));
      ++m_pos;
    }
    const qsizetype length = m_pos - start;
    RssTokenKind kind = RssTokenKind::Identifier;
    // The sum alone is not enough: "aaaa" adds up to 4 like "d", and "|a" to 1 like "a". The
    // length check keeps both plain identifiers.
    if (value == 0 && length == 1) {
      kind = RssTokenKind::Key; // a lone "|"
    } else if (value == 1 && runIs(m_line, start, length, 'a')) {
      kind = RssTokenKind::Tst;
    } else if (value == 4 && runIs(m_line, start, length, 'd')) {
      kind = RssTokenKind::Test;
    }
    return {kind, start, length};
  }
  // A surrogate pair is taken whole, so a character outside the basic plane gives one symbol of
  // length 2.
  m_pos += c.isHighSurrogate() && m_pos + 1 < m_line.size() ? 2 : 1;
  return {RssTokenKind::Symbol, start, m_pos - start};
}

QList<RssToken> RssFilterScanner::scan(const QString &line) {
  RssFilterScanner scanner(line);
  QList<RssToken> tokens;
  // Ends because every other kind of token moves the position forward by at least one.
  for (RssToken t = scanner.next(); t.Kind != RssTokenKind::EndOfLine; t = scanner.next()) {
    tokens << t;
  }
  return tokens;
}
