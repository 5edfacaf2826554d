#pragma once

#include <QString>
#include <QTemporaryDir>

#include <mutex>

// Second names for the volumes of the set that plays, in a private folder
// next to them, each made as soon as its volume is there: the
// post-processing of the collection extracts the set too and then may
// delete its volumes, and the play thread reads them through these names.
// The main thread keeps each volume at its decode, before the play thread
// may have run at all; the play thread keeps what it finds. Any thread.
class PlayVolumeKeeper {
public:
  // For the set of firstVolume (its folder holds the private one); keeps
  // the first volume and every next one already complete.
  explicit PlayVolumeKeeper(const QString &firstVolume);
  PlayVolumeKeeper(const PlayVolumeKeeper &) = delete;
  PlayVolumeKeeper &operator=(const PlayVolumeKeeper &) = delete;

  const QString &firstVolume() const { return m_first; }
  // The private folder exists and holds the first volume.
  bool isValid() const;
  // The private name of a volume of the set (kept or not).
  QString ownName(const QString &volume) const;
  // The volume (a path next to the first) has its private name: it was
  // kept before, or it is complete now and is kept.
  bool keep(const QString &volume);
  // Keeps every next volume, by the set's naming, that is complete now.
  void keepArrived();

private:
  bool keepLocked(const QString &volume);
  void keepArrivedLocked();

  const QString m_first;
  const bool m_partNaming;
  QTemporaryDir m_own;
  mutable std::mutex m_lock; // guards m_lastKept and the links
  QString m_lastKept;
  bool m_firstKept = false;
};
