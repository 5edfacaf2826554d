/*
 * Appends to the list without clearing it, so repeated calls accumulate tokens.
 */
#include "foundation/Tokens.h"

void SplitToStrings(const QString &S, QChar Delim, QStringList &Strings) {
  Strings.append(S.split(Delim, Qt::SkipEmptyParts));
}
