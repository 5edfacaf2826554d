/*
 * Keeps article bodies in a vector in arrival order and moves them to part files when room runs
 * short, when they age or at the final flush. Workers add bodies through Admit; the decoder marks
 * one with TakeCachedArticle and gives it back with DropTakenArticle or ReleaseCachedArticles. An
 * eviction marks entries under the lock, writes them without it, then takes it again to remove
 * them, finding each by Serial because indexes may have shifted. The room of removed bodies goes
 * to a pool that Admit hands back to workers. m_bytes and m_spareBytes must follow every change to
 * the two vectors.
 */
#include "engine/decode/ArticleCache.h"

#include "engine/decode/AssemblyFollows.h"
#include "foundation/FileOps.h"
#include "foundation/Log.h"
#include "foundation/PhaseMarks.h"

#include <QDir>

namespace {

// A file id or part folder name must stay one plain path component.
bool isPlainComponent(const QString &s) {
  return !s.isEmpty() && s != QLatin1String(".") && s != QLatin1String("..") &&
         !s.contains(QLatin1Char('/')) && !s.contains(QLatin1Char('\\'));
}

} // namespace

QString CachedPartFilePath(const QString &TempDir, const QString &FileId, qint32 PartNumber) {
  return TempDir + QLatin1Char('/') + FileId + QStringLiteral("/part.") +
         QString::number(PartNumber);
}

TArticleCache::TArticleCache() : m_writer(&WritePartFile) {}

TArticleCache::~TArticleCache() = default;

bool TArticleCache::Admit(const QString &TempDir, const QString &FileId, int PartNumber,
                          QByteArray &Body, qint64 Limit) {
  {
    std::lock_guard guard(m_lock);
    // Only bytes that cannot be evicted count here. With Limit 100 and 60 held, a body of 50 is
    // refused and one of 30 accepted, even if idle entries fill the rest. On refusal Body is
    // untouched, so the worker can still write it.
    if (Limit <= 0 || qint64(Body.size()) + heldBytes() > Limit)
      return false;
  }
  // Another worker may add between the two steps; the add then simply
  // evicts more, as it would have for the next article anyway.
  AddToArticleCache(TempDir, FileId, PartNumber, std::move(Body), Limit);
  // Called with the lock free and only after the body was added, so a follower can look for it at
  // once.
  if (m_follows)
    m_follows->arrived();
  std::lock_guard guard(m_lock);
  m_spareLimit = Limit;
  Body = QByteArray();
  if (!m_spare.empty()) {
    Body = std::move(m_spare.back());
    m_spare.pop_back();
    // Subtracts the capacity, the figure keepSpare added, because a spare body's size is 0. It is
    // read from Body, as the vector's element has been moved from.
    m_spareBytes -= Body.capacity();
    m_spareTaken = true;
  }
  // The new entry's room comes out of the kept room first.
  while (m_spare.size() > MinSpareBodies && m_bytes + m_spareBytes > Limit) {
    // With Limit 100, entries of 95 and ten spares of 1, two spares go and the loop stops at
    // eight, although the total is still 103.
    m_spareBytes -= m_spare.back().capacity();
    m_spare.pop_back();
  }
  return true;
}

void TArticleCache::AddToArticleCache(const QString &TempDir, const QString &FileId, int PartNumber,
                                      QByteArray &&Stream, qint64 Limit) {
  std::vector<TWrite> writes;
  {
    std::lock_guard guard(m_lock);
    // Read before the move below, which leaves Stream without its bytes.
    const qint64 size = Stream.size();
    qint64 leaving = 0;
    // m_bytes does not fall until writeOut removes the entries, so leaving counts what is already
    // marked. With Limit 100, two idle entries of 40 and a new body of 50, the first is marked (80
    // - 40 + 50 = 90) and the loop ends.
    for (size_t i = 0; i < m_cache.size() && m_bytes - leaving + size > Limit; ++i) {
      const Tcache &e = m_cache[i];
      // Passing over failed entries spares each new article another try at a write that failed
      // before; ageing and trimming do try them again.
      if (e.InUse || e.Writing || e.WriteFailed)
        continue;
      leaving += e.Stream.size();
      markForWrite(i, writes);
    }
    Tcache entry;
    entry.Added = m_clock->monotonicMs();
    entry.Stream = std::move(Stream);
    entry.FileId = FileId;
    entry.TempDir = TempDir;
    entry.PartNumber = PartNumber;
    entry.Serial = m_nextSerial++;
    m_bytes += size;
    m_cache.push_back(std::move(entry));
  }
  // The adding thread does the writing itself, and the total may exceed Limit until this is done.
  writeOut(writes);
}

