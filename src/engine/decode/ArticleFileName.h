#pragma once

#include <QByteArrayView>
#include <QString>

// The text of a name found in an article header: UTF-8 when the bytes are
// valid UTF-8, otherwise Latin-1 (every byte kept as one character).
QString ArticleHeaderText(QByteArrayView Bytes);

// Turns a file name found in an article (yEnc "name=", UU/XX "begin", MIME
// "filename=") into a bare safe file name: any folder part (up to the last '/'
// or '\') is dropped and the rest goes through SafeFileName (forbidden and
// control characters and trailing dots removed, reserved device names
// prefixed with '_', at most MaxFileNameBytes). The result has no folder
// part, is never "." or "..", and may be empty (no usable name).
// Every name from an article passes through here before it touches the disk.
QString ArticleSafeFileName(const QString &Raw);
