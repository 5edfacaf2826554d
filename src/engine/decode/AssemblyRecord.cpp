/*
 * Stores assembly progress as text: a header line, then one appended line for each recorded state,
 * with fields parted by single spaces. The recorder creates the file in begin() or takes up an
 * existing one in resume(), and add() appends to it. Each progress line carries the full state, so
 * a reader needs the header and only the last progress line that parses. AssembledParts and
 * FinishedAssembly also consult the own-output record, because a finished work file no longer has
 * its recorded path.
 */
#include "engine/decode/AssemblyRecord.h"

#include "foundation/OwnOutputMark.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Names may hold any character: written as Base64 ("-" for none).
QByteArray recordText(const QString &Text) {
  // Base64 keeps spaces and line ends out of the field, which would break the splitting, and its
  // standard alphabet has no '-', so the mark for an empty text is unambiguous.
  return Text.isEmpty() ? QByteArray("-") : Text.toUtf8().toBase64();
}

QString recordUntext(const QByteArray &Field) {
  return Field == "-" ? QString() : QString::fromUtf8(QByteArray::fromBase64(Field));
}

QByteArray recordNumber(qint64 N) {
  return QByteArray::number(N);
}

bool recordToNumber(const QByteArray &Field, qint64 &N) {
  bool ok = false;
  N = Field.toLongLong(&ok);
  // Negative numbers are refused like non-numbers, and the line holding one is then not used.
  return ok && N >= 0;
}

std::optional<TAssemblyHeader> recordHeaderOf(const QByteArrayList &f) {
  qint64 encoding = 0;
  TAssemblyHeader h;
  if (f.size() != 6 || f[0] != "Z1" || !recordToNumber(f[2], encoding) ||
      !recordToNumber(f[5], h.HeaderSize))
    return std::nullopt;
  h.WorkFile = recordUntext(f[1]);
  h.Encoding = int(encoding);
  h.HeaderName = recordUntext(f[3]);
  h.FileName = recordUntext(f[4]);
  if (h.WorkFile.isEmpty())
    return std::nullopt;
  return h;
}

std::optional<TAssemblyProgress> recordProgressOf(const QByteArrayList &f) {
  if (f.size() != 13 || f[0] != "P")
    return std::nullopt;
  qint64 v[12] = {};
  // Field i lands in v[i - 1]. Field 9 is the text StateFileName and is skipped, so v[8] stays 0
  // and SinkEnd, field 10, comes from v[9].
  for (int i = 1; i < 13; ++i)
    if (i != 9 && !recordToNumber(f[i], v[i - 1]))
      return std::nullopt;
  TAssemblyProgress p;
  p.Parts = int(v[0]);
  p.Written = v[1];
  p.HighestEnd = v[2];
  p.StateHeaderSize = v[3];
  p.StateLargestPart = v[4];
  p.MissingParts = int(v[5]);
  p.Broken = v[6] != 0;
  p.FileCRC = quint32(v[7]);
  p.StateFileName = recordUntext(f[9]);
  p.SinkEnd = v[9];
  p.InOrder = v[10] != 0;
  p.LargestPart = v[11];
  return p;
}

// The file in the work file's folder that the own-output record names: the
// work file renamed to its name once complete.
QString outputNamedByMark(const QString &PartFolder, const QString &WorkFile) {
  const QDir folder = QFileInfo(WorkFile).absoluteDir();
  if (!QFileInfo::exists(OwnOutputMarkPath(PartFolder)))
    return QString();
  for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
    const QString path = folder.filePath(name);
    if (IsOwnOutput(PartFolder, path))
      return path;
  }
  return QString();
}

} // namespace

QString AssemblyRecordPath(const QString &PartFolder) {
  return PartFolder + QStringLiteral("/part.assembled");
}

std::optional<TAssemblyRecord> ReadAssemblyRecord(const QString &PartFolder) {
  QFile file(AssemblyRecordPath(PartFolder));
  if (PartFolder.isEmpty() || !file.open(QIODevice::ReadOnly))
    return std::nullopt;
  // One line per part: a few hundred kilobytes for the largest postings.
  const QByteArray all = file.read(qint64(64) << 20);
  QByteArrayList lines = all.split('\n');
  // For "A\nB\n" split() ends with an empty element, for "A\nB" with the unfinished B; dropping
  // the last one leaves whole lines in both cases.
  lines.removeLast(); // cut by a kill, or the empty rest after the last line end
  if (lines.isEmpty())
    return std::nullopt;
  const std::optional<TAssemblyHeader> header = recordHeaderOf(lines.front().split(' '));
  if (!header)
    return std::nullopt;
  TAssemblyRecord record{*header, {}};
  // Walks backwards to the newest state; a line that does not parse falls back to the one before
  // it. With no usable line Progress keeps its defaults, zero parts.
  for (qsizetype i = lines.size() - 1; i > 0; --i) {
    if (const std::optional<TAssemblyProgress> p = recordProgressOf(lines[i].split(' '))) {
      record.Progress = *p;
      break;
    }
  }
  return record;
}

