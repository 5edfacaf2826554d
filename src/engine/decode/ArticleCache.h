#pragma once

#include "engine/decode/ArticleEncoding.h"
#include "engine/nntp/WorkerHost.h"
#include "foundation/Clock.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class TAssemblyFollows;

// One cached article body: exactly the bytes the worker would have written
// to the part file TempDir/FileId/part.PartNumber.
struct Tcache {
  qint64 Added = 0;  // monotonic milliseconds when the article was cached
  QByteArray Stream; // shared with a reader, never copied
  QString FileId;
  QString TempDir;
  qint32 PartNumber = 0;
  bool Discard = false; // to be dropped without writing
  bool InUse = false;   // the decoder reads it: never evicted, aged, trimmed or purged
  // Our own states: a write of it runs outside the lock, or failed before (it
  // then stays in memory, so the article is not lost, until a later write
  // succeeds or the shut-down flush).
  bool Writing = false;
  bool WriteFailed = false;
  quint64 Serial = 0; // finds the entry again after a write outside the lock
};

// A part that could not be written at the shut-down flush: the queue must
// fetch it again (RequeueLostParts).
struct TLostPart {
  QString FileId;
  qint32 PartNumber = 0;
  bool operator==(const TLostPart &) const = default;
};

// The part file of a cached article: TempDir/FileId/part.N.
QString CachedPartFilePath(const QString &TempDir, const QString &FileId, qint32 PartNumber);

// Creates the folder of Path when missing and writes Data through a
// temporary name in it; false and Error when that fails.
bool WritePartFile(const QString &Path, const QByteArray &Data, QString *Error);

// The article memory cache: article bodies kept in memory in arrival order
// (oldest first), so that a file whose parts are all still cached is decoded
// without touching the disk. Every method takes the cache's own lock and
// never writes a file while holding it: entries to be written are marked
// Writing under the lock, written after it is released, and removed under it
// again.
//
// A write that fails is logged at level 2 and the entry stays in memory
// (counted against the admission limit) and is tried again by the per-minute
// ageing and the trim; only the shut-down flush can lose it, and it reports
// such parts so that the queue fetches them again.
class TArticleCache : public ArticleCacheAdmission {
public:
  TArticleCache();
  ~TArticleCache() override;
  TArticleCache(const TArticleCache &) = delete;
  TArticleCache &operator=(const TArticleCache &) = delete;

  // The monotonic milliseconds of Added; the system clock unless set.
  void setClock(const Clock &clock) { m_clock = &clock; }
  // Writes one part file (Path, the body; false and Error on failure). The
  // default creates the folder and writes through a temporary name, so a
  // reader never sees half a part; tests replace it.
  using TPartFileWriter =
      std::function<bool(const QString &Path, const QByteArray &Data, QString *Error)>;
  void setPartFileWriter(TPartFileWriter Writer) { m_writer = std::move(Writer); }
  // Told of every admitted body, so that a decoder that follows a file's
  // download looks for its next part at once (set before the workers run).
  void setFollows(TAssemblyFollows *Follows) { m_follows = Follows; }

  // The worker's admission and add in one step: with S the body's size, when
  // the limit is 0 or less, or S + CachedBytesInUse (+ the bytes of entries
  // whose write failed) exceeds Limit, nothing happens and the result is
  // false (the worker writes the part file itself). Otherwise the body is
  // taken, room is made and true returned; Body is then the room of a body
  // the cache let go (empty, its capacity kept) or, when none is spare,
  // empty. A worker that receives into that room touches no fresh pages.
  bool Admit(const QString &TempDir, const QString &FileId, int PartNumber, QByteArray &Body,
             qint64 Limit) override;

