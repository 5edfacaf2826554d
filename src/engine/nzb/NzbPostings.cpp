#include "engine/nzb/NzbPostings.h"

#include <algorithm>

namespace {

// True when the two files hold other articles in one slot: two postings'
// files, not parts of one file in two entries, nor the one entry twice.
bool otherArticles(const QList<QByteArray> &earlier, const QList<QByteArray> &later) {
  const qsizetype common = std::min(earlier.size(), later.size());
  for (qsizetype i = 0; i < common; ++i) {
    if (!earlier[i].isEmpty() && !later[i].isEmpty() && earlier[i] != later[i]) {
      return true;
    }
  }
  return false;
}

} // namespace

bool NzbPostings::place(quint32 itemKey, const QList<QByteArray> &messageIds, int *posting) {
  QList<Placed> &sameKey = m_byKey[itemKey];
  for (const Placed &earlier : std::as_const(sameKey)) {
    if (!otherArticles(earlier.MessageIds, messageIds)) {
      return false;
    }
  }
  int chosen = m_last;
  if (m_keys[size_t(chosen)].contains(itemKey)) {
    const auto lacking =
        std::find_if(m_keys.cbegin(), m_keys.cend(),
                     [&](const QSet<quint32> &keys) { return !keys.contains(itemKey); });
    chosen = int(lacking - m_keys.cbegin());
    if (lacking == m_keys.cend()) {
      m_keys.emplace_back();
    }
  }
  m_keys[size_t(chosen)].insert(itemKey);
  sameKey.append({messageIds});
  m_last = chosen;
  *posting = chosen;
  return true;
}

QString NzbPostings::folderOf(int number) {
  return number <= 0 ? QString() : QStringLiteral("posting %1").arg(number + 1);
}
