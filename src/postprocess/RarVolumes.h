#pragma once

#include <QString>
#include <QStringList>

// Names of RAR volumes as the extraction sees them.

// True for the first volume of a set, judged by the name alone:
// "*.001", "*.part1.rar", "*.part01.rar", "*.part001.rar", or "*.rar" that is
// not a later ".partN.rar" volume.
bool IsFirstVolume(const QString &Path);

// The file name less its volume ending (".part01.rar", ".rar", ".001", ...).
QString ArchiveBaseName(const QString &VolumePath);

// The first volumes among a set's file names (in their order), as paths in
// `folder`: "*.001" files that are RAR files, "*.partN.rar" first parts,
// and plain "*.rar" files; when none, old-style "x.part1.rar" names whose
// set also holds "x.part1.r00". Each path once.
QStringList FindFirstVolumes(const QString &folder, const QStringList &names);
