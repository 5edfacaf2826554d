/*
 * Gives the fuzz targets their common ground: cutting up the input, a scratch folder and a check
 * on where files were written. A target empties a folder with freshFolder, takes a listFolder
 * snapshot, runs the code under test and passes the snapshot to checkWrittenOnlyInside. Broken
 * invariants end in fail, which aborts the process and names the input held in a static string, if
 * one is set.
 */
#include "FuzzSupport.h"

#include "FuzzTarget.h"
#include "foundation/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace fuzz {

namespace {

QString &currentInput() {
  static QString name;
  return name;
}

// The slash keeps siblings apart: "/t/ab" is not inside "/t/a", though it starts with the same
// characters.
bool liesInside(const QString &path, const QString &folder) {
  return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

} // namespace

void fail(const char *what) {
  if (currentInput().isEmpty()) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  } else {
    std::fprintf(stderr, "fuzz invariant broken: %s (input %s)\n", what,
                 qPrintable(currentInput()));
  }
  std::fflush(stderr);
  std::abort();
}

void endInput() {
  LogQueue.takeAll();
  // Objects given to deleteLater wait for an event loop, which need not run between inputs, so
  // their deletion is delivered here.
  if (QCoreApplication::instance()) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void setCurrentInput(const QString &name) {
  currentInput() = name;
}

// With separator "--", "ab--cd" gives "ab" and leaves the position at 4, on "cd". The search runs
// on a view of the input, but the result is a deep copy that may outlive the buffer.
QByteArray InputReader::until(const QByteArray &separator) {
  const QByteArray all = QByteArray::fromRawData(reinterpret_cast<const char *>(m_data + m_pos),
                                                 qsizetype(m_size - m_pos));
  const qsizetype at = all.indexOf(separator);
  if (at < 0) {
    m_pos = m_size;
    return QByteArray(all.constData(), all.size());
  }
  m_pos += size_t(at + separator.size());
  return QByteArray(all.constData(), at);
}

QByteArray InputReader::rest() {
  const QByteArray out(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(m_size - m_pos));
  m_pos = m_size;
  return out;
}

void ensureApplication() {
  if (QCoreApplication::instance()) {
    return;
  }
  // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
  static int argc = 1;
  static char name[] = "zendrik_fuzz";
  static char *argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
}

QString scratchRoot() {
  static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zendrik-fuzz-XXXXXX"));
  check(dir.isValid(), "the scratch folder cannot be made");
  // Links in the temporary path are resolved, so that paths built on this root compare with the
  // canonical ones in checkWrittenOnlyInside.
  return QFileInfo(dir.path()).canonicalFilePath();
}

QString freshFolder(const QString &name) {
  const QString path = scratchRoot() + QLatin1Char('/') + name;
  QDir(path).removeRecursively();
  check(QDir().mkpath(path), "a scratch folder cannot be made");
  return path;
}

void writeFile(const QString &path, const QByteArray &data) {
  QFile file(path);
  check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size(),
        "a scratch file cannot be written");
}

QByteArray readFile(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

FolderListing listFolder(const QString &root) {
  FolderListing out;
  QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat st {};
    // lstat describes a link itself, not its target, so a dangling link is listed too.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
      continue;
    }
    out.insert(path, QStringLiteral("%1 %2 %3.%4")
                         .arg(st.st_mode)
                         .arg(st.st_size)
                         .arg(st.st_mtim.tv_sec)
                         .arg(st.st_mtim.tv_nsec));
  }
  return out;
}

void checkWrittenOnlyInside(const QString &root, const FolderListing &before,
                            const QString &inside) {
  const FolderListing after = listFolder(root);
  for (auto it = before.begin(); it != before.end(); ++it) {
    if (!liesInside(it.key(), inside)) {
      // A removed entry yields an empty string here, which differs from its old record, so
      // deletions fail as well.
      check(after.value(it.key()) == it.value(), "a file outside the target folder changed");
    }
  }
  const QString realInside = QFileInfo(inside).canonicalFilePath();
  for (auto it = after.begin(); it != after.end(); ++it) {
    if (!liesInside(it.key(), inside)) {
      check(before.contains(it.key()), "a file appeared outside the target folder");
      continue;
    }
    const QFileInfo info(it.key());
    if (info.isSymLink()) {
      // cleanPath folds ".." by text alone, so a link whose target does not exist is still judged.
      check(liesInside(QDir::cleanPath(info.symLinkTarget()), realInside),
            "a link in the target folder leads outside it");
    }
  }
}

} // namespace fuzz
