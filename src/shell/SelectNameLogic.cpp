/*
 * Turns a subject line into the names a dialog can offer, and a chosen name into a folder path and
 * a history entry. candidateNames collects the subject and its distinct words, then asks
 * releaseCandidate for a guess to place at position 1. That guess starts from releaseToken and
 * falls back on one of two patterns, with stripDelimiters and baseName trimming a matched file
 * name. Nothing is kept between calls but the two compiled patterns.
 */
#include "shell/SelectNameLogic.h"

#include "foundation/FileNames.h"
#include "foundation/NamingStep.h"
#include "foundation/ReleaseToken.h"

#include <QRegularExpression>

namespace {

// The first alternative wants the name in double quotes and lets it contain blanks; the second
// wants blanks or the ends of the subject around it. Either way the delimiters are part of the
// match, so releaseCandidate has to strip them.
const QRegularExpression &fileNameInSubject() {
  static const QRegularExpression re(QStringLiteral(
      "(\"(([\\x26-\\xfe]|\\s)*?\\.(par2|par|zip|rar|r[0-9]+|s[0-9]+|nfo|sfv|subs|sr[trs]|nzb|mkv|"
      "vob|mp[34]|m3u|avi|mpe?g|jpg|png|gif|pcx|tiff|tif|bmp|html|ac3|[0-9]+))\")|((\\s|^)([\\x26-"
      "\\xfe]*?\\.(par2|par|zip|rar|r[0-9]+|s[0-9]+|nfo|sfv|subs|sr[trs]|nzb|mkv|vob|mp[34]|m3u|"
      "avi|"
      "mpe?g|jpg|png|gif|pcx|tiff|tif|bmp|html|ac3|[0-9]+))(\\s|$))"));
  return re;
}

const QRegularExpression &releaseFileName() {
  static const QRegularExpression re(QStringLiteral(
      "(^|\\x20|\\x5b|\\x22)(\\x28|\\x29|\\w|\\x2e|\\x2d)+\\x2d\\w+((\\.part\\d+)|(\\.vol\\d+[\\x2b"
      "\\x2d]\\d+))?\\x2e\\w{3,4}(\\x20|\\x5d|\\x22|$)"));
  return re;
}

// Drops one delimiter at each end: one of `front` before, one of `back` after.
QString stripDelimiters(QString text, const QString &front, const QString &back) {
  if (!text.isEmpty() && front.contains(text.front())) {
    text.remove(0, 1);
  }
  if (!text.isEmpty() && back.contains(text.back())) {
    text.chop(1);
  }
  return text;
}

QString releaseCandidate(const QString &subject) {
  const QString quote = QStringLiteral("\"");
  const QString found = releaseToken(subject);
  if (!found.isEmpty()) {
    if (found.contains(QLatin1Char('.'))) {
      return found;
    }
    const QRegularExpressionMatch file = fileNameInSubject().match(subject);
    if (!file.hasMatch()) {
      return {};
    }
    return SelectNameLogic::baseName(stripDelimiters(
        file.captured(), QStringLiteral(" \t[(") + quote, QStringLiteral(" \t])") + quote));
  }
  // With no token at all, a hyphenated name plus extension is searched for:
  // "[Show-GRP.part01.rar]" matches with its brackets, loses them, and baseName leaves "Show-GRP".
  const QRegularExpressionMatch file = releaseFileName().match(subject);
  if (!file.hasMatch()) {
    return {};
  }
  return SelectNameLogic::baseName(
      stripDelimiters(file.captured(), QStringLiteral(" [") + quote, QStringLiteral(" ]") + quote));
}

} // namespace

namespace SelectNameLogic {

Candidates candidateNames(const QString &subject, bool preferReleaseName) {
  Candidates result;
  QStringList &names = result.Names;
  for (const QString &word : subject.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (!names.contains(word)) {
      names << word;
    }
  }
  const qsizetype at = names.indexOf(subject);
  if (at < 0) {
    names.insert(0, subject);
  } else if (at > 0) {
    names.swapItemsAt(0, at);
  }
  const QString candidate = releaseCandidate(subject);
  // Without a guess Selected stays 0, even when preferReleaseName is set.
  if (candidate.isEmpty()) {
    return result;
  }
  const qsizetype found = names.indexOf(candidate);
  if (found < 0) {
    // Position 1 is in range because the subject already stands at 0, even an empty one.
    names.insert(1, candidate);
  } else if (found != 1 && names.size() > 1) {
    names.swapItemsAt(1, found);
  }
  result.Selected = preferReleaseName && names.size() > 1 ? 1 : 0;
  return result;
}

QString baseName(const QString &fileName) {
  QString base = fileName;
  const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0) {
    base.truncate(dot);
  }
  // A hyphen met first from the end stops the search, so "My.Show-GRP.rar" keeps its inner dot and
  // gives "My.Show-GRP". Without a hyphen one more suffix goes: "a.b.rar" gives "a".
  for (qsizetype i = base.size() - 1; i >= 0; --i) {
    if (base.at(i) == QLatin1Char('-')) {
      break;
    }
    if (base.at(i) == QLatin1Char('.')) {
      base.truncate(i);
      break;
    }
  }
  return base;
}

QString collectionName(const QString &typed) {
  return SafeFileName(typed);
}

QString folderFor(const QString &base, bool addGroup, bool addName, const QString &typedName) {
  QString path = base;
  if (addGroup) {
    path += QLatin1Char('/') + GroupPlaceholder;
  }
  if (addName) {
    path += QLatin1Char('/') + collectionName(typedName);
  }
  return NormalizePath(path + QLatin1Char('/'));
}

void rememberName(QStringList &history, const QString &name, int limit) {
  history.removeIf(
      [&name](const QString &entry) { return entry.compare(name, Qt::CaseInsensitive) == 0; });
  history.prepend(name);
  // A negative limit counts as 0 and empties the list; unclamped, the loop would go on removing
  // from an empty list.
  while (history.size() > qMax(0, limit)) {
    history.removeLast();
  }
}

} // namespace SelectNameLogic