int AssembledParts(const QString &PartFolder) {
  const std::optional<TAssemblyRecord> record = ReadAssemblyRecord(PartFolder);
  if (!record)
    return 0;
  const QFileInfo work(record->Header.WorkFile);
  // A work file shorter than SinkEnd lacks recorded bytes: with SinkEnd 5000, one of 4000 bytes
  // gives 0 parts unless the finished output is found.
  if (work.isFile() && work.size() >= record->Progress.SinkEnd)
    return record->Progress.Parts;
  return outputNamedByMark(PartFolder, record->Header.WorkFile).isEmpty() ? 0
                                                                          : record->Progress.Parts;
}

QString FinishedAssembly(const QString &PartFolder) {
  const std::optional<TAssemblyRecord> record = ReadAssemblyRecord(PartFolder);
  return record ? outputNamedByMark(PartFolder, record->Header.WorkFile) : QString();
}

void DiscardAssembly(const QString &PartFolder) {
  // The record is read before it is removed, since it holds the work file's path. A file already
  // renamed to its final name is not touched.
  if (const std::optional<TAssemblyRecord> record = ReadAssemblyRecord(PartFolder))
    QFile::remove(record->Header.WorkFile);
  QFile::remove(AssemblyRecordPath(PartFolder));
}

bool TAssemblyRecorder::begin(const QString &PartFolder, const TAssemblyHeader &Header) {
  m_path.clear();
  if (PartFolder.isEmpty() || !QDir().mkpath(PartFolder))
    return false;
  QFile file(AssemblyRecordPath(PartFolder));
  // Drops the lines of an earlier record and creates the file, which append() does not do itself.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return false;
  file.close();
  m_path = AssemblyRecordPath(PartFolder);
  const QByteArray line = "Z1 " + recordText(Header.WorkFile) + ' ' +
                          recordNumber(Header.Encoding) + ' ' + recordText(Header.HeaderName) +
                          ' ' + recordText(Header.FileName) + ' ' +
                          recordNumber(Header.HeaderSize) + '\n';
  if (!append(line)) {
    m_path.clear();
    return false;
  }
  return true;
}

// Does not check that a record exists; without one the first add() fails and ends the recording.
bool TAssemblyRecorder::resume(const QString &PartFolder) {
  m_path = AssemblyRecordPath(PartFolder);
  return true;
}

void TAssemblyRecorder::add(const TAssemblyProgress &p) {
  if (m_path.isEmpty())
    return;
  // recordProgressOf() reads these fields by position and expects 13 of them, so a field added or
  // moved here must change there too.
  const QByteArray line = "P " + recordNumber(p.Parts) + ' ' + recordNumber(p.Written) + ' ' +
                          recordNumber(p.HighestEnd) + ' ' + recordNumber(p.StateHeaderSize) + ' ' +
                          recordNumber(p.StateLargestPart) + ' ' + recordNumber(p.MissingParts) +
                          ' ' + recordNumber(p.Broken ? 1 : 0) + ' ' + recordNumber(p.FileCRC) +
                          ' ' + recordText(p.StateFileName) + ' ' + recordNumber(p.SinkEnd) + ' ' +
                          recordNumber(p.InOrder ? 1 : 0) + ' ' + recordNumber(p.LargestPart) +
                          '\n';
  // A record that can no longer be written stops: the parts after its last
  // line are written again by the next job.
  if (!append(line))
    m_path.clear();
}

bool TAssemblyRecorder::append(const QByteArray &Line) {
  // One write(2) per line in append mode: a kill leaves whole lines and at
  // most one cut last line, never a line mixed from two.
  const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0)
    return false;
  const ssize_t n = ::write(fd, Line.constData(), size_t(Line.size()));
  ::close(fd);
  // A short write counts as a failure, so add() puts nothing more behind the cut line.
  return n == Line.size();
}
