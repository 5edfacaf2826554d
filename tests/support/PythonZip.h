#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// ZIP files written by python3's zipfile, a writer independent of the
// program's reader, with names as given (hostile ones too), stored
// permissions and link entries.
struct PythonZipItem {
  const char *name;    // as stored
  QByteArray data;     // a link: its target
  int mode = 0644;     // the stored permission bits
  bool folder = false; // a folder entry ("name/")
  bool link = false;   // a symbolic link entry
};

// Writes the entries in the given order; false when python3 failed.
bool writePythonZip(const QString &zipPath, const QList<PythonZipItem> &items);
