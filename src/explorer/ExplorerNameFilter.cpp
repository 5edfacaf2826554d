/*
 * Splits the filter text into words and tests names against them as plain substrings, in any
 * order.
 */
#include "explorer/ExplorerNameFilter.h"

namespace ExplorerNameFilter {

namespace {

// Letters such as "Ä" stay as they are, so they still have to match exactly.
QString foldAscii(QString text) {
  for (QChar &c : text) {
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) {
      c = QChar(c.unicode() + ('a' - 'A'));
    }
  }
  return text;
}

} // namespace

QStringList words(const QString &text) {
  return text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// An empty word list lets every name pass.
bool matches(const QStringList &words, const QString &name, bool caseInsensitive) {
  const QString subject = caseInsensitive ? foldAscii(name) : name;
  for (const QString &word : words) {
    if (!subject.contains(caseInsensitive ? foldAscii(word) : word, Qt::CaseSensitive)) {
      return false;
    }
  }
  return true;
}

} // namespace ExplorerNameFilter
