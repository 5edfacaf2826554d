#include "engine/queue/QueueStore.h"

#include "engine/queue/QueueDisk.h"
#include "engine/queue/QueueFile.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueTime.h"
#include "foundation/DateUtils.h"
#include "foundation/Log.h"
#include "foundation/SpoiledFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

namespace {

const QString IndexName = QStringLiteral("queue.idx");
const QString OldIndexName = QStringLiteral("old_queue.idx");
const QString OldPrefix = QStringLiteral("old_");
const QString Suffix = QStringLiteral(".zdk");
constexpr qint64 MaxIndexSize = qint64(64) << 20;

struct IndexContent {
  int version = 0;
  qint64 transferred = 0;
  QStringList ids;
  bool versionRead = false;     // the first line is a number
  bool transferredRead = false; // so is the second
  QString damage;               // why the index is damaged; empty: it is whole
};

enum class IndexState { Missing, Whole, Damaged };

// Reads an index. A damaged one still gives what can be read of it: the
// numbers of its first two lines when they are numbers, and every line that
// is a collection id of our form.
IndexState readIndex(const QString &path, IndexContent &out) {
  out = IndexContent{};
  QFile file(path);
  if (!file.exists()) {
    return IndexState::Missing;
  }
  if (file.size() > MaxIndexSize) {
    out.damage = QStringLiteral("%1 bytes, more than an index can hold").arg(file.size());
    return IndexState::Damaged;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    out.damage = QStringLiteral("it cannot be read: ") + file.errorString();
    return IndexState::Damaged;
  }
  const QByteArray data = file.readAll();
  QList<QByteArray> lines = data.split('\n');
  for (QByteArray &line : lines) {
    if (line.endsWith('\r')) {
      line.chop(1);
    }
  }
  // Every line the save writes ends with its line break: text after the
  // last one is a line cut short.
  const bool cut = !data.endsWith('\n');
  lines.removeLast();
  const auto damaged = [&](const QString &why) {
    if (out.damage.isEmpty()) {
      out.damage = why;
    }
  };
  bool ok = false;
  if (!lines.isEmpty()) {
    out.version = lines[0].trimmed().toInt(&ok) & 0xFF;
    out.versionRead = ok;
  }
  if (!out.versionRead) {
    damaged(QStringLiteral("its first line is not a format version"));
  }
  if (lines.size() > 1) {
    out.transferred = lines[1].trimmed().toLongLong(&ok);
    out.transferredRead = ok;
  }
  if (!out.transferredRead) {
    damaged(QStringLiteral("its second line is not a byte count"));
  }
  QSet<QString> seen;
  for (qsizetype i = out.versionRead ? 2 : 0; i < lines.size(); ++i) {
    const QString id = QString::fromLatin1(lines[i].trimmed());
    // An id names a file in the folder: only our own form is taken.
    if (QueueModel::IsValidNodeId(id)) {
      if (!seen.contains(id)) {
        seen.insert(id);
        out.ids.append(id);
      }
    } else if (i >= 2 && !id.isEmpty()) {
      damaged(QStringLiteral("line %1 is not a collection id").arg(i + 1));
    }
  }
  if (cut) {
    damaged(QStringLiteral("it ends inside line %1").arg(lines.size() + 1));
  }
  return out.damage.isEmpty() ? IndexState::Whole : IndexState::Damaged;
}

QStringList currentCollectionFiles(const QDir &dir) {
  QStringList names = dir.entryList({QStringLiteral("*.zdk")}, QDir::Files | QDir::Hidden);
  names.removeIf([](const QString &n) { return n.startsWith(OldPrefix); });
  return names;
}

// The temporary name of a file being written: its name and six letters or
// digits.
bool isLeftoverTemporary(const QString &name) {
  const QStringView tail = QStringView(name).right(6);
  return std::all_of(tail.begin(), tail.end(),
                     [](QChar c) { return c.unicode() < 128 && std::isalnum(int(c.unicode())); });
}

// Read into `buffer`, which the caller reuses from file to file: a mapping
// of each file cost an unmapping each, and with the program's threads
// running every unmapping stops all the processors for a TLB flush (most of
// a start with thousands of saved collections).
// Empty when read; else why the file was refused. `upToDamage`: the
// records before a damage are taken (QueueFile::ReadCollectionsUpToDamage).
QString loadCollectionFile(const QString &path, int version, QByteArray &buffer,
                           std::vector<std::unique_ptr<QueueTreeNode>> &out,
                           bool upToDamage = false) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    return QStringLiteral("it cannot be read: ") + file.errorString();
  }
  const qint64 size = file.size();
  if (size <= 0) {
    return QStringLiteral("it is empty");
  }
  if (size > QueueFile::MaxFileSize) {
    return QStringLiteral("%1 bytes, more than a collection file can hold").arg(size);
  }
  buffer.resize(qsizetype(size));
  if (file.read(buffer.data(), size) != size) {
    return QStringLiteral("it cannot be read: ") + file.errorString();
  }
  if (!(upToDamage ? QueueFile::ReadCollectionsUpToDamage
                   : QueueFile::ReadCollections)(buffer.constData(), size, version, out)) {
    return QStringLiteral("it ends inside a record or holds a value that cannot be");
  }
  return {};
}

