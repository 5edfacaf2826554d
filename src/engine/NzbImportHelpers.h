#pragma once

#include <QString>

#include <optional>

// Small file-name and text helpers of the NZB import. Names from outside (NZB
// files, archives, groups) pass through NzbSafeFileName before they touch
// the disk.
namespace NzbImportHelpers {

// A bare file name: no folder part, no control or Windows-invalid characters,
// no trailing dots or blanks, not a reserved device name, at most 255 bytes.
// "." and ".." give "".
QString SafeFileName(const QString &name);
// Trims blanks and collapses doubled slashes.
QString NormalizePath(const QString &path);
// "name.n.ext" with the smallest n from 1 that is free in the folder (the
// name itself when it is free); compared without regard to case.
QString UniqueFilePath(const QString &path);
// Moves an existing file at path aside to a free numbered name.
bool RenameIfExists(const QString &path);
// Moves a file; never replaces an existing one.
bool MoveFileNoReplace(const QString &from, const QString &to);
// Every blank-separated word longer than 40 characters cut to 40 plus "...".
QString ShortenLongWords(const QString &text);
// Decimal Unix seconds (UTC, 32-bit) as a local TDateTime.
std::optional<double> UnixStrToLocalTDateTime(const QString &text);
// Seconds since 1970 UTC of a local TDateTime.
qint64 LocalTDateTimeToUnix(double value);

} // namespace NzbImportHelpers