  // Makes room (oldest first, entries in use passed over) while the bytes
  // plus the new body exceed Limit, then appends the body, even when the
  // total is then over the limit.
  void AddToArticleCache(const QString &TempDir, const QString &FileId, int PartNumber,
                         QByteArray &&Stream, qint64 Limit);
  // Writes and removes every entry not in use whose age is at least Minutes
  // whole minutes. Entries whose write failed before are tried again.
  void FlushOldCachedArticles(int Minutes);
  // Writes and removes entries not in use, oldest first, until the bytes are
  // at most Limit (the options dialog lowered ArticleCacheSize).
  void TrimArticleCache(qint64 Limit);
  // Writes every entry (in use or not) to its part file and empties the
  // cache. Returns the parts that could not be written (each logged).
  QList<TLostPart> FlushArticleCache();
  // Marks every entry of the file Discard, then purges.
  void DiscardCachedArticles(const QString &FileId);
  // Removes the entries marked Discard that are not in use or being written.
  void PurgeDiscardedArticles();
  // The first entry of that file and part is marked InUse and its body
  // returned (shared, not copied); nullopt when it is not cached.
  std::optional<QByteArray> TakeCachedArticle(const QString &FileId, int PartNumber);
  // The decoder has written the part taken by TakeCachedArticle into its
  // file and needs its body no more: the entry leaves now (its room kept for
  // the next admission), or once a write of it under way has ended.
  void DropTakenArticle(const QString &FileId, int PartNumber);
  // Clears InUse on the entries of that file, and on no other: each decoder
  // of the pool releases only the parts it took (two never hold the same
  // file). Entries written meanwhile are dropped.
  void ReleaseCachedArticles(const QString &FileId);
  // Size of that part's cached body; -1 when it is not cached.
  qint64 CachedArticleSize(const QString &FileId, int PartNumber) const;
  // The encoding detection on the cached body; nullopt only when the part is
  // not cached (a bad "size=" keeps what was found before it).
  std::optional<TDetectResult> DetectCachedEncoding(const QString &FileId, int PartNumber) const;
  // Sum of the sizes of that file's entries.
  qint64 CachedBytesOfFile(const QString &FileId) const;
  // Sum of the sizes of the entries marked InUse.
  qint64 CachedBytesInUse() const;
  // Sum of the sizes of all entries (ArticleCacheBytes).
  qint64 ArticleCacheBytes() const;
  int entryCount() const;
  // Bodies kept for reuse, and their room in bytes.
  int spareCount() const;
  qint64 spareBytes() const;
  // A copy of the entries, oldest first (for tests and the status).
  std::vector<Tcache> entries() const;

private:
  struct TWrite {
    quint64 Serial;
    QString Path;
    QByteArray Data;
    TLostPart Part;
  };
  // Under the lock: marks entry i Writing and queues its write.
  void markForWrite(size_t i, std::vector<TWrite> &writes);
  // Outside the lock: writes each queued entry, then under the lock removes
  // the written ones and keeps the failed ones. Returns the failed parts.
  QList<TLostPart> writeOut(std::vector<TWrite> &writes);
  bool writePartFile(const TWrite &w, QString *error) const;
  void deleteCacheEntry(size_t index);
  // Keeps the room of a body nobody else holds for the next admission: a
  // few always, more while the entries and the kept room stay within the
  // last admission's limit.
  void keepSpare(QByteArray &Body);
  void dropSpares();
  qint64 heldBytes() const; // in use or failed: cannot be evicted now
  const Tcache *find(const QString &FileId, int PartNumber) const;

  // Re-entrant: the cache routines run under it and call each other.
  mutable std::recursive_mutex m_lock;
  // The bodies of entries let go, each an allocation of the size of an
  // article: handed to the next admitted workers, so that an article in the
  // cache costs no fresh mapping of its pages and no unmapping (which stops
  // every processor of the process for a TLB flush) when it leaves. Beyond
  // a few (the room that a full cache passes from the entry it writes out to
  // the next article), their room counts against the limit with the
  // entries; kept room that no admission took between two ageings is freed.
  static constexpr size_t MinSpareBodies = 8;
  std::vector<QByteArray> m_spare;
  qint64 m_spareBytes = 0;
  qint64 m_spareLimit = 0; // the limit of the last admission
  bool m_spareTaken = false;
  std::vector<Tcache> m_cache;
  qint64 m_bytes = 0;
  quint64 m_nextSerial = 1;
  const Clock *m_clock = &Clock::system();
  TPartFileWriter m_writer;
  TAssemblyFollows *m_follows = nullptr;
};
