/*
 * Turns outside names into usable file names, finds free names in a folder, moves files without
 * replacing others, and converts texts and times for the import. UniqueFilePath only proposes a
 * name and reserves nothing; MoveFileNoReplace claims it and can still fail, so callers must check
 * its result.
 */
#include "engine/NzbImportHelpers.h"

#include "engine/QueueTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <unistd.h>

namespace NzbImportHelpers {

QString SafeFileName(const QString &name) {
  QString bare = name;
  // Both separators count on every platform, so "a/..\b.nzb" gives "b.nzb". With neither present
  // both searches return -1 and the whole name stays.
  const qsizetype cut = std::max(bare.lastIndexOf(QLatin1Char('/')), bare.lastIndexOf(QLatin1Char('\\')));
  bare = bare.mid(cut + 1);
  QString out;
  out.reserve(bare.size());
  for (const QChar c : std::as_const(bare)) {
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7F || u == 0xFF || QStringView(u"\"*:<>?|").contains(c)) {
      continue;
    }
    out += c;
  }
  out = out.trimmed();
  // Reduces "." and ".." to an empty name, and handles mixed endings such as "a. ." which trimming
  // alone would leave.
  while (out.endsWith(QLatin1Char('.')) || out.endsWith(QLatin1Char(' '))) {
    out.chop(1);
  }
  static const QStringList reserved = {
      QStringLiteral("con"),  QStringLiteral("prn"),  QStringLiteral("aux"),  QStringLiteral("nul"),
      QStringLiteral("com1"), QStringLiteral("com2"), QStringLiteral("com3"), QStringLiteral("com4"),
      QStringLiteral("com5"), QStringLiteral("com6"), QStringLiteral("com7"), QStringLiteral("com8"),
      QStringLiteral("com9"), QStringLiteral("lpt1"), QStringLiteral("lpt2"), QStringLiteral("lpt3"),
      QStringLiteral("lpt4"), QStringLiteral("lpt5"), QStringLiteral("lpt6"), QStringLiteral("lpt7"),
      QStringLiteral("lpt8"), QStringLiteral("lpt9")};
  // The part before the first dot decides: "CON.tar.gz" becomes "_CON.tar.gz". This precedes the
  // length cut, so the added character is counted there.
  const QString stem = out.section(QLatin1Char('.'), 0, 0).toLower();
  if (reserved.contains(stem)) {
    out.prepend(QLatin1Char('_'));
  }
  // Measured in UTF-8 bytes, not characters. A short ending is kept by cutting in front of its
  // dot: 300 letters plus ".nzb" end up as 251 letters plus ".nzb".
  while (out.toUtf8().size() > 255) {
    const qsizetype dot = out.lastIndexOf(QLatin1Char('.'));
    const qsizetype remove = (dot > 0 && out.size() - dot < 20) ? dot - 1 : out.size() - 1;
    out.remove(remove, 1);
  }
  return out;
}

QString NormalizePath(const QString &path) {
  QString p = path.trimmed();
  // One pass is not enough: "a////b" first becomes "a//b" and then "a/b".
  while (p.contains(QLatin1String("//"))) {
    p.replace(QLatin1String("//"), QLatin1String("/"));
  }
  return p;
}

QString UniqueFilePath(const QString &path) {
  const QFileInfo info(path);
  const QDir dir = info.dir();
  const QStringList existing = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  const auto taken = [&](const QString &name) {
    return std::any_of(existing.begin(), existing.end(), [&](const QString &e) {
      return e.compare(name, Qt::CaseInsensitive) == 0;
    });
  };
  const QString name = info.fileName();
  if (!taken(name)) {
    return path;
  }
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // A leading dot starts no extension: ".nzb" gives ".nzb.1", while "a.nzb" gives "a.1.nzb".
  const QString stem = dot > 0 ? name.left(dot) : name;
  const QString ext = dot > 0 ? name.mid(dot) : QString();
  for (int n = 1;; ++n) {
    const QString candidate = stem + QLatin1Char('.') + QString::number(n) + ext;
    if (!taken(candidate)) {
      return dir.filePath(candidate);
    }
  }
}

bool MoveFileNoReplace(const QString &from, const QString &to) {
  const QByteArray src = QFile::encodeName(from);
  const QByteArray dst = QFile::encodeName(to);
  // link() fails if the target exists, so the test and the claim of the name are a single step.
  if (::link(src.constData(), dst.constData()) == 0) {
    ::unlink(src.constData()); // the new name holds the file either way
    return true;
  }
  if (QFileInfo::exists(to)) {
    return false;
  }
  return QFile::rename(from, to); // another file system: copy and remove
}

bool RenameIfExists(const QString &path) {
  if (!QFileInfo::exists(path)) {
    return true;
  }
  const QString aside = UniqueFilePath(path);
  return aside != path && MoveFileNoReplace(path, aside);
}

QString ShortenLongWords(const QString &text) {
  QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  bool cut = false;
  for (QString &w : words) {
    if (w.size() > 40) {
      w = w.left(40) + QStringLiteral("...");
      cut = true;
    }
  }
  // Only a text with a cut word is rejoined, which also reduces its runs of blanks to one;
  // otherwise the text returns untouched.
  return cut ? words.join(QLatin1Char(' ')) : text;
}

std::optional<double> UnixStrToLocalTDateTime(const QString &text) {
  bool ok = false;
  const qint64 seconds = text.trimmed().toLongLong(&ok);
  if (!ok || seconds < -2147483648LL || seconds > 2147483647LL) {
    return std::nullopt;
  }
  return DateTimeToTDateTime(QDateTime::fromSecsSinceEpoch(seconds).toLocalTime());
}

qint64 LocalTDateTimeToUnix(double value) {
  return TDateTimeToDateTime(value).toSecsSinceEpoch();
}

} // namespace NzbImportHelpers
