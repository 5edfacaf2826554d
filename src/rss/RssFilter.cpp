/*
 * Runs through the filter lines from top to bottom and lets each matching one change the result,
 * so later lines override the verdict of earlier ones. The result is reset first, and nothing
 * carries over from the caller's previous item.
 */
#include "rss/RssFilter.h"

#include "foundation/SubjectUtils.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Removes the characters up to the blank (control characters included) at
// both ends, the way the filter lines are read.
QString trimBlanks(const QString &s) {
  qsizetype start = 0;
  qsizetype end = s.size();
  while (start < end && s.at(start).unicode() <= 0x20) {
    ++start;
  }
  while (end > start && s.at(end - 1).unicode() <= 0x20) {
    --end;
  }
  return s.mid(start, end - start);
}

constexpr int FieldCount = 5;

} // namespace

bool MatchFilters(const QString &FilterText, const QString &LowerName, RssFilterResult &Result) {
  Result = RssFilterResult{};
  // The pair comes first in the pattern so that CR LF counts as one break, not two.
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
  const QStringList lines = FilterText.split(lineBreak);
  for (const QString &raw : lines) {
    QString line = trimBlanks(raw);
    const qsizetype comment = line.indexOf(QLatin1Char(';'));
    if (comment >= 0) {
      line.truncate(comment);
    }
    QStringList fields = line.split(QLatin1Char('|'));
    // Padding makes the indexes up to 4 valid for short lines: "*linux* | a" has two fields and
    // gets three empty ones.
    while (fields.size() < FieldCount) {
      fields << QString();
    }
    const QString pattern = trimBlanks(fields[0]).toLower();
    const QString action = trimBlanks(fields[1]).toLower();
    if (pattern.isEmpty() || action.isEmpty() || !MatchWildcard(LowerName, pattern)) {
      continue;
    }
    // The first letter alone picks accept or deny. "afp" accepts and sets First and Paused.
    if (action.front() == QLatin1Char('a')) {
      Result.First = Result.First || action.contains(QLatin1Char('f'));
      Result.Paused = Result.Paused || action.contains(QLatin1Char('p'));
      Result.ReleaseName = Result.ReleaseName || action.contains(QLatin1Char('r'));
      // Unlike the flags, these three are replaced by each matching accept line, even with empty
      // text.
      Result.DownloadDir = trimBlanks(fields[2]);
      Result.UnrarDir = trimBlanks(fields[3]);
      Result.Command = trimBlanks(fields[4]);
      Result.Accepted = true;
    } else if (action.front() == QLatin1Char('d')) {
      // Only the verdict falls here; folders, command and flags stay as set, so callers must look
      // at Accepted first.
      Result.Accepted = false;
    }
  }
  return Result.Accepted;
}
