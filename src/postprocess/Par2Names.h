#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Name rules of PAR2 and SFV files.

// 0 an index ".par2" file, 1 a recovery volume (".volNN+MM.par2" and the
// like), 2 any other file. The extension is compared without regard to case.
quint8 Par2FileKind(const QString &FileName);

// The recovery block count that a volume's name declares: x.vol07+08.par2
// gives 8, x.vol000-003.par2 gives 3; 0 for an index file or text that is
// not a number.
int DeclaredVolumeBlocks(const QString &FileName);

// The index file name of a volume: x.vol07+08.par2 gives x.par2.
QString IndexNameOfVolume(const QString &FileName);

// True when every character of the lower-cased text is 0-9 or a-f (an empty
// text gives true).
bool IsHexText(const QString &Text);

// The size an SFV comment line gives for a file: the first comment that ends
// with LowerName and holds a blank gives the decimal number before its first
// blank (0 when that is not a number); 0 when no comment ends with the name.
qint64 SfvCommentFileSize(const QString &LowerName, const QStringList &Comments);

// True for the decoder's work file, a file still being written: it is never
// scanned, matched or renamed.
bool Par2IsWorkFile(const QString &Path);

// The file-name part of a path ('/' separates).
QString Par2BaseName(const QString &Path);
// The folder part of a path with its trailing '/'; empty when it holds none.
QString Par2FolderOf(const QString &Path);

// True when FileName (without folder) matches Mask: '*' any run, '?' exactly
// one character, compared without regard to case.
bool Par2MaskMatches(const QString &Mask, const QString &FileName);

// The names of the files in Folder that match Mask (see Par2MaskMatches),
// sorted; folders and the decoder's work file are left out.
QStringList Par2ListFolder(const QString &Folder, const QString &Mask);

// A name read from a PAR2 packet or an SFV line made a bare safe file name;
// empty when nothing usable is left. Names never carry a folder part.
QString Par2SafeName(const QString &Name);

// Folder + Name when the result lies inside Folder and Name is a bare safe
// name; empty otherwise. Every path built from a name read out of a set goes
// through here before anything is created, renamed, moved or deleted.
QString Par2PathInFolder(const QString &Folder, const QString &Name);

// Finds Name in Folder without regard to case (the exact spelling first) and
// returns the full path of the file on disk; empty when there is none.
QString Par2FindInFolder(const QString &Folder, const QString &Name);