// The memory-only fields of loaded collections, as a start sets them. Files
// posted at the same time share one age text.
void prepareLoadedCollections(std::vector<std::unique_ptr<QueueTreeNode>> &collections,
                              const QDateTime &now) {
  double lastDate = 0;
  QString lastAge;
  const auto ageOf = [&](double postDate) {
    if (lastAge.isNull() || postDate != lastDate) {
      lastDate = postDate;
      lastAge = FormatAge(TDateTimeToDateTime(postDate), now);
    }
    return lastAge;
  };
  for (auto &coll : collections) {
    coll->OpenAfterDecode = false;
    coll->Dirty = false;
    coll->RunningParts = 0;
    coll->HeadOnly = false;
    coll->NZBPlay = false;
    coll->PlayStarted = false;
    coll->AgeText = ageOf(coll->PostDate);
    for (int f = 0; f < coll->childCount(); ++f) {
      QueueTreeNode *file = coll->child(f);
      file->RetryParts = 0;
      file->RunningParts = 0;
      file->XPATNode = nullptr;
      file->TempDir.clear();
      file->HeadOnly = false;
      file->OpenAfterDecode = false;
      file->AgeText = ageOf(file->PostDate);
      if (file->DecodePending) {
        file->Percent = -1;
      }
    }
  }
}

// A collection read without some of its files: its totals from those it
// has. The values come from a damaged file: the sums saturate, and the
// remaining bytes never exceed the size (its percentage stays 0 to 100).
void sumFilesInto(QueueTreeNode &collection) {
  const auto add = [](qint64 &sum, qint64 value) {
    if (value > 0 && __builtin_add_overflow(sum, value, &sum)) {
      sum = std::numeric_limits<qint64>::max();
    }
  };
  collection.Size = 0;
  collection.Remaining = 0;
  collection.ReceivedBytes = 0;
  for (int f = 0; f < collection.childCount(); ++f) {
    const QueueTreeNode *file = collection.child(f);
    add(collection.Size, file->Size);
    add(collection.Remaining, file->Remaining);
    add(collection.ReceivedBytes, file->ReceivedBytes);
  }
  collection.Remaining = std::min(collection.Remaining, collection.Size);
}

// Calls work(i, buffer) for every i below count, on up to eight threads
// when there are enough files for it (the reads and the allocations of
// thousands of collections take most of a start), each thread with a
// buffer of its own.
template <typename Work> void forEachCollectionFile(size_t count, Work work) {
  constexpr size_t FilesPerThread = 64;
  const size_t threads = std::clamp<size_t>(count / FilesPerThread, 1,
                                            size_t(std::clamp(QThread::idealThreadCount(), 1, 8)));
  std::atomic<size_t> next{0};
  const auto run = [&] {
    QByteArray buffer;
    for (size_t i = next++; i < count; i = next++) {
      work(i, buffer);
    }
  };
  std::vector<std::thread> helpers;
  for (size_t t = 1; t < threads; ++t) {
    helpers.emplace_back(run);
  }
  run();
  for (std::thread &helper : helpers) {
    helper.join();
  }
}

} // namespace

QueueStore::QueueStore(QueueModel &model, QueueDisk *disk) : m_model(model), m_disk(disk) {
  if (!m_disk) {
    m_ownDisk = new QueueDisk;
    m_disk = m_ownDisk;
  }
}

