#pragma once

#include <QString>
#include <QStringList>

// One command line as the program reads it: its own path first, then the
// arguments. Switches are case-insensitive; a bare argument is the path of an
// NZB file (or of an archive holding NZB files).
struct TCommandLineItem {
  enum Kind { Connect, Disconnect, Pause, Unpause, Nzb, Minimize, Tray, QuitWhenDone };
  Kind kind;
  QString path;       // Nzb: the file
  QString jobOptions; // Nzb: "", "p" paused, "f" first, "fp" first and paused
};

// The items of a command line, in order; the program path (first entry), the
// instance switch "mi" and empty arguments give none.
QList<TCommandLineItem> parseCommandLine(const QStringList &arguments);
