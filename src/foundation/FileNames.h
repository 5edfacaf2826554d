#pragma once

#include <QString>

// File-name and path routines. Paths use '/'; the Windows name rules
// (reserved device names, invalid characters, the length limit) still apply
// to every name the program creates, so that files stay portable.

// The longest name a created file may have, in bytes of UTF-8.
inline constexpr int MaxFileNameBytes = 255;

// A bare file name without any folder part: trimmed, without control
// characters (U+0000 to U+001F, DEL, U+0080 to U+009F), '"', '*', '/', ':',
// '<', '>', '?', '\', '|', without trailing dots and blanks, "_" put in
// front of a reserved device name, and cut to MaxFileNameBytes (the extension
// kept). "." and ".." give "".
QString SafeFileName(const QString &Name);

// A relative path whose every part is made safe as in SafeFileName. Both '/'
// and '\' separate parts; empty parts, "." and ".." and a leading drive ("C:")
// are dropped, so the result never leaves the folder it is joined to.
QString SafeFilePath(const QString &Path);

// Every run of slashes in Path made one slash; nothing else changes (the
// queue's paths keep their blanks).
QString CollapseSlashes(const QString &Path);

// Trims blanks and collapses doubled slashes, then doubled backslashes; a path
// that began with two backslashes (a network path) keeps one more in front.
QString NormalizePath(const QString &Path);

// The file-name part of Path when no file of that name exists in its folder
// (compared without regard to case); otherwise "name.n.ext" with the smallest
// n from 1 upwards that is free.
QString GetUniqueFileName(const QString &Path);

// Moves an existing file at Path aside to the name GetUniqueFileName gives,
// never replacing another file. True when Path is free afterwards; a failed
// rename is logged.
bool RenameIfExists(const QString &Path);

// Drops trailing '/' and splits at the last '/'; both are empty when Path
// holds no '/'.
void SplitLastFolder(const QString &Path, QString &Parent, QString &Last);

// The absolute, cleaned form of Path + "/..".
QString ParentFolder(const QString &Path);

// The first argument that names an existing folder; empty when none does.
QString FirstExistingFolder(const QString &F1, const QString &F2, const QString &F3,
                            const QString &F4, const QString &F5);

// True when `path` (after cleaning, symbolic links not followed) lies inside
// `folder` or is the folder itself.
bool IsPathInsideFolder(const QString &folder, const QString &path);
