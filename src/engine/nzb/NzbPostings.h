#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <vector>

// The postings of one NZB. An NZB may hold several postings whose files
// share names (each with its own "release.par2" set, its own
// "release.part1.rar"): a file of a name already taken that holds another
// article in a slot of the earlier one is another posting's file, not a
// duplicate. Each further posting keeps its files in a folder of its own
// below the collection's, so that every set checks and extracts its own.
//
// A file goes to the posting of the file before it in the NZB while that
// posting lacks its name, else to the first posting that lacks it, else to
// a new one: postings listed one after the other (as NZBs joined into one
// list them) come apart as they were posted, whatever their names.
class NzbPostings {
public:
  // Where a file of the NZB goes: false when it is a duplicate (no earlier
  // file of its key holds another article in one of its slots: the same
  // entry again, or more parts of that file), else true and its posting's
  // number from 0.
  bool place(quint32 itemKey, const QList<QByteArray> &messageIds, int *posting);

  int count() const { return int(m_keys.size()); }

  // The folder of posting `number` below its collection's: none for the
  // first.
  static QString folderOf(int number);

private:
  struct Placed {
    QList<QByteArray> MessageIds;
  };
  std::vector<QSet<quint32>> m_keys{QSet<quint32>()}; // the keys each posting holds
  QHash<quint32, QList<Placed>> m_byKey;
  int m_last = 0; // the posting of the file placed last
};
