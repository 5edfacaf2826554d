/*
 * Converts the newsgroup list between records in memory and the bytes of its file. load reads the
 * whole file and passes it to parse, which stops at the first bad record and returns those before
 * it; save passes the bytes from serialize to AtomicFileWriter. parse and serialize must agree on
 * field order and widths: a record takes 14 bytes plus its name, so after the 4-byte header an
 * 8-byte name puts the second record at byte 26.
 */
#include "newsgroups/AllGroupsFile.h"

#include "foundation/AtomicFileWriter.h"

#include <QFile>
#include <QtEndian>

namespace AllGroupsFile {

namespace {

// A news server's group names are short; a length beyond this is damage.
constexpr qint32 MaxNameBytes = 4096;

// Reads one value and moves the position past it; when too few bytes are left, position and value
// both stay unchanged.
template <typename T> bool take(const QByteArray &data, qsizetype &at, T &value) {
  if (data.size() - at < qsizetype(sizeof(T))) {
    return false;
  }
  value = qFromLittleEndian<T>(data.constData() + at);
  at += qsizetype(sizeof(T));
  return true;
}

} // namespace

ReadResult parse(const QByteArray &data) {
  ReadResult result;
  if (data.size() <= 3) {
    return result;
  }
  qsizetype at = data.startsWith("Ver") ? 4 : 0;
  while (at < data.size()) {
    const qsizetype start = at;
    quint8 checked = 0;
    qint32 length = 0;
    qint64 count = 0;
    quint8 posting = 0;
    if (!take(data, at, checked) || !take(data, at, length)) {
      result.Damaged = true;
    } else if (length < 0 || length > MaxNameBytes || data.size() - at < length) {
      // The length is checked before it is used, so a damaged one can neither step backwards nor
      // reach past the data.
      result.Damaged = true;
    } else {
      const QByteArray name = data.mid(at, length);
      at += length;
      if (!take(data, at, count) || !take(data, at, posting)) {
        result.Damaged = true;
      } else {
        result.Groups.append({checked == 1, QString::fromUtf8(name), count, posting == 1});
        continue;
      }
    }
    // A good record has already continued the loop, so this runs only for damage. Records have no
    // marker to find the next one by, so reading ends here. The record number counts from 1, the
    // byte from the start of the file.
    result.Error =
        QStringLiteral("record %1 at byte %2 is damaged").arg(result.Groups.size() + 1).arg(start);
    break;
  }
  return result;
}

QByteArray serialize(const QList<TNewsgroupRecord> &groups) {
  QByteArray out("Ver\x01", 4);
  for (const TNewsgroupRecord &g : groups) {
    const QByteArray name = g.Name.toUtf8();
    char buffer[8];
    out.append(char(g.Checked ? 1 : 0));
    qToLittleEndian<qint32>(qint32(name.size()), buffer);
    out.append(buffer, 4);
    out.append(name);
    qToLittleEndian<qint64>(g.ArticleCount, buffer);
    out.append(buffer, 8);
    out.append(char(g.PostingAllowed ? 1 : 0));
  }
  return out;
}

ReadResult load(const QString &path) {
  QFile file(path);
  if (!file.exists()) {
    return {};
  }
  if (!file.open(QIODevice::ReadOnly)) {
    ReadResult result;
    result.Damaged = true;
    result.Error = file.errorString();
    return result;
  }
  ReadResult result = parse(file.readAll());
  file.close();
  if (result.Damaged) {
    const QString kept = path + QStringLiteral(".bad");
    // QFile::copy does not overwrite an existing file, so the older copy has to go first.
    QFile::remove(kept);
    if (!QFile::copy(path, kept)) {
      result.Error += QStringLiteral("; could not keep a copy as ") + kept;
    }
  }
  return result;
}

bool save(const QString &path, const QList<TNewsgroupRecord> &groups, QString *error) {
  AtomicFileWriter out(path);
  // Each step runs only if the one before it succeeded, so a failed write is never committed.
  if (out.open() && out.write(serialize(groups)) && out.commit()) {
    return true;
  }
  if (error) {
    *error = out.errorString();
  }
  return false;
}

} // namespace AllGroupsFile
