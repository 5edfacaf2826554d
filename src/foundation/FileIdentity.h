#pragma once

#include <QByteArray>
#include <QString>

// One file as the file system knows it: device, inode, modification time
// (to the nanosecond) and size, as one line of text ("" when Path is no
// regular file). A rename keeps it; another file put under the same name
// since, even with the same bytes, has another. The records that say "the
// program put this file here itself" keep it.
QByteArray FileIdentity(const QString &Path);
