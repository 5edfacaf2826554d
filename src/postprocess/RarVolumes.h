#pragma once

#include <QString>
#include <QStringList>

// Names of RAR volumes as the extraction sees them.

// True for the first volume of a set, judged by the name alone:
// "*.001", "*.part1.rar" (or "*.part01.rar", "*.part0001.rar", ...: any number
// of digits), or "*.rar" that is not a later ".partN.rar" volume.
bool IsFirstVolume(const QString &Path);

// The file name less its volume ending (".part01.rar", ".rar", ".001", ...).
QString ArchiveBaseName(const QString &VolumePath);

// The first volumes among a set's file names (in their order), as paths in
// `folder`: "*.001" files that are RAR files, "*.partN.rar" first parts,
// plain "*.rar" files and self-extracting archives ("*.exe", "*.sfx" that
// hold a RAR archive behind their stub); when none, old-style "x.part1.rar"
// names whose set also holds "x.part1.r00". Each path once.
QStringList FindFirstVolumes(const QString &folder, const QStringList &names);

// The first of the set's names that is a later RAR volume ("x.r00",
// "x.part2.rar", "x.002" holding a RAR signature, checked on the disk in
// `folder`), for a set where FindFirstVolumes found none; empty when none.
QString LaterVolumeWithoutFirst(const QString &folder, const QStringList &names);