void TArticleCache::FlushOldCachedArticles(int Minutes) {
  std::vector<TWrite> writes;
  {
    std::lock_guard guard(m_lock);
    // No download took kept room since the last ageing: it goes back.
    if (!m_spareTaken)
      dropSpares();
    m_spareTaken = false;
    const qint64 now = m_clock->monotonicMs();
    for (size_t i = 0; i < m_cache.size(); ++i) {
      const Tcache &e = m_cache[i];
      if (e.InUse || e.Writing)
        continue;
      // The division rounds down: with Minutes 2, an age of 119999 ms counts as 1 and stays, while
      // 120000 ms is written. Minutes 0 takes every idle entry.
      if ((now - e.Added) / 60000 >= Minutes)
        markForWrite(i, writes);
    }
  }
  writeOut(writes);
}

void TArticleCache::TrimArticleCache(qint64 Limit) {
  std::vector<TWrite> writes;
  {
    std::lock_guard guard(m_lock);
    qint64 leaving = 0;
    for (size_t i = 0; i < m_cache.size() && m_bytes - leaving > Limit; ++i) {
      const Tcache &e = m_cache[i];
      if (e.InUse || e.Writing)
        continue;
      leaving += e.Stream.size();
      markForWrite(i, writes);
    }
  }
  writeOut(writes);
  // The cache was made smaller: no room kept beside it either.
  std::lock_guard guard(m_lock);
  // Must follow writeOut, which puts the room of the bodies it has just written into the spare
  // pool.
  dropSpares();
}

QList<TLostPart> TArticleCache::FlushArticleCache() {
  std::vector<Tcache> all;
  {
    std::lock_guard guard(m_lock);
    // Taking all entries out at once lets the slow writes run without the lock. A write still
    // under way in another thread then finds no entry with its Serial and changes nothing.
    all.swap(m_cache);
    m_bytes = 0;
    dropSpares();
  }
  QList<TLostPart> lost;
  for (Tcache &e : all) {
    // Such an entry is either unwanted or, when writeOut marked it, already on disk, so it is
    // neither written nor reported as lost.
    if (e.Discard)
      continue;
    const TWrite w{e.Serial,
                   CachedPartFilePath(e.TempDir, e.FileId, e.PartNumber),
                   e.Stream,
                   {e.FileId, e.PartNumber}};
    QString error;
    if (!writePartFile(w, &error)) {
      transmitmsg(false,
                  QStringLiteral("Cached article lost, could not write ") + w.Path +
                      QStringLiteral(": ") + error,
                  2);
      lost.append(w.Part);
    }
  }
  return lost;
}

void TArticleCache::DiscardCachedArticles(const QString &FileId) {
  std::lock_guard guard(m_lock);
  for (Tcache &e : m_cache)
    if (e.FileId == FileId)
      e.Discard = true;
  // Works with the lock already held because the mutex is recursive. Entries in use or being
  // written survive this purge and leave once the decoder lets go or the write succeeds.
  PurgeDiscardedArticles();
}

void TArticleCache::PurgeDiscardedArticles() {
  std::lock_guard guard(m_lock);
  for (size_t i = 0; i < m_cache.size();) {
    const Tcache &e = m_cache[i];
    // Erasing moves the next entry to index i, so i advances only when nothing was removed.
    if (e.Discard && !e.InUse && !e.Writing)
      deleteCacheEntry(i);
    else
      ++i;
  }
}

