/*
 * Keeps the favourites as a flat list of lines, which load() fills from the file and save() writes
 * back whole. A damaged file is moved aside on loading; if that fails, its path is remembered and
 * save() refuses to write there until another load() clears it. Changes by add() and remove() stay
 * in memory until save() is called.
 */
#include "explorer/ExplorerFavorites.h"

#include "foundation/AtomicFileWriter.h"
#include "foundation/BoundedFileRead.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {

// One invalid sequence makes the whole file Latin-1. The decoder works when its result is turned
// into a QString, so hasError() must be asked after that.
QString decoded(const QByteArray &data) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8(data);
  return utf8.hasError() ? QString::fromLatin1(data) : text;
}

// Moves a damaged file aside under a free name beside it (a rename needs no
// read permission); the new name, empty when it could not be moved.
QString moveAside(const QString &path) {
  QString aside = path + QStringLiteral(".damaged");
  // exists() is false for a link whose target is gone, hence the second test. The names tried are
  // ".damaged", then ".damaged-2" up to ".damaged-1000".
  for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n) {
    if (n > 1000) {
      return {};
    }
    aside = path + QStringLiteral(".damaged-%1").arg(n);
  }
  return QDir().rename(path, aside) ? aside : QString();
}

} // namespace

ExplorerFavorites::LoadResult ExplorerFavorites::load(const QString &path) {
  m_lines.clear();
  m_unsafeToWrite.clear();
  LoadResult result;
  const QFileInfo info(path);
  if (!info.exists()) {
    return result;
  }
  QFile file(path);
  if (!info.isFile()) {
    result.Reason = QStringLiteral("it is not a file");
  } else if (info.size() > MaxFileSize) {
    result.Reason = QStringLiteral("%1 bytes, more than %2").arg(info.size()).arg(MaxFileSize);
  } else if (!file.open(QIODevice::ReadOnly)) {
    result.Reason = file.errorString();
  }
  QByteArray data;
  if (result.Reason.isEmpty()) {
    data = readAtMost(file, MaxFileSize + 1);
    if (data.contains('\0')) {
      result.Reason = QStringLiteral("it holds binary data");
    }
  }
  if (!result.Reason.isEmpty()) {
    result.Damaged = true;
    result.KeptAs = moveAside(path);
    if (result.KeptAs.isEmpty()) {
      m_unsafeToWrite = path;
    }
    return result;
  }
  QStringList lines = decoded(data).split(QLatin1Char('\n'));
  // "a\nb\n" splits into "a", "b" and an empty string; an empty file gives one empty string and so
  // ends with no lines.
  if (!lines.isEmpty() && lines.last().isEmpty()) {
    lines.removeLast(); // the end of the last line
  }
  for (QString &line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) {
      line.chop(1);
    }
  }
  // Keeps the list even, which the tags rely on.
  if (lines.size() % 2 != 0) {
    lines.removeLast();
  }
  m_lines = lines;
  return result;
}

bool ExplorerFavorites::save(const QString &path, QString *error) const {
  // Compared as files and not as strings, so another spelling of the same path is refused as well.
  if (!m_unsafeToWrite.isEmpty() && QFileInfo(path) == QFileInfo(m_unsafeToWrite)) {
    if (error) {
      *error = QStringLiteral("the damaged file could not be moved aside and is kept as it is");
    }
    return false;
  }
  QByteArray data;
  for (const QString &line : m_lines) {
    data += line.toUtf8() + '\n';
  }
  AtomicFileWriter out(path);
  if (!out.open() || !out.write(data) || !out.commit()) {
    if (error) {
      *error = out.errorString();
    }
    return false;
  }
  return true;
}

int ExplorerFavorites::add(const QString &name, const QString &path) {
  // With three favourites there are six lines, so the new tag is 6.
  const int tag = int(m_lines.size());
  // A line break would split the pair in the file.
  const auto oneLine = [](QString text) {
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
  };
  m_lines << oneLine(name) << oneLine(path);
  return tag;
}

bool ExplorerFavorites::remove(int tag) {
  if (!isTag(tag)) {
    return false;
  }
  // Name and path go together; removing one line would turn every later path into a name.
  m_lines.remove(tag, 2);
  return true;
}
