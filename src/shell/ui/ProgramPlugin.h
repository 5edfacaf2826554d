#pragma once

#include <QString>

class QObject;

// The program's own plugins: parts that pull in large libraries (Qt
// WebEngine, Qt Charts) only a few windows need, loaded the first time one
// of them opens, so that a start that never opens them never loads those
// libraries.
namespace ProgramPlugin {

// The plugin's root object, from File in the program's own folders
// (foundation/ProgramFiles.h: beside the program, ../share/zendrik,
// ../lib/zendrik), then in the build's own folder. Every symbol is resolved
// while loading, so a plugin that does not fit this program is refused here
// (with Error) instead of failing at a later call. Never unloaded: what it
// made lives until the program ends. Null, with Error, when it is not found
// or cannot be loaded.
QObject *load(const QString &File, QString *Error);

} // namespace ProgramPlugin
