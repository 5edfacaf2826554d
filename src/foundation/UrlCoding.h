#pragma once

#include <QByteArray>
#include <QString>

// URL form coding. The QString forms code the UTF-8 bytes of the text.

// A-Z, a-z, 0-9, '*', '-', '.', '@', '_' unchanged; blank "+"; every other
// byte "%XX" with upper-case hexadecimal digits.
QByteArray UrlEncode(const QByteArray &S);
QString UrlEncode(const QString &S);

// "+" a blank, "%%" "%", "%XX" (either case) that byte, other bytes copied; a
// "%" not followed by two hexadecimal digits ends the decoding.
QByteArray UrlDecode(const QByteArray &S);
QString UrlDecode(const QString &S);
