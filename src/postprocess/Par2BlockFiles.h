#pragma once

#include <QString>

// File helpers of the block scan.

// True when the file name of FilePath is Name followed by a point and exactly
// three decimal digits (movie.mkv.001 is a piece of movie.mkv), compared
// without regard to case.
bool IsSplitPiece(const QString &FilePath, const QString &Name);

// Creates the joined file at Path with Length bytes (unwritten parts read as
// zeros). An existing file is never overwritten: it is taken as the target
// only when it already has that length. False on any error.
bool CreateJoinTarget(const QString &Path, qint64 Length);

// Writes one block at its offset into the joined file: SliceSize bytes of
// Data, or for the last block only what remains of Length. False when the
// file does not exist, does not have Length bytes, or the write fails.
bool WriteBlockToTarget(const QString &Path, int BlockIndex, int BlockCount, const char *Data,
                        qint64 SliceSize, qint64 Length);
