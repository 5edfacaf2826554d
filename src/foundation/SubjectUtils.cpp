/*
 * Reads part counters and file names out of subject lines, and tests text against wildcard
 * patterns and word lists. The two counter functions scan differently: one walks back from the end
 * with a small state machine and accepts a counter without its opening bracket, the other tries
 * closing brackets from the right and wants both brackets. Both edit the caller's string in place.
 * File names come from a shared regular expression or from searches for fixed endings, and a
 * wildcard pattern is first parsed into tokens that a backtracking loop compares with the text.
 */
#include "foundation/SubjectUtils.h"

#include "foundation/FileNames.h"

#include <QRegularExpression>

#include <optional>
#include <vector>

namespace {

// Only ASCII digits count; QChar's own digit test would also accept those of other scripts.
bool isDigit(QChar c) {
  return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Empty text and values beyond 32 bits give nullopt: 2147483647 passes, 2147483648 does not.
std::optional<int> toInt32(const QString &digits) {
  bool ok = false;
  const int value = digits.toInt(&ok);
  if (!ok) {
    return std::nullopt;
  }
  return value;
}

// One element of a wildcard pattern: every element but Star matches exactly
// one character.
struct WildToken {
  enum Kind { Star, Any, Literal, Set, Never } kind;
  QChar literal;
  bool negated = false;
  std::vector<std::pair<char16_t, char16_t>> ranges;

  explicit WildToken(Kind k, QChar c = {}) : kind(k), literal(c) {}

  bool matches(QChar c) const {
    switch (kind) {
    case Any:
      return true;
    case Literal:
      return c == literal;
    case Set: {
      bool inSet = false;
      for (const auto &[lo, hi] : ranges) {
        if (c.unicode() >= lo && c.unicode() <= hi) {
          inSet = true;
          break;
        }
      }
      return inSet != negated;
    }
    // Star lands here too, so MatchWildcard has to handle it before it calls matches.
    default:
      return false;
    }
  }
};

// A run of stars becomes one token. A malformed set ends the parse with Never, which consumes no
// character, so the whole pattern then matches no text, not even an empty one.
std::vector<WildToken> parseWildcard(const QString &p) {
  std::vector<WildToken> tokens;
  for (qsizetype i = 0; i < p.size(); ++i) {
    const QChar c = p.at(i);
    if (c == QLatin1Char('*')) {
      if (tokens.empty() || tokens.back().kind != WildToken::Star) {
        tokens.emplace_back(WildToken::Star);
      }
    } else if (c == QLatin1Char('?')) {
      tokens.emplace_back(WildToken::Any);
    } else if (c == QLatin1Char('[')) {
      WildToken set(WildToken::Set);
      qsizetype j = i + 1;
      if (j >= p.size() || p.at(j) == QLatin1Char('[') || p.at(j) == QLatin1Char(']')) {
        tokens.emplace_back(WildToken::Never);
        return tokens;
      }
      if (p.at(j) == QLatin1Char('^')) {
        set.negated = true;
        ++j;
      }
      bool closed = false;
      while (j < p.size()) {
        const QChar first = p.at(j);
        if (first == QLatin1Char(']')) {
          closed = true;
          break;
        }
        // A hyphen makes a range only when a character other than ']' follows it: "[a-c]" stores a
        // to c, while "[a-]" stores 'a' and '-' singly.
        if (j + 2 < p.size() && p.at(j + 1) == QLatin1Char('-') &&
            p.at(j + 2) != QLatin1Char(']')) {
          set.ranges.emplace_back(first.unicode(), p.at(j + 2).unicode());
          j += 3;
        } else {
          set.ranges.emplace_back(first.unicode(), first.unicode());
          ++j;
        }
      }
      if (!closed) {
        tokens.emplace_back(WildToken::Never);
        return tokens;
      }
      tokens.push_back(std::move(set));
      // j stands on the ']', which the loop's own increment then steps over.
      i = j;
    } else {
      tokens.emplace_back(WildToken::Literal, c);
    }
  }
  return tokens;
}

// The lazy name part grows until an extension is followed by the closing quote or a blank, so a
// quoted "a.zip.par2" is taken whole and does not end at ".zip".
const QRegularExpression &subjectFileNameExpression() {
  // Names are matched as the characters 0x26 and above (0xFF excepted) or,
  // inside quotes, blanks as well.
  static const QRegularExpression expression(
      QStringLiteral(
          R"((\"(([\x{26}-\x{fe}\x{100}-\x{10ffff}]|\s)*?\.(par2|par|zip|rar|r[0-9]+|s[0-9]+|nfo|sfv|subs|sr[trs]|nzb|mkv|vob|mp[34]|m3u|avi|mpe?g|jpg|png|gif|pcx|tiff|tif|bmp|html|ac3|[0-9]+))\")|((\s|^)([\x{26}-\x{fe}\x{100}-\x{10ffff}]*?\.(par2|par|zip|rar|r[0-9]+|s[0-9]+|nfo|sfv|subs|sr[trs]|nzb|mkv|vob|mp[34]|m3u|avi|mpe?g|jpg|png|gif|pcx|tiff|tif|bmp|html|ac3|[0-9]+))(\s|$)))"),
      QRegularExpression::CaseInsensitiveOption);
  return expression;
}

} // namespace

// Walking from the right meets the total before the part, which is why digits are prepended. For
// "file (3/12)" the states collect "12", pass the '/', collect "3" and stop at '(', leaving "file"
// with 3 of 12.
bool ExtractPartCounter(QString &Subject, int &Part, int &Total) {
  while (!Subject.isEmpty() && Subject.back() == QLatin1Char(' ')) {
    Subject.chop(1);
  }
  Part = 1;
  Total = 1;
  if (!Subject.endsWith(QLatin1Char(')'))) {
    return false;
  }
  enum { SeekTotal, ReadTotal, SeekPart, ReadPart } state = SeekTotal;
  QString total;
  QString part;
  qsizetype counterEnd = -1;
  qsizetype counterStart = -1;
  for (qsizetype i = Subject.size() - 1; i >= 0 && counterStart < 0; --i) {
    const QChar c = Subject.at(i);
    switch (state) {
    case SeekTotal:
      if (isDigit(c)) {
        total = c;
        // The cut takes in a ')' only when it directly follows the total; otherwise it ends at the
        // last digit.
        counterEnd = (i + 1 < Subject.size() && Subject.at(i + 1) == QLatin1Char(')')) ? i + 1 : i;
        state = ReadTotal;
      }
      break;
    case ReadTotal:
      if (isDigit(c)) {
        total.prepend(c);
      } else if (c == QLatin1Char('/')) {
        state = SeekPart;
      } else {
        // These digits were no total, so the search goes on further left: in "a (1/5) (x2)" the 2
        // is dropped and 1 of 5 is found.
        total.clear();
        state = SeekTotal;
      }
      break;
    case SeekPart:
      if (isDigit(c)) {
        part = c;
        state = ReadPart;
      } else {
        total.clear();
        state = SeekTotal;
      }
      break;
    case ReadPart:
      if (isDigit(c)) {
        part.prepend(c);
      } else {
        counterStart = c == QLatin1Char('(') ? i : i + 1;
      }
      break;
    }
  }
  if (state != ReadPart) {
    return false;
  }
  // The part's digits reached the start of the subject, so the loop met no character to end them.
  if (counterStart < 0) {
    counterStart = 0;
  }
  const auto partValue = toInt32(part);
  const auto totalValue = toInt32(total);
  if (!partValue || !totalValue) {
    return false;
  }
  if (*totalValue < 1 || *partValue > *totalValue) {
    return true;
  }
  Part = *partValue;
  Total = *totalValue;
  qsizetype cutStart = counterStart;
  if (cutStart > 0 && Subject.at(cutStart - 1) == QLatin1Char(' ')) {
    --cutStart;
  }
  QString replacement;
  if (Part == 0) {
    Part = 1;
    Total = 1;
    replacement = QStringLiteral(" (0part)");
  }
  Subject.replace(cutStart, counterEnd - cutStart + 1, replacement);
  return true;
}

bool ExtractLastPartCounter(QString &Subject, int &Part, int &Total) {
  Part = 1;
  Total = 1;
  // At index 0 the search must stop here: a start of -1 means the last character to lastIndexOf,
  // and the loop would begin again.
  for (qsizetype close = Subject.lastIndexOf(QLatin1Char(')')); close >= 0;
       close = close > 0 ? Subject.lastIndexOf(QLatin1Char(')'), close - 1) : -1) {
    qsizetype k = close - 1;
    const qsizetype totalEnd = k;
    while (k >= 0 && isDigit(Subject.at(k))) {
      --k;
    }
    if (k == totalEnd || k < 0 || Subject.at(k) != QLatin1Char('/')) {
      continue;
    }
    const QString total = Subject.mid(k + 1, totalEnd - k);
    const qsizetype partEnd = --k;
    while (k >= 0 && isDigit(Subject.at(k))) {
      --k;
    }
    if (k == partEnd || k < 0 || Subject.at(k) != QLatin1Char('(')) {
      continue;
    }
    const QString part = Subject.mid(k + 1, partEnd - k);
    const auto x = toInt32(part);
    const auto y = toInt32(total);
    // Numbers that do not fit are no counter, so an earlier bracket gets its chance. A total below
    // 1 or a part above the total ends the search instead.
    if (!x || !y) {
      continue;
    }
    const qsizetype open = k;
    if (*y < 1 || *x > *y) {
      return true;
    }
    Part = *x;
    Total = *y;
    QString replacement;
    if (Part == 0) {
      Part = 1;
      Total = 1;
      replacement = QStringLiteral(" (0part)");
    }
    if (open == 0) {
      Subject.replace(0, close + 1, replacement);
    } else if (Subject.at(open - 1) == QLatin1Char(' ')) {
      // Blank and counter go together: in "file (3/12) yEnc" open is 5 and close is 10, so 7
      // characters from index 4 are removed, leaving "file yEnc".
      Subject.replace(open - 1, close - open + 2, replacement);
    }
    return true;
  }
  return false;
}

void ExtractFileNameFromSubject(const QString &Subject, QString &FileName) {
  QRegularExpressionMatchIterator it = subjectFileNameExpression().globalMatch(Subject);
  QString first;
  QString quoted;
  while (it.hasNext()) {
    const QString text = it.next().captured(0);
    // The first match is only kept in reserve, since a quoted one later in the subject wins over
    // it.
    if (first.isNull()) {
      first = text;
    }
    if (text.startsWith(QLatin1Char('"'))) {
      quoted = text;
      break;
    }
  }
  if (first.isNull()) {
    FileName = Subject;
    return;
  }
  QString name = quoted.isNull() ? first : quoted;
  // The whole match includes the quotes or blanks around the name, so at most one character comes
  // off each end.
  if (name.startsWith(QLatin1Char(' ')) || name.startsWith(QLatin1Char('"'))) {
    name.remove(0, 1);
  }
  if (name.endsWith(QLatin1Char(' ')) || name.endsWith(QLatin1Char('"'))) {
    name.chop(1);
  }
  FileName = name;
}

// The quoted form of an ending is tried before the bare one, so that a quoted name keeps its
// blanks. Searching uses the lower-cased copy, while the result is taken from Subject in its own
// case.
QString NfoFileNameFromSubject(const QString &Subject) {
  const QString lower = Subject.toLower();
  // The text before `end` from after the last `from` before it; nothing
  // when `end` is the subject's start (lastIndexOf would search from the
  // end of the subject for -1).
  const auto before = [&](qsizetype end, QChar from) {
    const qsizetype start = end > 0 ? lower.lastIndexOf(from, end - 1) + 1 : 0;
    return Subject.mid(start, end - start);
  };
  QString result = Subject;
  if (const qsizetype p = lower.indexOf(QLatin1String(".nfo\"")); p >= 0) {
    result = before(p, QLatin1Char('"'));
  } else if (const qsizetype p = lower.indexOf(QLatin1String(".nfo")); p >= 0) {
    result = before(p, QLatin1Char(' '));
  } else if (const qsizetype p = lower.indexOf(QLatin1String(".nzb\"")); p >= 0) {
    result = before(p, QLatin1Char('"'));
  } else if (const qsizetype p = lower.indexOf(QLatin1String(".nzb")); p >= 0) {
    result = before(p, QLatin1Char(' '));
  } else if (const qsizetype p = lower.indexOf(QLatin1String("\" yenc")); p >= 0) {
    result = before(p, QLatin1Char('"'));
    // The extension is still attached here, and a fixed four characters come off: "show.rar"
    // becomes "show".
    result.chop(4);
  }
  return SafeFileName(result);
}

// Only the latest star is ever retried, because a longer run for an earlier one could not help.
// With "abcbd" and "a*bd" the star first takes nothing, fails at 'c', then grows to "bc" and the
// rest fits.
bool MatchWildcard(const QString &Text, const QString &Pattern) {
  const std::vector<WildToken> tokens = parseWildcard(Pattern);
  size_t t = 0;
  qsizetype s = 0;
  size_t starToken = SIZE_MAX;
  qsizetype starText = 0;
  while (s < Text.size()) {
    if (t < tokens.size() && tokens[t].kind == WildToken::Star) {
      starToken = t++;
      starText = s;
    } else if (t < tokens.size() && tokens[t].matches(Text.at(s))) {
      ++t;
      ++s;
    } else if (starToken != SIZE_MAX) {
      t = starToken + 1;
      s = ++starText;
    } else {
      return false;
    }
  }
  // The text is used up: a star left over may stand for nothing, while another token would still
  // need a character.
  while (t < tokens.size() && tokens[t].kind == WildToken::Star) {
    ++t;
  }
  return t == tokens.size();
}

// Include false passes as soon as one word is missing, not only when all are: words "a" and "b"
// against the text "a" give true. With an empty list it gives false.
bool MatchSubjectFilter(const QStringList &Words, const QString &Text, bool Include,
                        bool caseInsensitive) {
  const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
  bool found = true;
  for (const QString &word : Words) {
    if (!Text.contains(word, cs)) {
      found = false;
      break;
    }
  }
  return Include ? found : !found;
}
