#pragma once

#include <QString>

// The decoder's record that it wrote a file itself, kept in the file's part
// folder beside its parts. The parts, and so the record, stay until the
// queue has been saved with the file decoded: a file decoded before a kill
// and decoded again at the next start finds the record, and the same bytes
// under its name are then this download's own output (cleaned up with the
// collection), not a file that lay there before (which no clean-up
// deletes). The record names the file by device, inode, modification time
// and size, so a file put in its place since (the user's copy under the same
// name) is not taken for it.
//
//   RecordOwnOutput(job.PartFolder, workFile);   // before the rename
//   ...
//   if (IsOwnOutput(job.PartFolder, existing)) ... // at the next start

// The record's path in a part folder ("part.decoded": every clean-up of a
// part folder removes it with the part files, and no part number reads it).
QString OwnOutputMarkPath(const QString &PartFolder);
// Writes the record of File (whole and closed) into PartFolder, made if it
// is missing; false when it could not be written.
bool RecordOwnOutput(const QString &PartFolder, const QString &File);
// Whether File is the file whose record PartFolder holds.
bool IsOwnOutput(const QString &PartFolder, const QString &File);
