/*
 * Keeps a set of numeric keys, each with a time, in an AVL tree and carries it to and from a flat
 * binary file. Adding and looking up go through the tree's own Find and Add, while saving and
 * listing share the one walk in entries(). Loading adds to what the tree already holds, and
 * pruning walks it once before deleting anything.
 */
#include "engine/queue/TDownlist.h"

#include "engine/queue/QueueTime.h"
#include "foundation/AtomicFileWriter.h"
#include "foundation/Crc32.h"
#include "foundation/Log.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>

#include <cstring>

namespace {
// 4 bytes of key, then the 8 bytes of the time's double.
constexpr int RecordSize = 12;
} // namespace

quint32 TDownlist::ItemKey(const QString &Text) {
  QByteArray bytes = Text.toUtf8();
  // Both removed characters are ASCII, so no multi-byte UTF-8 character is cut. A "b c" with its
  // quotes and bc without give the same key; upper and lower case stay different.
  bytes.removeIf([](char c) { return c == '"' || c == ' '; });
  return UpdateCRC32Raw(0, bytes.constData(), bytes.size());
}

bool TDownlist::Add(quint32 Key, double LastSeen) {
  auto *node = static_cast<TDownlistNode *>(Find(Key));
  const bool inserted = node == nullptr;
  if (inserted) {
    // The base name is needed: the two-argument Add of this class hides the inherited one.
    node = static_cast<TDownlistNode *>(TUIntKeyAVLtree::Add(Key));
  }
  node->LastSeen = LastSeen;
  return inserted;
}

// An absent key gives 0.0, the same as an entry stored with 0; Exists tells them apart.
double TDownlist::LastSeen(quint32 Key) const {
  const auto *node = static_cast<const TDownlistNode *>(Find(Key));
  return node ? node->LastSeen : 0.0;
}

std::vector<std::pair<quint32, double>> TDownlist::entries() const {
  std::vector<std::pair<quint32, double>> out;
  out.reserve(size_t(Count()));
  FirstThat([&](TAVLtreeNode *n) {
    const auto *node = static_cast<const TDownlistNode *>(n);
    out.emplace_back(node->Key, node->LastSeen);
    return false;
  });
  return out;
}

int TDownlist::LoadFromFile(const QString &Path) {
  QElapsedTimer timer;
  timer.start();
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) {
    return int(timer.elapsed());
  }
  const qint64 size = file.size();
  const uchar *data = nullptr;
  qint64 available = 0;
  QByteArray copy;
  if (size > 0) {
    data = file.map(0, size);
    available = size;
    if (!data) {
      copy = file.readAll();
      data = reinterpret_cast<const uchar *>(copy.constData());
      available = copy.size();
    }
  }
  qint64 pos = 0;
  // A file of 3 bytes or fewer skips the header check, but it is also too short for a record.
  if (available > 3) {
    if (data[0] != 'V' || data[1] != 'e' || data[2] != 'r') {
      return int(timer.elapsed()); // no header: nothing is read
    }
    pos = 4; // "Ver" and a version byte of any value
  }
  // Only whole records are read: in a 30-byte file they start at 4 and 16, and the last 2 bytes
  // are left.
  while (pos + RecordSize <= available) {
    const quint32 key = qFromLittleEndian<quint32>(data + pos);
    const quint64 bits = qFromLittleEndian<quint64>(data + pos + 4);
    double lastSeen;
    std::memcpy(&lastSeen, &bits, sizeof lastSeen);
    if (auto *node = static_cast<TDownlistNode *>(TUIntKeyAVLtree::Add(key))) {
      node->LastSeen = lastSeen; // the first record of a key wins
    }
    pos += RecordSize;
  }
  return int(timer.elapsed());
}

bool TDownlist::SaveToFile(const QString &Path) const {
  QByteArray out;
  const auto list = entries();
  out.reserve(4 + qsizetype(list.size()) * RecordSize);
  out.append("Ver", 3);
  out.append(char(0));
  for (const auto &[key, lastSeen] : list) {
    uchar record[RecordSize];
    qToLittleEndian<quint32>(key, record);
    quint64 bits;
    std::memcpy(&bits, &lastSeen, sizeof bits);
    qToLittleEndian<quint64>(bits, record + 4);
    out.append(reinterpret_cast<const char *>(record), RecordSize);
  }
  return SaveFile(Path, out);
}

int TDownlist::Prune(double CutOff) {
  // Collected first, because deleting a node changes the tree the walk is standing on.
  std::vector<TAVLtreeNode *> outdated;
  FirstThat([&](TAVLtreeNode *n) {
    // Written as "not later" so that a time that is NaN, which compares false with everything, is
    // removed too.
    if (!(static_cast<const TDownlistNode *>(n)->LastSeen > CutOff)) {
      outdated.push_back(n);
    }
    return false;
  });
  for (TAVLtreeNode *node : outdated) {
    delete node; // takes itself out of the tree
  }
  return int(outdated.size());
}

int PruneDownloadHistory(TDownlist &history, int days, const Clock &clock) {
  QElapsedTimer timer;
  timer.start();
  const int removed = history.Prune(NowAsTDateTime(clock) - days);
  transmitmsg(true,
              QString::number(removed) +
                  QStringLiteral(" outdated items removed from download history list in ") +
                  QString::number(timer.elapsed()) + QStringLiteral("ms."),
              0);
  return removed;
}
