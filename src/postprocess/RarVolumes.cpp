/*
 * Sorts RAR volume names into first and later ones by their endings, and reads the disk where a
 * name alone does not settle it. Names are compared in lower case but handed back with their own
 * spelling. FindFirstVolumes tries the usual endings on the whole list before it falls back to the
 * old-style rule, and LaterVolumeWithoutFirst serves sets in which both found nothing.
 */
#include "postprocess/RarVolumes.h"

#include "engine/archive/RarHeaderScan.h"
#include "foundation/FileNames.h"
#include "foundation/FileProbes.h"
#include "foundation/SubjectUtils.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// "name.partN.rar" with N of any number of digits; the number, or -1.
int partNumber(const QString &lower) {
  static const QRegularExpression part(QStringLiteral("\\.part(\\d+)\\.rar$"));
  const QRegularExpressionMatch m = part.match(lower);
  if (!m.hasMatch()) {
    return -1;
  }
  bool ok = false;
  const int n = m.captured(1).toInt(&ok);
  // Digits too large for an int give 0, which still counts as a numbered part but not as the
  // first.
  return ok ? n : 0;
}

bool isFirstPart(const QString &lower) {
  // Leading zeros vanish in the conversion, so part1 and part001 are both first.
  return partNumber(lower) == 1;
}

bool isNumberedPart(const QString &lower) {
  return partNumber(lower) >= 0;
}

// A self-extracting archive under a program's name.
bool isSelfExtracting(const QString &lower, const QString &path) {
  // The name is tested first, so other files are not opened.
  return (MatchWildcard(lower, QStringLiteral("*.exe")) ||
          MatchWildcard(lower, QStringLiteral("*.sfx"))) &&
         isSelfExtractingRar(path);
}

QString joinPath(const QString &folder, const QString &name) {
  return NormalizePath(folder + '/' + name);
}

} // namespace

bool IsFirstVolume(const QString &Path) {
  const QString lower = QFileInfo(Path).fileName().toLower();
  if (MatchWildcard(lower, QStringLiteral("*.001")) || isFirstPart(lower)) {
    return true;
  }
  // The wildcards also rule out endings of one to three characters that are not digits, such as
  // "x.partab.rar", which isNumberedPart lets through.
  return MatchWildcard(lower, QStringLiteral("*.rar")) && !isNumberedPart(lower) &&
         !MatchWildcard(lower, QStringLiteral("*.part?.rar")) &&
         !MatchWildcard(lower, QStringLiteral("*.part??.rar")) &&
         !MatchWildcard(lower, QStringLiteral("*.part???.rar"));
}

QString ArchiveBaseName(const QString &VolumePath) {
  QString name = QFileInfo(VolumePath).fileName();
  // Matches part1 and part0001 but not part2 or part11, whose names lose just ".rar" below.
  static const QRegularExpression firstPart(QStringLiteral("\\.part0*1\\.rar$"),
                                            QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = firstPart.match(name);
  if (m.hasMatch()) {
    name.chop(m.capturedLength());
  }
  // Both endings are tried in this order, so "x.001.rar" becomes "x" while "x.rar.001" becomes
  // "x.rar".
  for (const char *ending : {".rar", ".001"}) {
    if (name.toLower().endsWith(QLatin1String(ending))) {
      name.chop(4);
    }
  }
  return name;
}

QStringList FindFirstVolumes(const QString &folder, const QStringList &names) {
  QStringList found;
  auto add = [&](const QString &name) {
    const QString path = joinPath(folder, name);
    if (!found.contains(path)) {
      found << path;
    }
  };
  for (const QString &name : names) {
    const QString lower = name.toLower();
    // The content is checked here, because a ".001" ending is also used by split files that are
    // not RAR.
    if (MatchWildcard(lower, QStringLiteral("*.001"))) {
      if (IsRarFile(joinPath(folder, name))) {
        add(name);
      }
    } else if (isFirstPart(lower)) {
      add(name);
    } else if (MatchWildcard(lower, QStringLiteral("*.rar")) && !isNumberedPart(lower)) {
      add(name);
    } else if (isSelfExtracting(lower, joinPath(folder, name))) {
      add(name);
    }
  }
  if (!found.isEmpty()) {
    return found;
  }
  // Old-style volumes whose base name ends in a part number: x.part1.rar, x.part1.r00.
  QStringList lowered;
  for (const QString &name : names) {
    lowered << name.toLower();
  }
  for (const QString &name : names) {
    const QString lower = name.toLower();
    // A part 1 would have been found above, so this catches sets like x.part2.rar with
    // x.part2.r00. Dropping four characters removes ".rar" before ".r00" is added.
    if (isNumberedPart(lower)) {
      const QString r00 = lower.left(lower.size() - 4) + ".r00";
      if (lowered.contains(r00)) {
        add(name);
      }
    }
  }
  return found;
}

QString LaterVolumeWithoutFirst(const QString &folder, const QStringList &names) {
  // Covers r00 up to z99 and three digits; the signature test below then confirms the file's
  // content.
  static const QRegularExpression later(QStringLiteral("\\.([r-z]\\d\\d|\\d{3})$"));
  for (const QString &name : names) {
    const QString lower = name.toLower();
    if ((isNumberedPart(lower) || later.match(lower).hasMatch()) &&
        hasRarSignature(joinPath(folder, name))) {
      return name;
    }
  }
  return {};
}
