/*
 * Reads block counts out of PAR2 volume names, chooses which volumes to fetch for a given need,
 * and judges sets by their file lists. The functions share no state and work only on their
 * arguments. Names are matched in lower case: VolumeBlockCount and IsImportantFile expect
 * lower-cased input, while the functions that take a set lower its names themselves.
 */
#include "postprocess/Par2Volumes.h"

#include "foundation/SubjectUtils.h"

#include <algorithm>
#include <cstdint>
#include <vector>

int VolumeBlockCount(const QString &lowerName, const QString &base) {
  const QString marker = base + ".vol";
  const qsizetype at = lowerName.indexOf(marker);
  if (at < 0) {
    return -1;
  }
  const qsizetype from = at + marker.size();
  const qsizetype end = lowerName.indexOf(QLatin1String(".par2"), from);
  if (end < 0) {
    return -1;
  }
  // Walks back from ".par2" over the digits: in "x.vol03+04.par2" it stops after the "+", leaving
  // "04", so the count is 4.
  qsizetype digits = end;
  while (digits > from && lowerName[digits - 1].isDigit()) {
    --digits;
  }
  if (digits == end || digits == from) {
    return -1; // no digits, or nothing before them
  }
  bool ok = false;
  const qlonglong value = lowerName.mid(digits, end - digits).toLongLong(&ok);
  // A number too long for 64 bits clears ok, so it is refused just like one above the maximum.
  return ok && value <= MaxVolumeBlockCount ? int(value) : -1;
}

QString SetBaseName(const QString &setFileName, bool dropVolume) {
  QString base = setFileName.toLower();
  if (base.endsWith(QLatin1String(".par2"))) {
    base.chop(5);
  }
  if (dropVolume) {
    const qsizetype vol = base.lastIndexOf(QLatin1String(".vol"));
    // A name that begins with ".vol" is left whole, as cutting there would give an empty base.
    if (vol > 0) {
      base.truncate(vol);
    }
  }
  return base;
}

// A subset-sum search. For counts 2, 4, 8 and a need of 5 the limit is min(14, 5 + 8) = 13; 5
// cannot be made but 6 can, so the result is indices 1 and 0 with a total of 6.
QList<int> FindVolumeSubset(const QList<int> &sortedCounts, int needed, int *total) {
  const int m = int(sortedCounts.size());
  qint64 available = 0;
  int largest = 0;
  for (int c : sortedCounts) {
    available += std::max(0, c);
    largest = std::max(largest, c);
  }
  if (total) {
    *total = 0;
  }
  if (m == 0 || available < needed) {
    return {};
  }
  // Adding volumes in any order until the sum reaches `needed` overshoots by
  // less than the largest count, so the first reachable total lies below this.
  const int limit = int(std::min<qint64>(available, qint64(std::max(needed, 0)) + largest));
  const int words = limit / 64 + 1;
  // reach[k]: the totals (up to limit) that some of the first k volumes make.
  std::vector<std::vector<std::uint64_t>> reach(size_t(m) + 1,
                                                std::vector<std::uint64_t>(size_t(words)));
  auto has = [&](int k, int sum) {
    return (reach[size_t(k)][size_t(sum / 64)] >> (sum % 64)) & 1u;
  };
  // One bit per total: 70 is bit 6 of word 1. With no volumes only the total 0 can be made.
  reach[0][0] = 1;
  for (int k = 0; k < m; ++k) {
    const int c = std::max(0, sortedCounts[k]);
    // The copy stands for leaving volume k out; the loop adds the totals with it. Reading row k
    // while writing row k + 1 keeps a volume from being used twice.
    reach[size_t(k) + 1] = reach[size_t(k)];
    for (int sum = limit - c; sum >= 0; --sum) {
      if (has(k, sum)) {
        const int t = sum + c;
        reach[size_t(k) + 1][size_t(t / 64)] |= std::uint64_t(1) << (t % 64);
      }
    }
  }
  for (int t = std::max(needed, 0); t <= limit; ++t) {
    if (!has(m, t)) {
      continue;
    }
    QList<int> chosen;
    int rest = t;
    // Going from the largest down, a volume is taken only if those before it can make up the
    // remainder, so the walk cannot run into a dead end.
    for (int i = m - 1; i >= 0 && rest > 0; --i) {
      const int c = std::max(0, sortedCounts[i]);
      if (c <= rest && has(i, rest - c)) {
        chosen << i;
        rest -= c;
      }
    }
    if (total) {
      *total = t;
    }
    return chosen;
  }
  return {};
}

bool IsImportantFile(const QString &lowerName, const QStringList &unimportantMasks) {
  for (const QString &mask : unimportantMasks) {
    if (MatchWildcard(lowerName, mask)) {
      return false;
    }
  }
  return true;
}

// Also true when no file is damaged at all.
bool OnlyUnimportantDamaged(const Par2SetBlocks &set, const QStringList &unimportantMasks) {
  for (const Par2SetBlocks::File &f : set.Files) {
    if (f.damaged() && IsImportantFile(f.Name.toLower(), unimportantMasks)) {
      return false;
    }
  }
  return true;
}

bool IsBadlyCreatedSet(const Par2SetBlocks &set) {
  QString base = set.SetFileName.toLower();
  const qsizetype first = base.indexOf(QLatin1String(".par2"));
  if (first >= 0 && first == base.size() - 5) {
    base.chop(5);
  }
  for (const Par2SetBlocks::File &f : set.Files) {
    const QString lower = f.Name.toLower();
    // base + ".vol*+*.par2", compared as text (the base may hold mask characters).
    if (lower.startsWith(base + ".vol") && lower.endsWith(QLatin1String(".par2")) &&
        lower.indexOf('+', base.size() + 4) >= 0 &&
        lower.indexOf('+', base.size() + 4) < lower.size() - 5) {
      return true;
    }
  }
  return false;
}
