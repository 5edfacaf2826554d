#pragma once

#include <QFile>
#include <QString>

#include <memory>

// File-name and file-writing rules shared by the archive readers: every name
// taken from an archive becomes a safe relative path inside the destination,
// and files appear only once complete, never replacing a file unless asked.
namespace ArchiveFiles {

// One path component made safe (SafeFileName), "_" when nothing is left.
QString safeName(const QString &name);

// An archive entry name ("/" or "\" separated) as a relative path of safe
// components (SafeFilePath): empty, "." and ".." components and any root are
// dropped. Empty when nothing is left.
QString safeRelativePath(const QString &entryName);

// The last component of safeRelativePath (empty when nothing is left).
QString safeBareName(const QString &entryName);

// True when an entry name climbs out of the folder it is extracted to (a
// ".." component, a root or a drive): such an entry is skipped, never
// extracted under another name.
bool leavesFolder(const QString &entryName);

// True when path, resolved through existing symbolic links, lies inside folder.
bool liesInside(const QString &folder, const QString &path);

// True when a symbolic link at linkPath (inside folder) holding target
// leads to a place inside folder: a relative target whose every step stays
// inside, through links that already exist too.
bool linkStaysInside(const QString &folder, const QString &linkPath, const QString &target);

// "name(1).ext", "name(2).ext", ... : the first name that does not exist in
// folder (the plain name when free). Existing names are compared exactly.
QString uniqueName(const QString &folder, const QString &name);

// Case-insensitive match of a "*"/"?" mask against a name.
bool matchesMask(const QString &name, const QString &mask);

// A file being written under a temporary name beside its final path; commit()
// moves it into place, replacing an existing file only when allowed.
// Destroying an uncommitted file removes the temporary.
class PendingFile {
public:
  explicit PendingFile(const QString &finalPath);
  ~PendingFile();
  PendingFile(const PendingFile &) = delete;
  PendingFile &operator=(const PendingFile &) = delete;

  bool open();
  bool write(const char *data, qint64 len);
  // The open file's descriptor, for writing around write(); valid until commit.
  int handle() const;
  // False when the target exists and replace is false, or on any I/O error.
  bool commit(bool replace);
  QString errorString() const { return m_error; }

private:
  QString m_finalPath;
  QString m_tempPath;
  std::unique_ptr<QFile> m_file;
  QString m_error;
  bool m_committed = false;
};

} // namespace ArchiveFiles
