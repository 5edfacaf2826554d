#pragma once

#include <QString>

#include <map>

// The download history: item keys of postings downloaded before, each with the
// time it was last added or touched. Saved as misc/dhistory.zdk.
class TDownlist {
public:
  // The item key of a text: the raw CRC-32 table walk from 0 over its UTF-8
  // bytes with every double quote and blank removed. Callers pass the
  // lower-cased subject without part counter followed by the part total.
  static quint32 ItemKey(const QString &Text);

  // Adds the key with LastSeen = now and returns true; a present key only gets
  // its LastSeen renewed (false).
  bool Add(quint32 Key);
  bool Add(quint32 Key, double LastSeen);
  bool Exists(quint32 Key) const { return m_entries.count(Key) != 0; }
  double LastSeen(quint32 Key) const;
  int Count() const { return int(m_entries.size()); }
  void Clear() { m_entries.clear(); }

  // Reads dhistory.zdk; a damaged tail is ignored, a key read twice keeps its
  // first record. Returns the milliseconds spent.
  int LoadFromFile(const QString &Path);
  // Writes a temporary file and renames it over Path only when complete;
  // false (with the old file untouched) on failure.
  bool SaveToFile(const QString &Path) const;
  // Removes every entry whose LastSeen is not later than CutOff; returns how
  // many.
  int Prune(double CutOff);

  const std::map<quint32, double> &entries() const { return m_entries; }

private:
  std::map<quint32, double> m_entries;
};

// Ages the history: cut-off = now minus Options.DownloadHistoryDays days; logs
// the detail line with the count and the time spent. Returns the number
// removed.
int PruneDownloadHistory(TDownlist &history);
