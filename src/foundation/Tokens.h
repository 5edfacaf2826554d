#pragma once

#include <QString>
#include <QStringList>

// Tokenising routines. Positions are 0-based.

// The characters from Pos up to, not including, the next Delim or the end of
// S; Pos is then one past that delimiter (or past the end).
QString GetNextToken(const QString &S, QChar Delim, qsizetype &Pos);

// Adds every non-empty token of S, in order.
void SplitToStrings(const QString &S, QChar Delim, QStringList &Strings);
inline void SplitToList(const QString &S, QChar Delim, QStringList &List) {
  SplitToStrings(S, Delim, List);
}

// Adds every token, empty ones included, except after a final delimiter:
// "a,,b," gives "a", "", "b"; an empty S gives none.
void SplitAllToList(const QString &S, QChar Delim, QStringList &List);
inline void SplitFieldsToList(const QString &S, QChar Delim, QStringList &List) {
  SplitAllToList(S, Delim, List);
}

// Adds each non-empty token that Strings does not hold yet.
void SplitUniqueToStrings(const QString &S, QChar Delim, QStringList &Strings,
                          Qt::CaseSensitivity cs = Qt::CaseInsensitive);
