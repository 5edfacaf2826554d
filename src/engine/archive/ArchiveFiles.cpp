/*
 * Turns names stored in archives into paths below a destination folder, tests where paths and
 * links really lead, and writes files so that they show up under their final name only when
 * finished. The name functions work on text alone, while the link, path and free-name checks also
 * look at the disk as it is at that moment, so their answers hold only until the folder changes. A
 * PendingFile has to be opened before it is written or committed. If it goes away without a
 * successful commit, its temporary goes with it.
 */
#include "engine/archive/ArchiveFiles.h"

#include "foundation/FileNames.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace ArchiveFiles {

QString safeName(const QString &name) {
  const QString safe = SafeFileName(name);
  return safe.isEmpty() ? QStringLiteral("_") : safe;
}

QString safeRelativePath(const QString &entryName) {
  return SafeFilePath(entryName);
}

QString safeBareName(const QString &entryName) {
  return safeRelativePath(entryName).section('/', -1);
}

// Backslashes count as separators, so "a\..\b" is caught like "a/../b". A colon as second
// character marks a drive, as in "C:x".
bool leavesFolder(const QString &entryName) {
  QString unified = entryName;
  unified.replace('\\', '/');
  if (unified.startsWith('/') || (unified.size() >= 2 && unified[1] == ':')) {
    return true;
  }
  for (const QString &part : unified.split('/')) {
    // Trimming makes a component such as ".. " count as a climb too.
    if (part.trimmed() == QLatin1String("..")) {
      return true;
    }
  }
  return false;
}

// With only /d on disk, the path /d/a/b.txt gives existing "/d" and rest "/a/b.txt"; the links in
// the first part are resolved and the rest is put back on. A folder that does not exist contains
// nothing.
bool liesInside(const QString &folder, const QString &path) {
  const QString root = QFileInfo(folder).canonicalFilePath();
  if (root.isEmpty()) {
    return false;
  }
  // Resolve the deepest existing ancestor; the rest cannot be a link yet.
  QString existing = QFileInfo(path).absoluteFilePath();
  QString rest;
  while (!QFileInfo::exists(existing) && existing != "/") {
    rest.prepend('/' + QFileInfo(existing).fileName());
    existing = QFileInfo(existing).absolutePath();
  }
  QFileInfo info(existing);
  const QString resolved = QDir::cleanPath(
      (info.isSymLink() || info.exists() ? info.canonicalFilePath() : existing) + rest);
  // The added slash keeps /data2 from counting as inside /data. It also means that the folder
  // itself is not inside itself.
  return resolved.startsWith(root + '/');
}

bool linkStaysInside(const QString &folder, const QString &linkPath, const QString &target) {
  if (target.isEmpty() || target.startsWith('/') || target.contains('\\')) {
    return false;
  }
  const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  // Step by step: "a/../../x" must not pass through a place outside.
  QString at = QDir::cleanPath(QFileInfo(linkPath).absolutePath());
  for (const QString &part : target.split('/', Qt::SkipEmptyParts)) {
    if (part == QLatin1String(".")) {
      continue;
    }
    at = QDir::cleanPath(at + '/' + part);
    // For a link /d/l to "a/../../x" the steps are /d/a, /d and then "/", where it is refused.
    // Cleaning only the whole path would hide such a detour if it came back in.
    if (at != root && !at.startsWith(root + '/')) {
      return false;
    }
  }
  // The steps above compare text only; liesInside then follows links on disk. The folder itself is
  // accepted first because liesInside answers false for it.
  return at == root || liesInside(folder, at);
}

QString uniqueName(const QString &folder, const QString &name) {
  const QDir dir(folder);
  // exists() follows links and is false for a dangling one, so isSymLink() is needed to see that
  // the name is taken.
  if (!QFileInfo::exists(dir.filePath(name)) && !QFileInfo(dir.filePath(name)).isSymLink()) {
    return name;
  }
  const int dot = name.lastIndexOf('.');
  // Only a dot after the first character starts an extension: "a.tar.gz" becomes "a.tar(1).gz",
  // and ".profile" becomes ".profile(1)".
  const QString stem = dot > 0 ? name.left(dot) : name;
  const QString ext = dot > 0 ? name.mid(dot) : QString();
  for (int i = 1;; ++i) {
    const QString candidate = QStringLiteral("%1(%2)%3").arg(stem).arg(i).arg(ext);
    if (!QFileInfo::exists(dir.filePath(candidate)) &&
        !QFileInfo(dir.filePath(candidate)).isSymLink()) {
      return candidate;
    }
  }
}

bool matchesMask(const QString &name, const QString &mask) {
  // Iterative glob with backtracking to the last "*".
  int n = 0;
  int m = 0;
  int starM = -1;
  int starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || mask[m].toCaseFolded() == name[n].toCaseFolded())) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM >= 0) {
      // The last "*" takes one more character and matching resumes after it. For "*.rar" on
      // "a.rar.rar" the first ".rar" leaves text over, so the star grows until the second one
      // fits.
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  // Stars left at the end match nothing, so "a*" accepts "a".
  while (m < mask.size() && mask[m] == '*') {
    ++m;
  }
  return m == mask.size();
}

PendingFile::PendingFile(const QString &finalPath) : m_finalPath(finalPath) {}

PendingFile::~PendingFile() {
  if (m_file) {
    m_file->close();
  }
  if (!m_committed && !m_tempPath.isEmpty()) {
    QFile::remove(m_tempPath);
  }
}

bool PendingFile::open() {
  const QFileInfo info(m_finalPath);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The temporary lies in the target's own folder so that commit can rename it within one file
    // system. NewOnly fails on an existing name, and the next attempt draws another number.
    m_tempPath =
        info.absolutePath() + QStringLiteral("/.%1.%2.tmp")
                                  .arg(info.fileName().left(40))
                                  .arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
    m_file = std::make_unique<QFile>(m_tempPath);
    if (m_file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      return true;
    }
  }
  m_error = m_file->errorString();
  // Cleared so that the destructor does not delete a file this object never created.
  m_tempPath.clear();
  return false;
}

bool PendingFile::write(const char *data, qint64 len) {
  if (m_file->write(data, len) != len) {
    m_error = m_file->errorString();
    return false;
  }
  return true;
}

int PendingFile::handle() const {
  return m_file ? m_file->handle() : -1;
}

bool PendingFile::commit(bool replace) {
  // Buffered data may fail to reach the disk only now, so this is checked before the file gets its
  // final name.
  if (!m_file->flush()) {
    m_error = m_file->errorString();
    return false;
  }
  m_file->close();
  const QByteArray from = QFile::encodeName(m_tempPath);
  const QByteArray to = QFile::encodeName(m_finalPath);
  int rc = 0;
  if (replace) {
    rc = ::rename(from.constData(), to.constData());
  } else {
    // The kernel tests for an existing target and renames in one step, which a separate exists()
    // check could not guarantee.
    rc = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (rc != 0 && errno == EINVAL) {
      // File systems without RENAME_NOREPLACE: link fails on an existing target.
      rc = ::link(from.constData(), to.constData());
      if (rc == 0) {
        ::unlink(from.constData());
      }
    }
  }
  if (rc != 0) {
    m_error = QString::fromLocal8Bit(strerror(errno));
    return false;
  }
  // Set only after the move; after a failure the destructor still removes the temporary.
  m_committed = true;
  return true;
}

} // namespace ArchiveFiles
