#pragma once

#include <QString>

// Makes a folder with every missing parent. Returns an empty string on success,
// else the system's reason for the first level that could not be made ("Not a
// directory" when a file stands in the way).
QString MakeFolder(const QString &Path);
