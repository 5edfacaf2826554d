#pragma once

#include "foundation/AVLtrees.h"

#include <QString>

#include <utility>
#include <vector>

class Clock;

// An entry of the download history: the time the key was last added or
// touched.
class TDownlistNode : public TUIntKeyAVLtreeNode {
public:
  TDownlistNode(TUIntKeyAVLtree *Tree, quint32 Key) : TUIntKeyAVLtreeNode(Tree, Key) {}
  double LastSeen = 0;
};

// The download history: item keys of postings downloaded before, each with the
// time it was last added or touched. Saved as misc/dhistory.zdk.
class TDownlist : public TUIntKeyAVLtree {
public:
  TDownlist() : TUIntKeyAVLtree(avlNodeClass<TDownlistNode>()) {}

  // The item key of a text: the raw CRC-32 table walk from 0 over its UTF-8
  // bytes with every double quote and blank removed. Callers pass the
  // lower-cased subject without part counter followed by the part total.
  static quint32 ItemKey(const QString &Text);

  // Adds the key with LastSeen (a TDateTime) and returns true; a present key
  // only gets its LastSeen renewed (false).
  bool Add(quint32 Key, double LastSeen);
  bool Exists(quint32 Key) const { return Find(Key) != nullptr; }
  double LastSeen(quint32 Key) const;

  // Reads dhistory.zdk; a damaged tail is ignored, a key read twice keeps its
  // first record. Returns the milliseconds spent.
  int LoadFromFile(const QString &Path);
  // Writes a temporary file and renames it over Path only when complete;
  // false (with the old file untouched) on failure.
  bool SaveToFile(const QString &Path) const;
  // Removes every entry whose LastSeen is not later than CutOff; returns how
  // many.
  int Prune(double CutOff);

  // Every key with its LastSeen, in ascending key order.
  std::vector<std::pair<quint32, double>> entries() const;
};

// Ages the history: cut-off = the clock's now minus days
// (DownloadHistoryDays); logs the detail line with the count and the time
// spent. Returns the number removed.
int PruneDownloadHistory(TDownlist &history, int days, const Clock &clock);