QueueStore::~QueueStore() {
  delete m_ownDisk;
}

bool QueueStore::FullSavePending() const {
  return m_model.FullSavePending;
}

bool QueueStore::SaveQueue(const QString &Folder) {
  return downloadtreeSave(Folder, m_model.FullSavePending);
}

bool QueueStore::downloadtreeSave(const QString &Folder, bool FullRewrite) {
  for (int i = 0; i < m_model.collectionCount(); ++i) {
    QueueTreeNode *coll = m_model.collection(i);
    if (coll->OpenAfterDecode || !(coll->Dirty || FullRewrite)) {
      continue;
    }
    for (int f = 0; f < coll->childCount(); ++f) {
      QueueTreeNode *file = coll->child(f);
      if (file->State == FileRunning || file->State == FileRetryWait) {
        m_model.SetFileState(file, FileQueued);
      }
    }
  }
  const QueueSnapshot snapshot = TakeSnapshot(Folder, FullRewrite);
  const QueueSaveResult result = WriteSnapshot(snapshot, *m_disk);
  FinishSave(snapshot, result);
  return result.ok() && !m_disk->crashed();
}

bool QueueStore::SaveDue() const {
  const int n = m_model.collectionCount();
  if (n != m_savedIds.size()) {
    return true;
  }
  for (int i = 0; i < n; ++i) {
    const QueueTreeNode *coll = m_model.collection(i);
    if ((coll->Dirty && !coll->OpenAfterDecode) || coll->Id != m_savedIds[i]) {
      return true;
    }
  }
  return false;
}

QueueSnapshot QueueStore::TakeSnapshot(const QString &Folder, bool FullRewrite) {
  QueueSnapshot snapshot;
  snapshot.Folder = Folder;
  snapshot.FullRewrite = FullRewrite;
  snapshot.TransferredBytes = m_model.TransferredBytes;
  for (int i = 0; i < m_model.collectionCount(); ++i) {
    QueueTreeNode *coll = m_model.collection(i);
    snapshot.Ids.append(coll->Id);
    if (coll->OpenAfterDecode || !(coll->Dirty || FullRewrite)) {
      continue;
    }
    QueueSnapshot::Collection &copy = snapshot.Written.emplace_back();
    copy.Record = *coll;
    copy.Files.reserve(size_t(coll->childCount()));
    for (int f = 0; f < coll->childCount(); ++f) {
      copy.Files.push_back(*coll->child(f));
    }
    coll->Dirty = false;
  }
  m_savedIds = snapshot.Ids;
  return snapshot;
}

void QueueStore::FinishSave(const QueueSnapshot &Snapshot, const QueueSaveResult &Result) {
  for (const QString &id : Result.FailedIds) {
    if (QueueTreeNode *coll = m_model.FindCollectionById(id)) {
      coll->Dirty = true;
    }
  }
  if (!Result.IndexWritten) {
    m_savedIds.clear(); // the index on disk is not the one of the snapshot
  }
  if (Snapshot.FullRewrite && Result.ok()) {
    m_model.FullSavePending = false;
  }
}

