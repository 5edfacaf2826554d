/*
 * Classifies PAR2 file names, reads block counts and sizes out of text, and finds files in a
 * folder by name or mask. Names read out of a set take a stricter path: Par2SafeName reduces one
 * to a bare name, Par2PathInFolder accepts only a name which that leaves unchanged, and
 * Par2FindInFolder applies this both before and after its search. No state is kept between calls.
 */
#include "postprocess/Par2Names.h"

#include "engine/decode/DecodedFileName.h"
#include "foundation/FileNames.h"
#include "foundation/FileOps.h"

#include <QDir>

namespace {

QString lastExtension(const QString &Name) {
  const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : Name.mid(dot);
}

// The extension that remains once the final ".par2" (5 characters) is cut.
QString volumePart(const QString &FileName) {
  const QString name = Par2BaseName(FileName);
  if (name.size() < 5) {
    return QString();
  }
  return lastExtension(name.left(name.size() - 5));
}

qint64 decimalOrZero(const QString &Text) {
  bool ok = false;
  const qint64 value = Text.toLongLong(&ok);
  return ok ? value : 0;
}

} // namespace

quint8 Par2FileKind(const QString &FileName) {
  const QString name = Par2BaseName(FileName);
  if (lastExtension(name).compare(QLatin1String(".par2"), Qt::CaseInsensitive) != 0) {
    return 2;
  }
  // The extension matched, so the name has at least the five characters cut here.
  const QString rest = name.left(name.size() - 5);
  if (rest.size() < 5) {
    return 0;
  }
  const QString ext = lastExtension(rest);
  // Seven characters is the shortest volume part, as in ".vol0+1"; ".vol07" has six and counts as
  // an index.
  if (ext.size() < 7 || !ext.startsWith(QLatin1String(".vol"), Qt::CaseInsensitive)) {
    return 0;
  }
  return 1;
}

int DeclaredVolumeBlocks(const QString &FileName) {
  const QString ext = volumePart(FileName);
  if (ext.size() <= 4 || !ext.startsWith(QLatin1String(".vol"), Qt::CaseInsensitive)) {
    return 0;
  }
  qsizetype at = ext.indexOf(QLatin1Char('-'));
  if (at < 0) {
    at = ext.indexOf(QLatin1Char('+'));
  }
  if (at < 0) {
    return 0;
  }
  // ".vol07+08" leaves "08", read as 8; digits followed by other text fail as a whole and give 0.
  const qint64 value = decimalOrZero(ext.mid(at + 1));
  return value < 0 || value > 0x7fffffff ? 0 : int(value);
}

QString IndexNameOfVolume(const QString &FileName) {
  QString name = Par2BaseName(FileName);
  // x.vol07+08.par2 becomes x.vol07+08 here and x below; x.par2 has no further point after the cut
  // and comes back as x.par2.
  name.chop(qMin<qsizetype>(5, name.size()));
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot >= 0) {
    name.truncate(dot);
  }
  return name + QLatin1String(".par2");
}

bool IsHexText(const QString &Text) {
  for (const QChar c : Text) {
    const char16_t u = c.toLower().unicode();
    if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f'))) {
      return false;
    }
  }
  return true;
}

qint64 SfvCommentFileSize(const QString &LowerName, const QStringList &Comments) {
  if (LowerName.isEmpty()) {
    return 0;
  }
  for (const QString &comment : Comments) {
    const qsizetype at = comment.indexOf(LowerName);
    // Only the first place where the name occurs is looked at, and it must reach the end of the
    // comment. The search regards case, so the comments must come lower-cased like the name.
    if (at < 0 || at + LowerName.size() != comment.size()) {
      continue;
    }
    // The size stands in front: "1234 12:00 a.bin" gives 1234.
    const qsizetype blank = comment.indexOf(QLatin1Char(' '));
    if (blank < 0) {
      continue;
    }
    const qint64 size = decimalOrZero(comment.left(blank));
    return size < 0 ? 0 : size;
  }
  return 0;
}

QString Par2BaseName(const QString &Path) {
  const qsizetype slash = Path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? Path : Path.mid(slash + 1);
}

QString Par2FolderOf(const QString &Path) {
  const qsizetype slash = Path.lastIndexOf(QLatin1Char('/'));
  return slash < 0 ? QString() : Path.left(slash + 1);
}

bool Par2MaskMatches(const QString &Mask, const QString &FileName) {
  // Iterative wildcard match with one back-track point: linear enough for
  // the short masks of this subsystem and immune to pathological names.
  const QString m = Mask.toLower();
  const QString n = FileName.toLower();
  qsizetype mi = 0, ni = 0, star = -1, mark = 0;
  while (ni < n.size()) {
    if (mi < m.size() && (m[mi] == QLatin1Char('?') || m[mi] == n[ni])) {
      ++mi;
      ++ni;
    } else if (mi < m.size() && m[mi] == QLatin1Char('*')) {
      // The star first stands for nothing; mark keeps where its run began in the name.
      star = mi++;
      mark = ni;
    } else if (star >= 0) {
      // On a mismatch the latest star takes one more character and the mask resumes after it. For
      // "a*c" on "abcc" the star takes "b", the first "c" uses up the mask too early, so the star
      // takes that as well and the last "c" matches.
      mi = star + 1;
      ni = ++mark;
    } else {
      return false;
    }
  }
  // The name is used up; stars left in the mask match an empty run.
  while (mi < m.size() && m[mi] == QLatin1Char('*')) {
    ++mi;
  }
  return mi == m.size();
}

QStringList Par2ListFolder(const QString &Folder, const QString &Mask) {
  QStringList out;
  const QStringList names =
      QDir(Folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QString &name : names) {
    if (Par2MaskMatches(Mask, name) && !Par2IsWorkFile(name)) {
      out << name;
    }
  }
  return out;
}

bool Par2IsWorkFile(const QString &Path) {
  return IsDecoderWorkFileName(Par2BaseName(Path));
}

QString Par2SafeName(const QString &Name) {
  // Both separators count: a name like "..\..\x" from a Windows poster is a
  // path, not a name.
  QString bare = Name;
  bare.replace(QLatin1Char('\\'), QLatin1Char('/'));
  bare = bare.mid(bare.lastIndexOf(QLatin1Char('/')) + 1);
  return SafeFileName(bare);
}

QString Par2PathInFolder(const QString &Folder, const QString &Name) {
  // A name that would need changing is refused, not repaired, so the path never points at a file
  // other than the one named.
  if (Folder.isEmpty() || Name.isEmpty() || Par2SafeName(Name) != Name) {
    return QString();
  }
  QString folder = Folder;
  if (!folder.endsWith(QLatin1Char('/'))) {
    folder += QLatin1Char('/');
  }
  const QString path = folder + Name;
  return IsPathInsideFolder(folder, path) ? path : QString();
}

QString Par2FindInFolder(const QString &Folder, const QString &Name) {
  if (Par2PathInFolder(Folder, Name).isEmpty()) {
    return QString();
  }
  const QString found = findFileNameCaseInsensitive(Folder, Name);
  if (found.isEmpty()) {
    return QString();
  }
  // The spelling on disk may differ from the one checked above, so it is checked in its own right.
  return Par2PathInFolder(Folder, found);
}
