#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

// Writes a file so that a crash at any moment leaves either the old or the new
// content, never neither: the data goes to a temporary file in the same folder,
// is flushed to the disk, and is then renamed over the old file (whose
// permissions it takes over; a new file gets the usual 0666 minus the umask).
// Without commit() the old file stays untouched and the temporary file goes.
//
//   AtomicFileWriter out(path);
//   if (!out.open() || !out.write(data) || !out.commit()) report(out.errorString());
class AtomicFileWriter {
public:
  explicit AtomicFileWriter(const QString &path);
  AtomicFileWriter(const AtomicFileWriter &) = delete;
  AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

  bool open();
  // Gives the new file these permissions (for example owner-only for secrets);
  // call after open().
  bool setPermissions(QFileDevice::Permissions permissions);
  // The device to stream into (buffered writers of the record files).
  QIODevice &device() { return m_file; }
  bool write(const QByteArray &data);
  // Flushes and syncs the data, renames it over the old file and syncs the
  // folder so that the rename itself survives a crash.
  bool commit();
  QString errorString() const { return m_error; }

private:
  bool fail(const QString &what);

  QString m_path;
  QSaveFile m_file;
  QString m_error;
};

// Writes data to path through an AtomicFileWriter; on failure the old file
// is kept and error (when given) says why.
bool SaveFile(const QString &path, const QByteArray &data, QString *error = nullptr);
