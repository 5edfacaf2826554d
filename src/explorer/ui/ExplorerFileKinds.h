#pragma once

#include <QFileInfo>
#include <QString>

// The kinds of file the explorer treats apart from the rest.
namespace ExplorerFileKinds {

// A file the desktop would run rather than show: executables and launchers.
inline bool isProgram(const QString &name, bool executable) {
  return executable || name.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive);
}

// An NZB file, queued for import rather than opened.
inline bool isNzb(const QFileInfo &file) {
  return file.suffix().compare(QLatin1String("nzb"), Qt::CaseInsensitive) == 0;
}

} // namespace ExplorerFileKinds
