#pragma once

#include <QByteArrayView>
#include <QString>

// Text of a protocol line: UTF-8 when it is valid UTF-8, otherwise Latin-1
// (8-bit news text), so no byte is ever lost to a replacement character.
QString protocolText(QByteArrayView bytes);
