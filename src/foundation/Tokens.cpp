#include "foundation/Tokens.h"

QString GetNextToken(const QString &S, QChar Delim, qsizetype &Pos) {
  if (Pos < 0) {
    Pos = 0;
  }
  if (Pos >= S.size()) {
    Pos = S.size() + 1;
    return {};
  }
  const qsizetype end = S.indexOf(Delim, Pos);
  if (end < 0) {
    const QString token = S.mid(Pos);
    Pos = S.size() + 1;
    return token;
  }
  const QString token = S.mid(Pos, end - Pos);
  Pos = end + 1;
  return token;
}

void SplitToStrings(const QString &S, QChar Delim, QStringList &Strings) {
  Strings.append(S.split(Delim, Qt::SkipEmptyParts));
}

void SplitAllToList(const QString &S, QChar Delim, QStringList &List) {
  if (S.isEmpty()) {
    return;
  }
  QStringList parts = S.split(Delim, Qt::KeepEmptyParts);
  if (S.endsWith(Delim)) {
    parts.removeLast();
  }
  List.append(parts);
}

void SplitUniqueToStrings(const QString &S, QChar Delim, QStringList &Strings,
                          Qt::CaseSensitivity cs) {
  for (const QString &token : S.split(Delim, Qt::SkipEmptyParts)) {
    if (!Strings.contains(token, cs)) {
      Strings.append(token);
    }
  }
}