std::optional<QByteArray> TArticleCache::TakeCachedArticle(const QString &FileId, int PartNumber) {
  std::lock_guard guard(m_lock);
  for (Tcache &e : m_cache) {
    if (e.PartNumber == PartNumber && e.FileId == FileId) {
      // An entry whose write is under way can be taken too: writeOut then sees InUse and leaves
      // the removal to the decoder. Until it is given back, the entry counts against every
      // admission.
      e.InUse = true;
      return e.Stream;
    }
  }
  return std::nullopt;
}

void TArticleCache::DropTakenArticle(const QString &FileId, int PartNumber) {
  // The caller should have let its own copy of the body go first; keepSpare passes over a body
  // that is still shared, and its room is not reused.
  std::lock_guard guard(m_lock);
  for (size_t i = 0; i < m_cache.size(); ++i) {
    Tcache &e = m_cache[i];
    if (!e.InUse || e.PartNumber != PartNumber || e.FileId != FileId)
      continue;
    e.InUse = false;
    if (e.Writing)
      e.Discard = true; // the write's end removes it
    else
      deleteCacheEntry(i);
    return;
  }
}

void TArticleCache::ReleaseCachedArticles(const QString &FileId) {
  std::lock_guard guard(m_lock);
  for (Tcache &e : m_cache)
    if (e.FileId == FileId)
      e.InUse = false;
  // An entry written while the decoder read it is on disk now.
  PurgeDiscardedArticles();
}

qint64 TArticleCache::CachedArticleSize(const QString &FileId, int PartNumber) const {
  std::lock_guard guard(m_lock);
  const Tcache *e = find(FileId, PartNumber);
  return e ? qint64(e->Stream.size()) : -1;
}

std::optional<TDetectResult> TArticleCache::DetectCachedEncoding(const QString &FileId,
                                                                 int PartNumber) const {
  QByteArray body;
  {
    std::lock_guard guard(m_lock);
    const Tcache *e = find(FileId, PartNumber);
    if (!e)
      return std::nullopt;
    body = e->Stream; // shared: the detection runs outside the lock
  }
  TDetectResult r = DetectEncodingInBuffer(body);
  r.Status = TDetectStatus::Ok;
  return r;
}

qint64 TArticleCache::CachedBytesOfFile(const QString &FileId) const {
  std::lock_guard guard(m_lock);
  qint64 n = 0;
  for (const Tcache &e : m_cache)
    if (e.FileId == FileId)
      n += e.Stream.size();
  return n;
}

qint64 TArticleCache::CachedBytesInUse() const {
  std::lock_guard guard(m_lock);
  qint64 n = 0;
  for (const Tcache &e : m_cache)
    if (e.InUse)
      n += e.Stream.size();
  return n;
}

qint64 TArticleCache::ArticleCacheBytes() const {
  std::lock_guard guard(m_lock);
  return m_bytes;
}

int TArticleCache::entryCount() const {
  std::lock_guard guard(m_lock);
  return int(m_cache.size());
}

int TArticleCache::spareCount() const {
  std::lock_guard guard(m_lock);
  return int(m_spare.size());
}

qint64 TArticleCache::spareBytes() const {
  std::lock_guard guard(m_lock);
  return m_spareBytes;
}

std::vector<Tcache> TArticleCache::entries() const {
  std::lock_guard guard(m_lock);
  // The bodies are shared, not duplicated, but while this copy lives they are not detached and
  // keepSpare cannot keep their room.
  return m_cache;
}

void TArticleCache::markForWrite(size_t i, std::vector<TWrite> &writes) {
  Tcache &e = m_cache[i];
  // Keeps another eviction from queuing the same entry. The queued write holds its own reference
  // to the body, which stays readable even if the entry leaves the cache.
  e.Writing = true;
  writes.push_back({e.Serial,
                    CachedPartFilePath(e.TempDir, e.FileId, e.PartNumber),
                    e.Stream,
                    {e.FileId, e.PartNumber}});
}

