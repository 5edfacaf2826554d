#pragma once

#include <QString>
#include <QStringList>

// Where the program's own files lie (language files, skins, plugins): beside
// the program first, as in the build folder and a portable copy, then, for a
// program installed under a prefix (P/bin/zendrik), P/share/zendrik and
// P/lib/zendrik. All are found from the program's own place, so an installed
// tree works wherever its prefix is.
namespace ProgramFiles {

// programFolder: the folder of the program file (empty for the running
// program's). The folders in the order they are searched.
QStringList folders(const QString &programFolder = {});

// The first of those folders that holds name (a file or a folder), as a full
// path; empty when none does.
QString find(const QString &name, const QString &programFolder = {});

} // namespace ProgramFiles
