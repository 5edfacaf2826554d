#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// Small file-system helpers shared by every part that creates or replaces
// files. The file system is case-sensitive, while the program compares many
// names without regard to case, so look-ups list the folder.

// The system's words for a full disk, as the tools the program runs (par2,
// unrar) print them and as the program names that reason itself.
inline QString NoSpaceLeftText() {
  return QStringLiteral("No space left on device");
}

// Renames `from` to `to` only when `to` does not exist yet (renameat2 with
// RENAME_NOREPLACE, or link + unlink where the file system lacks it). Never
// replaces an existing file. On failure `error` (when given) says why.
bool renameNoReplace(const QString &from, const QString &to, QString *error = nullptr);

// The name of the entry in `folder` that equals `name` without regard to
// case; the exact name wins when both forms exist. Empty when none matches.
QString findFileNameCaseInsensitive(const QString &folder, const QString &name);

// Writes `data` to `tempPath`, flushes it to the disk and then renames it over
// `path`, so that a crash leaves the old or the new file, never neither. A
// stale `tempPath` is deleted first; the new one is created with
// `permissions` (less the umask), so a file for the user alone is never
// readable by others, not even for a moment. On failure the old file stays,
// the partial temporary file stays until the next write, and `error` says why.
bool replaceFileContents(
    const QString &path, const QString &tempPath, const QByteArray &data, QString *error = nullptr,
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                           QFileDevice::ReadOther | QFileDevice::WriteOther);

// Writes `data` to `path` + ".tmp" and renames it over `path`, so that `path`
// never holds a part of the data, but without waiting for the disk: for
// scratch files that can be made again (a part of a download). On failure
// `path` is untouched and `error` says why.
bool replaceScratchFile(const QString &path, const QByteArray &data, QString *error = nullptr);