QueueSaveResult QueueStore::WriteSnapshot(const QueueSnapshot &Snapshot, QueueDisk &disk) {
  QueueSaveResult result;
  const QDir dir(Snapshot.Folder);
  const auto at = [&](const QString &name) { return dir.filePath(name); };
  QDir().mkpath(Snapshot.Folder);

  // Files of collections removed before the last save go: listed in
  // old_queue.idx and no longer in queue.idx, nor in this save. A file no
  // index lists is kept while old_queue.idx is there, so it goes first: the
  // start loads a file that neither index lists (a save cut before its
  // index) and leaves one that only old_queue.idx lists. The last index
  // stays in place (and is kept as old_queue.idx) until the new one
  // replaces it.
  IndexContent previous;
  if (readIndex(at(IndexName), previous) == IndexState::Whole) {
    QSet<QString> kept(previous.ids.begin(), previous.ids.end());
    kept.unite(QSet<QString>(Snapshot.Ids.begin(), Snapshot.Ids.end()));
    for (const QString &name : currentCollectionFiles(dir)) {
      if (!kept.contains(name.chopped(4))) {
        disk.remove(at(name));
      }
    }
  }

  // The copies of the save before the last one go.
  disk.remove(at(OldIndexName));
  for (const QString &name :
       dir.entryList({OldPrefix + QStringLiteral("*.zdk")}, QDir::Files | QDir::Hidden)) {
    disk.remove(at(name));
  }
  if (QFile::exists(at(IndexName))) {
    disk.keepCopy(at(IndexName), at(OldIndexName));
  }

  // Left behind by a save that was cut short (never a damaged file kept
  // as ".bad").
  for (const QString &name :
       dir.entryList({QStringLiteral("*.zdk.??????")}, QDir::Files | QDir::Hidden)) {
    if (isLeftoverTemporary(name)) {
      disk.remove(at(name));
    }
  }

  QByteArray index = QByteArray::number(QueueFile::CurrentVersion) + "\r\n" +
                     QByteArray::number(Snapshot.TransferredBytes) + "\r\n";
  for (const QString &id : Snapshot.Ids) {
    index += id.toLatin1() + "\r\n";
  }
  std::vector<const QueueSnapshot::Collection *> batch;
  std::vector<std::pair<QString, QByteArray>> contents;
  const auto writeBatch = [&] {
    const std::vector<bool> written = disk.writeFilesAtomically(contents);
    for (size_t i = 0; i < batch.size(); ++i) {
      if (!written[i]) {
        result.FailedIds.append(batch[i]->Record.Id);
      }
    }
    batch.clear();
    contents.clear();
  };
  for (const QueueSnapshot::Collection &coll : Snapshot.Written) {
    const QString name = coll.Record.Id + Suffix;
    if (QFile::exists(at(name))) {
      disk.keepCopy(at(name), at(OldPrefix + name));
    }
    batch.push_back(&coll);
    contents.emplace_back(at(name), QueueFile::WriteCollection(coll.Record, coll.Files));
    if (batch.size() == QueueDisk::MaxBatch) {
      writeBatch();
    }
  }
  if (!batch.empty()) {
    writeBatch();
  }
  result.IndexWritten = disk.writeFileAtomically(at(IndexName), index) && !disk.crashed();
  if (!result.IndexWritten) {
    return result;
  }
  if (Snapshot.FullRewrite) {
    // What the new index does not list is gone for good.
    const QSet<QString> listed(Snapshot.Ids.begin(), Snapshot.Ids.end());
    for (const QString &name : currentCollectionFiles(dir)) {
      if (!listed.contains(name.chopped(4))) {
        disk.remove(at(name));
      }
    }
  }
  if (disk.crashed()) {
    result.IndexWritten = false;
  }
  return result;
}

QueueLoadResult QueueStore::downloadtreeLoad(const QString &Folder, const QString &tempDir) {
  std::unique_ptr<PendingLoad> load = BeginLoad(Folder);
  if (!load) {
    return {};
  }
  ReadFiles(*load);
  return JoinLoad(*load, tempDir);
}

