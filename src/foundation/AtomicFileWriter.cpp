/*
 * Replaces a file by filling a QSaveFile and renaming it over the target. The calls run open(),
 * optionally setPermissions(), then write() or streaming through the device, and last commit();
 * SaveFile chains them for data already in memory. A step that ends in fail() records its reason
 * and cancels the temporary file, so a later commit() cannot replace the old one.
 */
#include "foundation/AtomicFileWriter.h"

#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Maps the nine owner, group and other bits one by one and ignores the User bits: ReadOwner with
// WriteOwner gives 0600.
mode_t toMode(QFileDevice::Permissions p) {
  mode_t mode = 0;
  if (p & QFileDevice::ReadOwner)
    mode |= S_IRUSR;
  if (p & QFileDevice::WriteOwner)
    mode |= S_IWUSR;
  if (p & QFileDevice::ExeOwner)
    mode |= S_IXUSR;
  if (p & QFileDevice::ReadGroup)
    mode |= S_IRGRP;
  if (p & QFileDevice::WriteGroup)
    mode |= S_IWGRP;
  if (p & QFileDevice::ExeGroup)
    mode |= S_IXGRP;
  if (p & QFileDevice::ReadOther)
    mode |= S_IROTH;
  if (p & QFileDevice::WriteOther)
    mode |= S_IWOTH;
  if (p & QFileDevice::ExeOther)
    mode |= S_IXOTH;
  return mode;
}

// Makes a finished rename durable; a folder that cannot be synced (some file
// systems refuse) does not undo the rename, so failures are ignored.
void syncFolder(const QString &folder) {
  const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

} // namespace

AtomicFileWriter::AtomicFileWriter(const QString &path) : m_path(path), m_file(path) {
  // Never fall back to writing over the old file in place.
  m_file.setDirectWriteFallback(false);
}

bool AtomicFileWriter::fail(const QString &what) {
  // Read before cancelWriting(), which sets an error text of its own.
  m_error = what + QStringLiteral(" ") + m_path + QStringLiteral(": ") + m_file.errorString();
  m_file.cancelWriting();
  return false;
}

bool AtomicFileWriter::open() {
  if (!m_file.open(QIODevice::WriteOnly)) {
    return fail(QStringLiteral("Cannot create a temporary file for"));
  }
  return true;
}

bool AtomicFileWriter::setPermissions(QFileDevice::Permissions permissions) {
  // Works on the open descriptor, so the mode is in place before the rename. A failure here does
  // not cancel the writing; the caller decides whether to commit.
  if (!m_file.isOpen() || ::fchmod(m_file.handle(), toMode(permissions)) != 0) {
    m_error = QStringLiteral("Cannot set the permissions of ") + m_path;
    return false;
  }
  return true;
}

bool AtomicFileWriter::write(const QByteArray &data) {
  if (!m_file.isOpen()) {
    m_error = QStringLiteral("Not open: ") + m_path;
    return false;
  }
  if (m_file.write(data) != data.size()) {
    return fail(QStringLiteral("Cannot write"));
  }
  return true;
}

bool AtomicFileWriter::commit() {
  if (!m_file.isOpen()) {
    // Keeps the reason of an earlier step, such as a failed open().
    if (m_error.isEmpty()) {
      m_error = QStringLiteral("Not open: ") + m_path;
    }
    return false;
  }
  // Order matters: flush() hands Qt's buffer to the system, fsync() brings it to the disk, and
  // only then may the rename make it visible.
  if (!m_file.flush() || ::fsync(m_file.handle()) != 0) {
    return fail(QStringLiteral("Cannot flush"));
  }
  if (!m_file.commit()) {
    m_error =
        QStringLiteral("Cannot replace ") + m_path + QStringLiteral(": ") + m_file.errorString();
    return false;
  }
  syncFolder(QFileInfo(m_path).absolutePath());
  return true;
}

bool SaveFile(const QString &path, const QByteArray &data, QString *error) {
  AtomicFileWriter out(path);
  // Stops at the first failing step, so the error text is that step's.
  const bool ok = out.open() && out.write(data) && out.commit();
  if (!ok && error) {
    *error = out.errorString();
  }
  return ok;
}
