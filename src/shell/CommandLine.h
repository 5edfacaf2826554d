#pragma once

#include <QString>
#include <QStringList>

// One command line as the program reads it: its own path first, then the
// arguments. Switches are case-insensitive; "/connect", "/disconnect",
// "/pause" and "/unpause" match by prefix ("/connectnow" connects), "-tray"
// and "-minimize" only as whole words. An existing file, or an argument that
// reads as a path (a further "/" in it), is a file whatever it starts with,
// so "/connections/x.nzb" is queued, never taken for "/connect".
struct TCommandLineItem {
  enum Kind { Connect, Disconnect, Pause, Unpause, Nzb, Zip, Minimize, Tray, QuitWhenDone };
  Kind kind;
  QString path;       // Nzb, Zip: the file
  QString jobOptions; // Nzb: "", "p" paused, "f" first, "fp" first and paused
};

// The items of a command line, in order; the program path (first entry), the
// instance switch "mi", empty arguments and words that are neither a switch
// nor a path give none.
QList<TCommandLineItem> parseCommandLine(const QStringList &arguments);

// True when the arguments hold the instance switch "mi" (after "-" or "/").
bool hasInstanceSwitch(const QStringList &arguments);

// The arguments with every file made absolute against the folder the start
// was made in ("/p:x.nzb" keeps its prefix), so the running program that
// receives them finds the same files; everything else is kept as it stands.
QStringList withAbsoluteFiles(const QStringList &arguments, const QString &workingFolder);
