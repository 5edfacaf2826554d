#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>

// The files whose assembly follows their download: with the article cache
// on, a decoder thread takes such a file while its articles still arrive and
// writes each into the file as soon as the ones before it are in, so that
// their bodies leave the memory at the pace of the download instead of
// waiting there for the file's last article.
//
// The main thread starts a follow (and queues its job), says whether the
// file's download goes on (parts being fetched or due), seals it once every
// part of the file is settled (the decoder then finishes the file as it
// would a whole job, and no second job is queued), and ends it when the
// decoder reports the file or gives the follow up. The workers' arrivals,
// the seal and a change of activity wake the decoder that waits.
class TAssemblyFollows {
public:
  // Main thread. False when the file is followed already.
  bool start(const QString &FileId);
  // Whether the file's download goes on: parts being fetched, or due while
  // the file and its collection are served (a paused or deleted file's is
  // not). A decoder gives up a follow only while its download does not.
  void setActive(const QString &FileId, bool Active);
  // Every part of the file is settled. True when the file is followed: its
  // decoder finishes it, so no job is to be queued for it.
  bool seal(const QString &FileId);
  // The follow is over (the file was reported, or the decoder gave up).
  // True when it had been sealed.
  bool end(const QString &FileId);
  int count() const;
  QStringList followed() const;

  // Decoder threads.
  bool isSealed(const QString &FileId) const;
  bool isActive(const QString &FileId) const;
  // A body of any file arrived (worker threads).
  void arrived();
  // The count of arrivals, seals and changes of activity so far;
  // waitForChange waits until it differs from Seen or Ms passed.
  quint64 changes() const;
  void waitForChange(quint64 Seen, int Ms) const;

private:
  struct TFollow {
    bool Sealed = false;
    bool Active = true;
  };
  void changed(); // under the lock: counts a change
  mutable std::mutex m_lock;
  mutable std::condition_variable m_changed;
  QHash<QString, TFollow> m_follows;
  quint64 m_changes = 0;
};
