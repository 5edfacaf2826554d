#pragma once

#include <QByteArray>
#include <QString>

// File and drive probes. They answer false, 0 or -1 when a file cannot be
// opened; none of them raises.

// True when the entry exists and is not a folder.
bool FileExistsEx(const QString &FileName);

// The size of the entry (any kind); 0 when there is none.
qint64 FindFileSize(const QString &FileName);

// True when the file exists and another process holds a lock on it, or it
// cannot be opened at all. Linux has no share modes, so this is as close as
// it gets. A file that may only be read (a read-only mount, mode 0444) is
// not in use: it is opened for reading to try the lock.
bool IsFileInUse(const QString &FileName);

// True when both paths name the same file or folder on disk (same device
// and inode), whatever the letter case or the links on the way.
bool IsSameFile(const QString &A, const QString &B);

// True when the file begins with "PK" 3 4.
bool IsZipFile(const QString &FileName);

// True when the file begins with the 7-Zip signature "7z" BC AF 27 1C.
bool Is7zFile(const QString &FileName);

// True when the file begins with "Rar!".
bool IsRarFile(const QString &FileName);

// The 1-based position of the first occurrence of Text in the file, 0 when
// absent or when either argument is empty; CaseSensitive false compares
// ASCII letters without regard to case. The file is read in blocks.
qint64 PosInFile(const QString &FileName, const QByteArray &Text, bool CaseSensitive);

// Free bytes for the user on the file system of Path; UnitMode 1 divides by
// 1000, 2 by 1,000,000, 3 by 1,000,000,000. 0 when the query fails.
qint64 DriveFreeSpace(const QString &Path, int UnitMode);
