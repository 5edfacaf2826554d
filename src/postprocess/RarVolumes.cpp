#include "postprocess/RarVolumes.h"

#include "foundation/FileNames.h"
#include "foundation/FileProbes.h"
#include "foundation/SubjectUtils.h"

#include <QFileInfo>

namespace {

bool matchesAny(const QString &name, std::initializer_list<const char *> patterns) {
  for (const char *p : patterns) {
    if (MatchWildcard(name, QLatin1String(p))) {
      return true;
    }
  }
  return false;
}

bool isFirstPart(const QString &lower) {
  return matchesAny(lower, {"*.part1.rar", "*.part01.rar", "*.part001.rar"});
}

bool isNumberedPart(const QString &lower) {
  return matchesAny(lower,
                    {"*.part[0-9].rar", "*.part[0-9][0-9].rar", "*.part[0-9][0-9][0-9].rar"});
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
  return MatchWildcard(lower, QStringLiteral("*.rar")) &&
         !matchesAny(lower, {"*.part?.rar", "*.part??.rar", "*.part???.rar"});
}

QString ArchiveBaseName(const QString &VolumePath) {
  QString name = QFileInfo(VolumePath).fileName();
  const struct {
    const char *ending;
    int cut;
  } endings[] = {
      {".part1.rar", 10}, {".part01.rar", 11}, {".part001.rar", 12}, {".rar", 4}, {".001", 4}};
  for (const auto &e : endings) {
    if (name.toLower().endsWith(QLatin1String(e.ending))) {
      name.chop(e.cut);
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
    if (MatchWildcard(lower, QStringLiteral("*.001"))) {
      if (IsRarFile(joinPath(folder, name))) {
        add(name);
      }
    } else if (isFirstPart(lower)) {
      add(name);
    } else if (MatchWildcard(lower, QStringLiteral("*.rar")) && !isNumberedPart(lower)) {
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
    if (isNumberedPart(lower)) {
      const QString r00 = lower.left(lower.size() - 4) + ".r00";
      if (lowered.contains(r00)) {
        add(name);
      }
    }
  }
  return found;
}
