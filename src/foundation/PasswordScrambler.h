#pragma once

#include <QByteArray>

// The byte-wise scrambler of the server passwords in servers.zdk. The key is
// a setting; this is its default value, which files written so far use.
inline constexpr quint16 DefaultServerPasswordKey = 27403;

// Each output byte is the input byte XOR the high byte of a running 16-bit
// value that starts as Key and is advanced from the scrambled byte.
QByteArray ScramblePassword(const QByteArray &Text, quint16 Key);
// The inverse of ScramblePassword with the same key.
QByteArray UnscramblePassword(const QByteArray &Text, quint16 Key);