namespace {

void rebuildIndex(QueueStore::PendingLoad &Load, const QDir &dir, IndexContent &damaged) {
  // A damaged index is kept aside, never written over, and the queue is
  // made of what the folder still holds: the index of the save before with
  // its old_ copies (the last good state), then the collections of the
  // damaged index and every other collection file, which the last save
  // added (a file is deleted only once an index without it is in place).
  QueueLoadResult &result = Load.Result;
  result.IndexDamage = damaged.damage;
  QString why;
  result.IndexKeptAs = KeepSpoiledFile(dir.filePath(IndexName), SpoiledKeep::Move, &why);
  if (result.IndexKeptAs.isEmpty()) {
    result.IndexNotKept = why;
  }
  IndexContent old;
  const bool oldRead = readIndex(dir.filePath(OldIndexName), old) == IndexState::Whole;
  IndexContent rebuilt;
  if (oldRead) {
    rebuilt = old;
    result.UsedOldIndex = true;
    Load.OldFirst = old.ids.size();
  }
  if (!oldRead || damaged.versionRead) {
    rebuilt.version = damaged.versionRead ? damaged.version : QueueFile::CurrentVersion;
  }
  if (!oldRead || damaged.transferredRead) {
    rebuilt.transferred = damaged.transferred;
  }
  Load.VersionKnown = oldRead || damaged.versionRead;
  QSet<QString> taken(rebuilt.ids.begin(), rebuilt.ids.end());
  const auto take = [&](const QString &id) {
    if (!taken.contains(id) && QFileInfo::exists(dir.filePath(id + Suffix))) {
      taken.insert(id);
      rebuilt.ids.append(id);
      ++result.IndexFound;
    }
  };
  for (const QString &id : std::as_const(damaged.ids)) {
    take(id);
  }
  QStringList beside = currentCollectionFiles(dir);
  beside.sort();
  for (const QString &name : std::as_const(beside)) {
    if (QueueModel::IsValidNodeId(name.chopped(4))) {
      take(name.chopped(4));
    }
  }
  result.IndexRead = true;
  damaged = std::move(rebuilt);
}

// The collection files that neither index lists, sorted: a save writes its
// collection files before its index, so these are the collections a save
// cut short had added (the first save leaves no index at all). A collection
// removed by the last save is still listed in old_queue.idx until the next
// save deletes its file.
QStringList unlistedCollections(const QDir &dir, const IndexContent &index) {
  QSet<QString> listed(index.ids.begin(), index.ids.end());
  IndexContent old;
  if (readIndex(dir.filePath(OldIndexName), old) == IndexState::Whole) {
    listed.unite(QSet<QString>(old.ids.begin(), old.ids.end()));
  }
  QStringList found;
  for (const QString &name : currentCollectionFiles(dir)) {
    const QString id = name.chopped(4);
    if (QueueModel::IsValidNodeId(id) && !listed.contains(id)) {
      found.append(id);
    }
  }
  found.sort();
  return found;
}

} // namespace

std::unique_ptr<QueueStore::PendingLoad> QueueStore::BeginLoad(const QString &Folder) {
  const QDir dir(Folder);
  IndexContent index;
  auto load = std::make_unique<PendingLoad>();
  const IndexState state = readIndex(dir.filePath(IndexName), index);
  if (state == IndexState::Whole) {
    load->Result.IndexRead = true;
  } else if (state == IndexState::Missing) {
    // A save that stopped before its index was in place still leaves the
    // one before; the first save, none.
    if (readIndex(dir.filePath(OldIndexName), index) == IndexState::Whole) {
      load->Result.IndexRead = true;
      load->Result.UsedOldIndex = true;
      load->OldFirst = index.ids.size();
    } else {
      index = IndexContent{};
      index.version = QueueFile::CurrentVersion;
    }
  } else {
    rebuildIndex(*load, dir, index);
  }
  if (load->Result.IndexDamage.isEmpty()) {
    // Written by this program's save: in its own format.
    load->UnlistedFrom = index.ids.size();
    const QStringList unlisted = unlistedCollections(dir, index);
    index.ids.append(unlisted);
    load->Result.Unlisted = int(unlisted.size());
    load->Result.IndexRead = load->Result.IndexRead || !unlisted.isEmpty();
  }
  if (!load->Result.IndexRead) {
    return nullptr; // no queue saved yet
  }
  load->Folder = Folder;
  load->Result.Version = index.version;
  load->Ids = std::move(index.ids);
  load->Now = m_model.clock().now();
  m_model.TransferredBytes = index.transferred;
  if (index.version != QueueFile::CurrentVersion || !load->Result.IndexDamage.isEmpty()) {
    m_model.FullSavePending = true;
  }
  return load;
}

