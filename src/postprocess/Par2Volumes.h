#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// How many recovery blocks more PAR2 volumes bring, and which of them to
// fetch. Pure logic; the queue side is in Par2VolumeQueue.

// The largest block count a volume name may claim; larger counts are
// ignored (a set holds at most 32768 blocks of each kind).
inline constexpr int MaxVolumeBlockCount = 65535;

// The block count of a volume of the set with base name `base` (lower-case,
// no ".par2"): the trailing digits of the text between base + ".vol" and the
// next ".par2", which must follow at least one other character
// ("x.vol03+04.par2" counts 4, "x.vol04.par2" nothing). -1 when the name is
// no such volume.
int VolumeBlockCount(const QString &lowerName, const QString &base);

// Base names of a set from the PAR2 file it was loaded from: the name
// lower-cased without ".par2"; with dropVolume also without a ".vol..." part
// (so "x.vol03+04.par2" gives "x").
QString SetBaseName(const QString &setFileName, bool dropVolume);

// The volumes to fetch for `needed` blocks, from the counts of the paused
// volumes sorted ascending: the smallest total T >= needed that some of
// them add up to exactly, made of the largest volumes possible (then the
// next largest, ...). Returns indices into sortedCounts, largest first;
// empty when even all of them do not reach `needed`. Work and memory are
// bounded by the number of volumes times (needed + the largest count).
QList<int> FindVolumeSubset(const QList<int> &sortedCounts, int needed, int *total = nullptr);

// True when none of the unimportant masks (lower-cased) matches the name.
bool IsImportantFile(const QString &lowerName, const QStringList &unimportantMasks);

// What the volume decisions need of a set.
struct Par2SetBlocks {
  struct File {
    QString Name;
    int FoundCount = 0;
    int BlockCount = 0;
    // Not as described although its blocks may all be found (shifted data,
    // a block found through its twin): it needs the repair too.
    bool NotIntact = false;
    bool damaged() const { return FoundCount < BlockCount || NotIntact; }
  };
  QString SetFileName;
  int FoundBlocks = 0;
  int RecoveryBlocks = 0;
  int TotalBlocks = 0;
  QList<File> Files;
};

// Every damaged file of the set (fewer found blocks than blocks, or not
// intact) is unimportant.
bool OnlyUnimportantDamaged(const Par2SetBlocks &set, const QStringList &unimportantMasks);

// The set protects its own recovery volumes as data files.
bool IsBadlyCreatedSet(const Par2SetBlocks &set);