QList<TLostPart> TArticleCache::writeOut(std::vector<TWrite> &writes) {
  QList<TLostPart> failed;
  if (writes.empty())
    return failed;
  std::vector<bool> ok(writes.size());
  for (size_t i = 0; i < writes.size(); ++i) {
    QString error;
    ok[i] = writePartFile(writes[i], &error);
    // Released before the entry is deleted below, or the body would still count as shared and its
    // room would not be kept.
    writes[i].Data = QByteArray(); // the entry holds the only copy again
    if (!ok[i])
      writes[i].Path += QStringLiteral(": ") + error;
  }
  std::lock_guard guard(m_lock);
  for (size_t w = 0; w < writes.size(); ++w) {
    for (size_t i = 0; i < m_cache.size(); ++i) {
      Tcache &e = m_cache[i];
      // An entry that a flush took out meanwhile matches no Serial and is passed over.
      if (e.Serial != writes[w].Serial)
        continue;
      e.Writing = false;
      if (ok[w]) {
        // Read by the decoder meanwhile: dropped once it lets go.
        if (e.InUse)
          e.Discard = true;
        else
          deleteCacheEntry(i);
      } else {
        // Logged at the first failure only, so an entry tried again every minute does not repeat
        // the message.
        if (!e.WriteFailed)
          transmitmsg(false,
                      QStringLiteral("Cached article could not be written, kept in memory: ") +
                          writes[w].Path,
                      2);
        e.WriteFailed = true;
        failed.append(writes[w].Part);
      }
      break;
    }
  }
  return failed;
}

bool TArticleCache::writePartFile(const TWrite &w, QString *error) const {
  // The folder's last component is the file id. An empty id gives "T//part.3", whose folder "T/"
  // ends in an empty component and is refused.
  const QString folder = w.Path.left(w.Path.lastIndexOf(QLatin1Char('/')));
  if (!isPlainComponent(folder.mid(folder.lastIndexOf(QLatin1Char('/')) + 1))) {
    *error = QStringLiteral("invalid part folder");
    return false;
  }
  return m_writer(w.Path, w.Data, error);
}

bool WritePartFile(const QString &Path, const QByteArray &Data, QString *Error) {
  if (!QDir().mkpath(Path.left(Path.lastIndexOf(QLatin1Char('/'))))) {
    *Error = QStringLiteral("cannot create the folder");
    return false;
  }
  // A part lost to a crash is fetched again: no wait for the disk here.
  if (!replaceScratchFile(Path, Data, Error))
    return false;
  markPhase("part-file-written");
  return true;
}

void TArticleCache::deleteCacheEntry(size_t index) {
  if (index >= m_cache.size())
    return;
  // Comes before keepSpare, which empties the body and whose limit check must no longer count this
  // entry.
  m_bytes -= m_cache[index].Stream.size();
  keepSpare(m_cache[index].Stream);
  m_cache.erase(m_cache.begin() + qsizetype(index));
}

void TArticleCache::keepSpare(QByteArray &Body) {
  // A body still shared (the decoder's last part, a write under way) is
  // freed by its last holder.
  const qint64 room = Body.capacity();
  if (room == 0 || !Body.isDetached())
    return;
  // The first eight are kept whatever the limit. Beyond them, with a limit of 100, entries of 80
  // and spares of 10, room of 10 is kept and room of 11 is not.
  if (m_spare.size() >= MinSpareBodies && m_bytes + m_spareBytes + room > m_spareLimit)
    return;
  // resize(0) keeps the allocation, which is the point of the pool; clear() would free it.
  Body.resize(0);
  m_spare.push_back(std::move(Body));
  m_spareBytes += room;
}

void TArticleCache::dropSpares() {
  m_spare.clear();
  m_spareBytes = 0;
}

qint64 TArticleCache::heldBytes() const {
  qint64 n = 0;
  // An entry that is both in use and failed is counted once.
  for (const Tcache &e : m_cache)
    if (e.InUse || e.WriteFailed)
      n += e.Stream.size();
  return n;
}

// The caller must hold the lock for as long as it uses the pointer, since any change to m_cache
// may invalidate it. Of duplicates, the oldest is found.
const Tcache *TArticleCache::find(const QString &FileId, int PartNumber) const {
  for (const Tcache &e : m_cache)
    if (e.PartNumber == PartNumber && e.FileId == FileId)
      return &e;
  return nullptr;
}
