/*
 * Makes names and paths fit for creating files and finds free names for existing ones.
 * SafeFilePath splits a path and passes its parts through SafeFileName, which removes characters,
 * guards device names and limits the length last. RenameIfExists gets a free name from
 * GetUniqueFileName and moves the file with renameNoReplace. IsPathInsideFolder and ParentFolder
 * compare or clean path text without resolving symbolic links.
 */
#include "foundation/FileNames.h"

#include "foundation/FileOps.h"
#include "foundation/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

bool isForbiddenNameChar(QChar c) {
  // Control characters: C0, DEL and C1 (the 8-bit rule's bytes 0 to 31 and
  // DEL, as characters).
  if (c.category() == QChar::Other_Control) {
    return true;
  }
  const char16_t u = c.unicode();
  switch (u) {
  case u'"':
  case u'*':
  case u'/':
  case u':':
  case u'<':
  case u'>':
  case u'?':
  case u'\\':
  case u'|':
    return true;
  default:
    return false;
  }
}

bool isReservedDeviceName(const QString &base) {
  // Built once, in lower case, so the caller has to pass a lower-case base. Windows also reserves
  // the port names with superscript one, two and three.
  static const QSet<QString> reserved = [] {
    QSet<QString> names{QStringLiteral("aux"), QStringLiteral("con"),    QStringLiteral("prn"),
                        QStringLiteral("nul"), QStringLiteral("conin$"), QStringLiteral("conout$")};
    const QString digits = QStringLiteral("123456789\u00B9\u00B2\u00B3");
    for (QChar d : digits) {
      names.insert(QStringLiteral("com") + d);
      names.insert(QStringLiteral("lpt") + d);
    }
    return names;
  }();
  return reserved.contains(base);
}

void stripTrailingDotsAndBlanks(QString &s) {
  qsizetype end = s.size();
  while (end > 0 && (s.at(end - 1) == QLatin1Char('.') || s.at(end - 1).isSpace())) {
    --end;
  }
  s.truncate(end);
}

// Cuts `s` so that its UTF-8 form has at most `maxBytes` bytes, never inside
// a character.
QString cutToUtf8Bytes(const QString &s, int maxBytes) {
  int bytes = 0;
  qsizetype i = 0;
  while (i < s.size()) {
    // A surrogate pair is one character of four UTF-8 bytes and is kept or dropped whole.
    const bool pair = s.at(i).isHighSurrogate() && i + 1 < s.size();
    const char32_t u = pair ? QChar::surrogateToUcs4(s.at(i), s.at(i + 1)) : s.at(i).unicode();
    const int len = u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
    if (bytes + len > maxBytes) {
      break;
    }
    bytes += len;
    i += pair ? 2 : 1;
  }
  return s.left(i);
}

QString limitLength(const QString &name) {
  if (name.toUtf8().size() <= MaxFileNameBytes) {
    return name;
  }
  // A dot in first place starts a hidden file's name, not an extension.
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString ext = dot > 0 ? name.mid(dot) : QString();
  const int extBytes = static_cast<int>(ext.toUtf8().size());
  QString result;
  // An ending longer than 32 bytes is not treated as an extension. With ".rar", 4 bytes are set
  // aside and the base may keep 251.
  if (!ext.isEmpty() && extBytes <= 32) {
    QString base = cutToUtf8Bytes(name.left(dot), MaxFileNameBytes - extBytes);
    // The cut may have uncovered a dot or blank in front of the extension.
    stripTrailingDotsAndBlanks(base);
    result = base + ext;
  } else {
    result = cutToUtf8Bytes(name, MaxFileNameBytes);
  }
  stripTrailingDotsAndBlanks(result);
  return result;
}

bool isDriveComponent(const QString &part) {
  return part.size() == 2 && part.at(1) == QLatin1Char(':') && part.at(0).isLetter();
}

} // namespace

QString SafeFileName(const QString &Name) {
  QString result;
  result.reserve(Name.size());
  for (QChar c : Name.trimmed()) {
    if (!isForbiddenNameChar(c)) {
      result.append(c);
    }
  }
  // Windows drops trailing dots and blanks, so a created name never ends in
  // them; deleted characters may have uncovered blanks at either end.
  result = result.trimmed();
  stripTrailingDotsAndBlanks(result);
  // The shortest reserved names have three characters.
  if (result.size() > 2) {
    const qsizetype dot = result.indexOf(QLatin1Char('.'));
    // Windows reserves a device name with any extension, so the part before the first dot counts:
    // "con.tar.gz" becomes "_con.tar.gz".
    const QString base = (dot < 0 ? result : result.left(dot)).trimmed().toLower();
    if (isReservedDeviceName(base)) {
      result.prepend(QLatin1Char('_'));
    }
  }
  // The length comes last, so that an added "_" is counted too.
  return limitLength(result);
}

