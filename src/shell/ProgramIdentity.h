#pragma once

#include <QString>

// The program's title, version and build date as the caption, tray hint, log
// lines, user agents and status blocks show them.
inline const QString ProgramTitle = QStringLiteral("Zendrik Holvane Usenet ");
inline const QString VersionText = QStringLiteral("0.39.23");
inline const QString BuildDate = QStringLiteral("2017-04-05");

// The program's id on the desktop: its installed desktop entry, icon,
// MIME package and AppStream data are named after it.
inline const QString DesktopId = QStringLiteral("org.zendrik.Zendrik");

inline QString programTitleAndVersion() {
  return ProgramTitle + VersionText;
}
inline QString startedLogLine() {
  return ProgramTitle + VersionText + QStringLiteral(" [") + BuildDate +
         QStringLiteral("] started.");
}
inline QString closedLogLine() {
  return ProgramTitle + VersionText + QStringLiteral(" [") + BuildDate +
         QStringLiteral("] closed.");
}
