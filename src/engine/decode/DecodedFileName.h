#pragma once

#include <QString>

// Naming of a decoded file in its destination folder.

// The name a file is written under in its destination folder until it is
// complete; nothing else may read it, scan it or take it meanwhile.
inline const QString DecoderWorkFileName = QStringLiteral("zendrik.temp");

// The work file of the decoder thread in Slot of the pool: "zendrik.temp"
// for the first, "zendrik.<Slot>.temp" for the others, so that threads that
// assemble into the same folder never share one.
QString DecoderWorkFileNameFor(int Slot);
// The work file of a file assembled while it downloads,
// "zendrik.<file id>.temp": it outlives a pause, a close and a kill with the
// record of the parts in it (AssemblyRecord.h), so no thread's slot names it.
QString FollowWorkFileName(const QString &FileId);
// Whether Name (a bare file name) is one of the decoders' work files, and
// whether it is a slot's (one no record keeps).
bool IsDecoderWorkFileName(const QString &Name);
bool IsSlotWorkFileName(const QString &Name);

// The longest path a decoded file may have, in characters.
inline constexpr int MaxDecodedPathChars = 250;

// Name with its base (the part before the extension) shortened one character
// at a time from the end until DestDir + "/" + base + extension has at most
// MaxPathChars characters or the base is empty; the extension is kept.
QString FitNameToPath(const QString &DestDir, const QString &Name,
                      int MaxPathChars = MaxDecodedPathChars);

// The case options: a broken file in upper case when UppercaseBroken is set,
// a good one in lower case when LowercaseOK is set, otherwise unchanged.
QString ApplyCaseRule(const QString &Name, bool Broken, bool LowercaseOK, bool UppercaseBroken);

// Whether the file at Path holds exactly Size bytes whose MD5 digest is
// Md5 (16 bytes); false for an empty Md5.
bool HoldsSameBytes(const QString &Path, qint64 Size, const QByteArray &Md5);

// Renames From into DestDir under Name, or under "name.n.ext" with the
// smallest free n when any file of that name exists (compared without regard
// to case). Never replaces a file. Returns the name taken; empty, with Error,
// when the rename failed.
QString RenameToUniqueName(const QString &From, const QString &DestDir, const QString &Name,
                           QString *Error);
