#pragma once

#include <QHash>
#include <QString>

#include <condition_variable>
#include <mutex>

// The files whose assembly follows their download: with the article cache
// on, a decoder thread takes such a file while its articles still arrive and
// writes each into the file as soon as the ones before it are in, so that
// their bodies leave the memory at the pace of the download instead of
// waiting there for the file's last article.
//
// The main thread starts a follow (and queues its job), seals it once every
// part of the file is settled (the decoder then finishes the file as it
// would a whole job, and no second job is queued), and ends it when the
// decoder reports the file or gives the follow up. The workers' arrivals and
// the seal wake the decoder that waits for the next part.
class TAssemblyFollows {
public:
  // Main thread. False when the file is followed already.
  bool start(const QString &FileId);
  // Every part of the file is settled. True when the file is followed: its
  // decoder finishes it, so no job is to be queued for it.
  bool seal(const QString &FileId);
  // The follow is over (the file was reported, or the decoder gave up).
  // True when it had been sealed.
  bool end(const QString &FileId);
  int count() const;

  // Decoder threads.
  bool isSealed(const QString &FileId) const;
  // A body of any file arrived (worker threads).
  void arrived();
  // The count of arrivals and seals so far; waitForChange waits until it
  // differs from Seen or Ms passed.
  quint64 changes() const;
  void waitForChange(quint64 Seen, int Ms) const;
  // Ends every wait (a stop).
  void wakeAll();

private:
  mutable std::mutex m_lock;
  mutable std::condition_variable m_changed;
  QHash<QString, bool> m_sealed; // followed files -> sealed
  quint64 m_changes = 0;
};
