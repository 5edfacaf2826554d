/*
 * Derives a collection's name from the name of its NZB file, by plain text work without touching
 * the disk. NzbBaseName strips folder and ending, Newzbinunderscore cleans the rest, and
 * TakePasswordFromFileName lifts a password out of the braces and removes its traces from name and
 * folders.
 */
#include "engine/nzb/NzbNames.h"

namespace {

// Empty text counts as no number, so a name that merely starts with "_" keeps it.
bool allDigits(const QString &s) {
  if (s.isEmpty()) {
    return false;
  }
  for (const QChar c : s) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
      return false;
    }
  }
  return true;
}

void trimUnderscoresAndBlanks(QString &s) {
  while (!s.isEmpty() && (s.back() == QLatin1Char('_') || s.back() == QLatin1Char(' '))) {
    s.chop(1);
  }
}

} // namespace

void Newzbinunderscore(const QString &Name, QString &Result, const TImportSettings &settings) {
  Result = Name;
  if (settings.NewzbinMsgIdDelete) {
    const QString lower = Result.toLower();
    if (lower.startsWith(QLatin1String("msgid_"))) {
      // For "msgid_123_My_Show" the search from 6 finds the "_" at 9, "123" passes as digits and
      // 10 characters go, leaving "My_Show".
      const qsizetype end = lower.indexOf(QLatin1Char('_'), 6);
      if (end >= 0 && allDigits(lower.mid(6, end - 6))) {
        Result.remove(0, end + 1);
      }
    } else {
      const qsizetype end = lower.indexOf(QLatin1Char('_'));
      if (end >= 0 && allDigits(lower.left(end))) {
        Result.remove(0, end + 1);
      }
    }
  }
  // Must follow the prefix removal, which needs the underscores to find where the number ends.
  if (settings.UnderscoreReplace) {
    Result.replace(QLatin1Char('_'), QLatin1Char(' '));
  }
}

QString Newzbinunderscore(const QString &Name, const TImportSettings &settings) {
  QString result;
  Newzbinunderscore(Name, result, settings);
  return result;
}

QString NzbBaseName(const QString &NzbPath) {
  QString name = NzbPath.mid(NzbPath.lastIndexOf(QLatin1Char('/')) + 1);
  // Only ".gz" goes here, so "a.nzb.gz" becomes "a.nzb" and the next test takes off the rest.
  if (name.endsWith(QLatin1String(".nzb.gz"), Qt::CaseInsensitive)) {
    name.chop(3);
  }
  if (name.endsWith(QLatin1String(".nzb"), Qt::CaseInsensitive)) {
    name.chop(4);
  }
  return name;
}

QString TakePasswordFromFileName(const QString &NzbPath, QString &Name, QString &DownloadDir,
                                 QString &UnrarDir, bool *found) {
  if (found) {
    *found = false;
  }
  const QString fileName = NzbPath.mid(NzbPath.lastIndexOf(QLatin1Char('/')) + 1);
  const qsizetype open = fileName.indexOf(QLatin1String("{{"));
  const qsizetype close = fileName.indexOf(QLatin1String("}}"));
  if (open < 0 || close <= open) {
    return {};
  }
  if (close < open + 2) { // "{{}" shares its braces: no password
    return {};
  }
  // In "Show {{abc}}.nzb" open is 5 and close is 10, so 3 characters from 7 are taken.
  const QString password = fileName.mid(open + 2, close - open - 2);
  // Cut where the name itself holds the braces: the name may have been
  // cleaned or chosen by a category and no longer match the file name.
  const qsizetype nameOpen = Name.indexOf(QLatin1String("{{"));
  if (nameOpen >= 0) {
    Name.truncate(nameOpen);
  }
  const QString braced = QStringLiteral("{{") + password + QStringLiteral("}}");
  // Folders lose only the exact braced text, as more of the path may follow it. The trimming comes
  // afterwards because the removal can leave a separator at the end: "/dl/Show_{{abc}}" becomes
  // "/dl/Show_", then "/dl/Show".
  DownloadDir.remove(braced);
  UnrarDir.remove(braced);
  trimUnderscoresAndBlanks(Name);
  trimUnderscoresAndBlanks(DownloadDir);
  trimUnderscoresAndBlanks(UnrarDir);
  if (found) {
    *found = true;
  }
  return password;
}
