#pragma once

#include <QString>

// The wildmat pattern an XPAT search sends. "wildmat": the text as typed.
// "substrings": the words of the text (split at blanks) as '*w1*w2*'; unless
// case-sensitive, lower-cased and every letter a-z written as "[Aa]".
// Control characters are dropped in both modes: they would end or split the
// command line.
QString BuildXpatPattern(const QString &text, bool wildmat, bool caseSensitive);
