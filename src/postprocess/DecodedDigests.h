#pragma once

#include "postprocess/Par2Digest.h"

#include <QHash>
#include <QString>

#include <optional>

// The decoder's digests of data files that no verification set took when
// they came (their set's index file had not arrived yet), so that the set,
// when it comes, matches them by digest as it would have on arrival, instead
// of reading them again. Owned by the post-processing thread. Bounded: a
// collection's entries go when its end is taken, and beyond MaxEntries the
// oldest go (those files are then read by the block scan, as without this).
class DecodedDigests {
public:
  struct Entry {
    QString CollectionId;
    TPar2Digest MD5{};
    std::optional<quint32> CRC32;
  };

  static constexpr qsizetype MaxEntries = 4096;

  void remember(const QString &Path, Entry E);
  // The entry of the file at Path when it came with CollectionId; it is
  // given only once.
  std::optional<Entry> take(const QString &Path, const QString &CollectionId);
  void dropCollection(const QString &CollectionId);
  qsizetype size() const { return m_entries.size(); }

private:
  struct Held {
    Entry E;
    quint64 Order = 0;
  };
  QHash<QString, Held> m_entries;
  quint64 m_next = 0;
};
