#pragma once

#include <QList>
#include <QString>

// The token classes of the filter editor's colouring, in their fixed order.
enum class RssTokenKind { Comment, Identifier, Key, EndOfLine, Space, Test, Tst, Symbol };

struct RssToken {
  RssTokenKind Kind;
  qsizetype Start;
  qsizetype Length;
};

// Scans one line of filter text into tokens, one at a time from a position:
// blanks and control characters are space, ";" starts a comment to the end,
// runs of letters, "_" and "|" are identifiers unless the run is a lone "|"
// (key), a lone "a" (tst) or a lone "d" (test), anything else a one-character
// symbol. Runs are valued by two 256-entry tables filled once; no state is
// kept from one line to the next.
class RssFilterScanner {
public:
  explicit RssFilterScanner(const QString &line);

  // The token at the current position (EndOfLine at the end) and the step
  // past it.
  RssToken next();
  bool atEnd() const { return m_pos >= m_line.size(); }

  // Every token of a line, EndOfLine left out.
  static QList<RssToken> scan(const QString &line);
  // The characters of identifier runs (A-Z, a-z, "_", "|").
  static bool isIdentChar(QChar c);

private:
  QString m_line;
  qsizetype m_pos = 0;
};