QString SafeFilePath(const QString &Path) {
  QString unified = Path;
  unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
  const QStringList parts = unified.split(QLatin1Char('/'));
  QStringList kept;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    // SafeFileName would only remove the colon and leave a folder "C", so the drive is skipped
    // here.
    if (i == 0 && isDriveComponent(parts.at(i).trimmed())) {
      continue;
    }
    // "." and ".." come back empty and are dropped, as is the empty part before a leading slash:
    // "/a/../b" becomes "a/b".
    const QString part = SafeFileName(parts.at(i));
    if (!part.isEmpty()) {
      kept.append(part);
    }
  }
  return kept.join(QLatin1Char('/'));
}

QString CollapseSlashes(const QString &Path) {
  if (!Path.contains(QLatin1String("//"))) {
    return Path;
  }
  QString s;
  s.reserve(Path.size());
  for (const QChar c : Path) {
    if (c != QLatin1Char('/') || !s.endsWith(QLatin1Char('/'))) {
      s.append(c);
    }
  }
  return s;
}

QString NormalizePath(const QString &Path) {
  QString s = CollapseSlashes(Path.trimmed());
  // Has to be noted before the loop, which leaves no doubled backslash.
  const bool network = s.startsWith(QLatin1String("\\\\"));
  // One pass only halves a run, four backslashes to two, hence the loop.
  while (s.contains(QLatin1String("\\\\"))) {
    s.replace(QLatin1String("\\\\"), QLatin1String("\\"));
  }
  if (network) {
    s.prepend(QLatin1Char('\\'));
  }
  return s;
}

// Returns the bare name without its folder. The listing is a snapshot and reserves nothing, so the
// caller still needs a rename or create that refuses an existing file.
QString GetUniqueFileName(const QString &Path) {
  const QFileInfo info(Path);
  const QString name = info.fileName();
  QSet<QString> taken;
  const QStringList entries =
      info.dir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString &entry : entries) {
    taken.insert(entry.toLower());
  }
  if (!taken.contains(name.toLower())) {
    return name;
  }
  // The number goes before the last extension: "a.tar.gz" becomes "a.tar.1.gz", and ".profile"
  // becomes ".profile.1".
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString base = dot > 0 ? name.left(dot) : name;
  const QString ext = dot > 0 ? name.mid(dot) : QString();
  for (qint64 n = 1;; ++n) {
    const QString candidate = base + QLatin1Char('.') + QString::number(n) + ext;
    if (!taken.contains(candidate.toLower())) {
      return candidate;
    }
  }
}

bool RenameIfExists(const QString &Path) {
  const QFileInfo info(Path);
  // exists() follows links, so a link with a missing target needs its own test; it occupies the
  // name all the same.
  if (!info.exists() && !info.isSymLink()) {
    return true;
  }
  const QString target = info.dir().filePath(GetUniqueFileName(Path));
  QString error;
  // If another process takes the target name in the meantime, the rename fails and nothing is
  // overwritten.
  if (renameNoReplace(Path, target, &error)) {
    return true;
  }
  transmitmsg(false, QStringLiteral("Could not move %1 aside: %2").arg(Path, error), 2);
  return false;
}

// "/a/b/" gives "/a" and "b", while "/a" gives an empty Parent and "a".
void SplitLastFolder(const QString &Path, QString &Parent, QString &Last) {
  QString s = Path;
  while (s.endsWith(QLatin1Char('/'))) {
    s.chop(1);
  }
  const qsizetype slash = s.lastIndexOf(QLatin1Char('/'));
  if (slash < 0) {
    Parent.clear();
    Last.clear();
    return;
  }
  Parent = s.left(slash);
  Last = s.mid(slash + 1);
}

QString ParentFolder(const QString &Path) {
  // cleanPath resolves the ".." in the text, so the folder need not exist and a link counts as a
  // plain folder name.
  return QDir::cleanPath(QFileInfo(Path + QStringLiteral("/..")).absoluteFilePath());
}

QString FirstExistingFolder(const QString &F1, const QString &F2, const QString &F3,
                            const QString &F4, const QString &F5) {
  for (const QString *f : {&F1, &F2, &F3, &F4, &F5}) {
    if (!f->isEmpty() && QFileInfo(*f).isDir()) {
      return *f;
    }
  }
  return {};
}

bool IsPathInsideFolder(const QString &folder, const QString &path) {
  const QString base = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
  if (full == base) {
    return true;
  }
  // The closing slash keeps "/data/down" from containing "/data/download"; the root folder already
  // ends in one.
  const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
  return full.startsWith(prefix);
}
