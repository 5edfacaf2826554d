#pragma once

#include <QString>

// Files a download took over as its output because they lay in the download
// folder already with the same bytes (the decoder's adoption). They may be
// the user's own copy or another collection's file, so no clean-up of the
// post-processing deletes them. A file is known by its device and inode, so
// a rename (par2's backup "name.1") keeps the mark. One list for the
// program, guarded by its own lock; with a store set it is kept in that file
// across restarts.

// Reads the list from File (one "device inode" line each) and writes every
// change back to it; an empty name keeps the list in memory only.
void SetKeptFilesStore(const QString &File);
void KeepFile(const QString &Path);
bool IsKeptFile(const QString &Path);
// Removes the file unless it is kept; false when it is kept or could not be
// removed.
bool RemoveUnlessKept(const QString &Path);
