#pragma once

#include <QString>

// Whether the RAR archive whose first volume is `path` needs a password:
// encrypted entries or headers, an entry whose name says "password" or
// "passwort", or one of its few small entries (fewer than 10 under 501 bytes)
// whose text says so. The small entries are extracted into a private folder
// under tempDir and always deleted again. Runs in the post-processing thread.
bool IsPasswordProtected(const QString &path, const QString &tempDir);
