#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Puts files already written on stable storage, many at once: the data of
// each (fdatasync, on a few threads, so the file system commits them in a
// few journal commits instead of one commit each), then each of their
// folders once (the renames that gave them their names). One result per
// file: false when its data or its folder could not be synced (a disk
// error, a file system turned read-only). A file that is no longer there
// counts as synced: it was moved or deleted on purpose since.
std::vector<bool> SyncFilesTogether(const QStringList &paths);
