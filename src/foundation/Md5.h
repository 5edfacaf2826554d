#pragma once

#include <QByteArray>
#include <QString>

// The MD5 digest (RFC 1321) as 32 lower-case hexadecimal digits.
QString mdig5(const QByteArray &data);
// Of the UTF-8 bytes of a text.
QString mdig5(const QString &text);