void QueueStore::ReadFiles(PendingLoad &Load) {
  // The collection files are read and prepared each on its own, on a few
  // threads when there are many of them; they join the queue afterwards in
  // the index's order.
  const QDir dir(Load.Folder);
  const auto at = [&](const QString &name) { return dir.filePath(name); };
  Load.Files.clear();
  Load.Files.resize(size_t(Load.Ids.size()));
  forEachCollectionFile(Load.Files.size(), [&](size_t i, QByteArray &buffer) {
    const QString &id = Load.Ids[qsizetype(i)];
    const int version =
        qsizetype(i) < Load.UnlistedFrom ? Load.Result.Version : QueueFile::CurrentVersion;
    const QString current = at(id + Suffix);
    const QString old = at(OldPrefix + id + Suffix);
    PendingLoad::File &out = Load.Files[i];
    const bool oldFirst = qsizetype(i) < Load.OldFirst;
    for (const QString &path : oldFirst ? std::array{old, current} : std::array{current, old}) {
      if (!QFile::exists(path)) {
        continue;
      }
      out.Present = true;
      QString damage = loadCollectionFile(path, version, buffer, out.Collections);
      // Without a readable version line each older format is tried.
      for (int other = QueueFile::CurrentVersion;
           !damage.isEmpty() && !Load.VersionKnown && other > 0; --other) {
        if (other != version &&
            loadCollectionFile(path, other, buffer, out.Collections).isEmpty()) {
          damage.clear();
        }
      }
      if (damage.isEmpty()) {
        out.Loaded = true;
        out.FromOldCopy = path == old;
        prepareLoadedCollections(out.Collections, Load.Now);
        return;
      }
      out.Damaged.append({path, damage});
    }
    // Neither copy whole: the collection as far as its newest copy holds it
    // whole, so that no collection its own file still holds is lost.
    for (const auto &[path, damage] : std::as_const(out.Damaged)) {
      if (loadCollectionFile(path, version, buffer, out.Collections, true).isEmpty()) {
        out.Loaded = true;
        out.PartlyReadFrom = path;
        out.FromOldCopy = path == old;
        for (auto &coll : out.Collections) {
          sumFilesInto(*coll);
        }
        prepareLoadedCollections(out.Collections, Load.Now);
        return;
      }
    }
  });
}

QueueLoadResult QueueStore::JoinLoad(PendingLoad &Load, const QString &tempDir) {
  QueueLoadResult result = Load.Result;
  m_model.BeginUpdate();
  for (qsizetype i = 0; i < Load.Ids.size() && size_t(i) < Load.Files.size(); ++i) {
    const QString &id = Load.Ids[i];
    PendingLoad::File &file = Load.Files[size_t(i)];
    // A damaged file is kept aside: the next save would write over it or,
    // its collection not in the queue, delete it.
    for (const auto &[path, damage] : std::as_const(file.Damaged)) {
      QueueLoadResult::DamagedFile &kept = result.DamagedFiles.emplace_back();
      kept.Id = id;
      kept.Path = path;
      kept.Damage = damage;
      kept.KeptAs = KeepSpoiledFile(path, SpoiledKeep::Move, &kept.NotKept);
      kept.CollectionRead = file.Loaded;
      if (path == file.PartlyReadFrom) {
        kept.FilesRead = 0;
        for (const auto &coll : file.Collections) {
          kept.FilesRead += coll->childCount();
        }
      }
    }
    if (!file.Loaded) {
      result.Rejected.append(id);
      continue;
    }
    for (auto &coll : file.Collections) {
      // Ids taken or not of our form are replaced; such a collection must be
      // written again under its new name.
      QStringList ids{coll->Id};
      for (int f = 0; f < coll->childCount(); ++f) {
        ids.append(coll->child(f)->Id);
      }
      QueueTreeNode *c = m_model.InsertCollection(std::move(coll), -1, id);
      bool renamed = c->Id != ids[0];
      for (int f = 0; f < c->childCount(); ++f) {
        QueueTreeNode *node = c->child(f);
        renamed = renamed || node->Id != ids[f + 1];
        if (node->DecodePending) {
          m_model.DecodeIndex.Add(node->Id, node);
          result.DecoderJobs.append({tempDir + QLatin1Char('/') + node->Id,
                                     InPostingFolder(c->DownloadDir, node->PostingFolder),
                                     int(node->PartCount()), node->Name, node->Id});
        }
      }
      // Read from its old_ copy (the file itself damaged, or newer than the
      // index read): written again, since the next save drops the old_ copies.
      c->Dirty = renamed || file.FromOldCopy || !file.PartlyReadFrom.isEmpty();
      if (!file.PartlyReadFrom.isEmpty()) {
        m_model.RecomputeCollection(c);
        m_model.UpdateCollectionSummary(c);
      }
      ++result.Collections;
      result.Files += c->childCount();
    }
    file.Collections.clear();
  }
  m_model.EndUpdate();
  Load.Files.clear();
  m_savedIds.clear();
  for (int i = 0; i < m_model.collectionCount(); ++i) {
    m_savedIds.append(m_model.collection(i)->Id);
  }
  if (result.UsedOldIndex || result.Unlisted > 0 || !result.Rejected.isEmpty()) {
    m_savedIds.clear(); // the index on disk is not what was loaded
  }
  return result;
}
