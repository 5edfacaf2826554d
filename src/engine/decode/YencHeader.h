#pragma once

#include "engine/decode/Yencres.h"

#include <QByteArray>
#include <QByteArrayView>

// Key lookup in yEnc control lines: keys are searched anywhere in the line,
// case-sensitive, first occurrence.

// The text after Key up to, not including, the next blank; empty when no
// blank follows. False when the key is absent.
bool YencValueToBlank(QByteArrayView Line, QByteArrayView Key, QByteArray &Value);

// Everything after Key to the end of the line. False when the key is absent.
bool YencRestAfter(QByteArrayView Line, QByteArrayView Key, QByteArray &Value);

// A decimal 64-bit number with an optional sign; false for empty text, other
// characters or overflow.
bool ParseInt64(QByteArrayView Text, qint64 &Value);

// The number in Text when it lies in 0..Max, else 0.
qint64 BoundedNumber(QByteArrayView Text, qint64 Max);

// Fills Res from the text of a "=ybegin", "=yend" or "=ypart" line (without
// the leading "=", CRs removed). Returns which kind it was, by the word the
// line begins with ("ybegin " with its blank, "yend", "ypart").
enum class TYencControl { Begin, End, Part, Other };
TYencControl ParseYencControlLine(QByteArrayView Line, Yencres &Res, bool HeaderSeen);
