#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A ZIP file seen as a folder: what it holds, read from its directory, and
// the copying of entries out of it. The names inside a ZIP file come from
// outside: a name that climbs out of its folder (a "..", a root, a drive) is
// never shown nor copied, a link is shown but never copied, and nothing is
// written over an existing file.
namespace ZipFolder {

struct Entry {
  QString Path; // inside the ZIP file, "/"-separated, no leading "/"
  qint64 Size = 0;
  QDateTime Modified;
  quint32 Mode = 0; // the stored permission bits (0 when none were stored)
  bool Folder = false;
  bool Link = false;
  bool Encrypted = false;
};

struct Listing {
  QList<Entry> Entries; // folders first implied by the names are added
  int Refused = 0;      // entries not shown: unsafe or repeated names, odd kinds
  QString Error;        // empty when the directory was read whole
};

// The most entries a ZIP folder shows; a larger directory is refused.
constexpr int MaxEntries = 100000;

// The whole directory of the ZIP file at zipPath, or an error (damaged,
// unreadable, too many entries).
Listing read(const QString &zipPath, int maxEntries = MaxEntries);

// A path into a ZIP file: the ZIP file on disk and the folder inside it.
struct Location {
  QString Zip;
  QString Inner; // empty: the ZIP file's top
};

// True for a file the explorer opens as a ZIP folder.
bool isZipName(const QString &fileName);

// Where path lies when it leads into a ZIP file ("/d/a.zip" or
// "/d/a.zip/sub/file"); none when it is an ordinary path.
std::optional<Location> locate(const QString &path);

struct Extraction {
  QStringList Written; // the paths written, files and folders
  QStringList Kept;    // names left out: the destination holds them already
  QStringList Refused; // names left out: links, encrypted or unsafe entries
  QString Error;       // why the copying stopped (damaged data, full disk)
};

// Copies the entries (files, folders with all they hold) of the ZIP file
// into destination, each under its path relative to fromFolder (the ZIP
// folder shown). Refused before anything is written when the destination
// lacks the room the entries' sizes need.
Extraction extract(const QString &zipPath, const QList<Entry> &entries, const QString &fromFolder,
                   const QString &destination);

} // namespace ZipFolder
