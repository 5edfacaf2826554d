/*
 * Builds history entries from English templates and, for display, parses them back with patterns
 * to refill the same templates in the loaded language. The patterns repeat the English wording, so
 * a change of those texts must be made in both places.
 */
#include "foundation/HistoryEntryText.h"

#include "foundation/LangConsts.h"

#include <QRegularExpression>
#include <QStringList>

QString IncompleteFileText(const QString &file, int missingParts, int parts) {
  return LangEnglish(LangConst::str_history_partsmissing)
      .arg(file, QString::number(missingParts), QString::number(parts));
}

QString IncompleteHistoryEntry(const QString &name, const QString &files) {
  return LangEnglish(LangConst::str_history_incomplete).arg(name, files);
}

QString ShownHistoryEntry(const QString &stored) {
  static const QRegularExpression entry(QStringLiteral("^(.*?) - incomplete: (.+)$"),
                                        QRegularExpression::DotMatchesEverythingOption);
  // \G ties each match to the end of the one before, so the scan stops at the first piece of
  // another form. With "a.rar (2 of 9 parts missing), b" it ends at 30 of 31 characters, and the
  // list is shown as stored.
  static const QRegularExpression file(
      QStringLiteral("\\G(.+?) \\((\\d+) of (\\d+) parts missing\\)(?:, |$)"),
      QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch whole = entry.match(stored);
  if (!whole.hasMatch()) {
    return stored;
  }
  const QString files = whole.captured(2);
  QStringList shown;
  qsizetype end = 0;
  for (auto it = file.globalMatch(files); it.hasNext();) {
    const QRegularExpressionMatch f = it.next();
    shown << LangText(LangConst::str_history_partsmissing)
                 .arg(f.captured(1), f.captured(2), f.captured(3));
    end = f.capturedEnd();
  }
  // A list the program did not write so (cut, or written by hand) keeps its
  // files' words; the entry's own word still follows the language.
  const QString filesShown = end == files.size() ? shown.join(QStringLiteral(", ")) : files;
  return LangText(LangConst::str_history_incomplete).arg(whole.captured(1), filesShown);
}
