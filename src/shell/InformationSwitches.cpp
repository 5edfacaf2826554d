/*
 * Answers the two information switches from the arguments and a version string alone, returning
 * the text for the caller to print, or nothing when neither switch is present.
 */
#include "shell/InformationSwitches.h"

std::optional<QString> informationAnswer(const QStringList &arguments, const QString &version) {
  // Starts at 1 because entry 0 is the program's path. The scan goes argument by argument, so
  // "--version --help" gives the version and "x.nzb --help" still gives the help.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    // An exact, case-sensitive match: "--HELP" or "--helpme" is no information switch, unlike the
    // switches the help itself calls case-insensitive.
    if (arguments[i] == QLatin1String("--help")) {
      return helpText();
    }
    if (arguments[i] == QLatin1String("--version")) {
      return versionText(version);
    }
  }
  return std::nullopt;
}

// One literal built from adjacent strings, each ending its own line. The texts line up in a column
// by spaces, so a longer switch needs its spacing adjusted by hand. The switches, the exit
// statuses and the folders are plain words here, tied to no constant: a change of behaviour
// elsewhere must be repeated in this text.
QString helpText() {
  return QStringLiteral(
      "Usage: zendrik [SWITCH]... [FILE]...\n"
      "Download the files of NZB files from Usenet: fetch, decode, check, repair\n"
      "and extract them. A later start on the same data folder hands its command\n"
      "line to the running program and ends.\n"
      "\n"
      "  FILE              an NZB file, or a ZIP of NZB files, to queue\n"
      "  /p:FILE           queue FILE paused\n"
      "  /f:FILE           queue FILE first\n"
      "  /fp:FILE, /pf:FILE  queue FILE first and paused\n"
      "  /connect          connect to the servers\n"
      "  /disconnect       disconnect from the servers\n"
      "  /pause            pause the downloads\n"
      "  /unpause          go on with the downloads\n"
      "  /quitwhendone     close once nothing is left to download, decode or check\n"
      "  -minimize         start minimised\n"
      "  -tray             start in the system tray\n"
      "  -mi               start without handing over to a running program\n"
      "                    (only on another data folder than the running one's)\n"
      "  --help            print this help and exit\n"
      "  --version         print the version and exit\n"
      "\n"
      "Switches are case-insensitive; /connect, /disconnect, /pause and /unpause\n"
      "also match when longer. An argument that names an existing file, or holds\n"
      "a further '/', is a file.\n"
      "\n"
      "Exit status with /quitwhendone:\n"
      "  0  every collection done\n"
      "  2  a collection left paused by the program or waiting for an answer,\n"
      "     or a set that could not be extracted\n"
      "  3  a PAR2 or SFV set left damaged, or a file of it missing\n"
      "  1  the program could not start (its data folder cannot be made or is\n"
      "     in use)\n"
      "\n"
      "Settings, queue and logs: ~/.local/share/Zendrik.HOV/ ($XDG_DATA_HOME),\n"
      "or the program's folder when it holds a writable \"misc\" folder.\n"
      "See zendrik(1).\n");
}

// The version fills the only place marker, %1, so "1.2" gives "zendrik 1.2" as the first line.
QString versionText(const QString &version) {
  return QStringLiteral("zendrik %1\n"
                        "Copyright (C) 2026 The Zendrik developers\n"
                        "License GPLv3+: GNU GPL version 3 or later "
                        "<https://gnu.org/licenses/gpl.html>.\n"
                        "This is free software: you are free to change and redistribute it.\n"
                        "There is NO WARRANTY, to the extent permitted by law.\n")
      .arg(version);
}
