/*
 * Keeps a bounded set of entries by path: take() removes what it returns, and remember() drops the
 * entry with the lowest Order when a new path meets a full set.
 */
#include "postprocess/DecodedDigests.h"

#include <utility>

void DecodedDigests::remember(const QString &Path, Entry E) {
  if (!m_entries.contains(Path) && m_entries.size() >= MaxEntries) {
    auto oldest = m_entries.begin();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
      if (it->Order < oldest->Order) {
        oldest = it;
      }
    }
    m_entries.erase(oldest);
  }
  m_entries.insert(Path, Held{std::move(E), m_next++});
}

std::optional<DecodedDigests::Entry> DecodedDigests::take(const QString &Path,
                                                          const QString &CollectionId) {
  const auto it = m_entries.find(Path);
  // An entry of another collection under this path stays where it is, and the caller gets nothing.
  if (it == m_entries.end() || it->E.CollectionId != CollectionId) {
    return std::nullopt;
  }
  Entry e = std::move(it->E);
  m_entries.erase(it);
  return e;
}

void DecodedDigests::dropCollection(const QString &CollectionId) {
  m_entries.removeIf([&](const auto &item) { return item.value().E.CollectionId == CollectionId; });
}
