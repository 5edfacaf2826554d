#include "engine/queue/QueueStore.h"

#include "engine/queue/QueueDisk.h"
#include "engine/queue/QueueFile.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueTime.h"
#include "foundation/DateUtils.h"
#include "foundation/Log.h"

#include <QDir>
#include <QFile>
#include <QSet>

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
};

bool readIndex(const QString &path, IndexContent &out) {
  QFile file(path);
  if (file.size() > MaxIndexSize || !file.open(QIODevice::ReadOnly)) {
    return false;
  }
  QList<QByteArray> lines = file.readAll().split('\n');
  for (QByteArray &line : lines) {
    if (line.endsWith('\r')) {
      line.chop(1);
    }
  }
  if (lines.size() < 2) {
    return false;
  }
  bool ok = false;
  const int version = lines[0].trimmed().toInt(&ok);
  if (!ok) {
    return false;
  }
  const qint64 transferred = lines[1].trimmed().toLongLong(&ok);
  if (!ok) {
    return false;
  }
  out.version = version & 0xFF;
  out.transferred = transferred;
  out.ids.clear();
  QSet<QString> seen;
  for (qsizetype i = 2; i < lines.size(); ++i) {
    const QString id = QString::fromLatin1(lines[i].trimmed());
    // An id names a file in the folder: only our own form is taken.
    if (QueueModel::IsValidNodeId(id) && !seen.contains(id)) {
      seen.insert(id);
      out.ids.append(id);
    }
  }
  return true;
}

QStringList currentCollectionFiles(const QDir &dir) {
  QStringList names = dir.entryList({QStringLiteral("*.zdk")}, QDir::Files | QDir::Hidden);
  names.removeIf([](const QString &n) { return n.startsWith(OldPrefix); });
  return names;
}

bool loadCollectionFile(const QString &path, int version,
                        std::vector<std::unique_ptr<QueueTreeNode>> &out) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return false;
  }
  const qint64 size = file.size();
  if (size <= 0 || size > QueueFile::MaxFileSize) {
    return false;
  }
  if (const uchar *mapped = file.map(0, size)) {
    return QueueFile::ReadCollections(reinterpret_cast<const char *>(mapped), size, version, out);
  }
  const QByteArray data = file.readAll();
  return QueueFile::ReadCollections(data.constData(), data.size(), version, out);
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

  // The copies of the save before the last one go.
  disk.remove(at(OldIndexName));
  for (const QString &name :
       dir.entryList({OldPrefix + QStringLiteral("*.zdk")}, QDir::Files | QDir::Hidden)) {
    disk.remove(at(name));
  }

  // Files of collections removed before the last save go; the last index
  // stays in place (and is kept as old_queue.idx) until the new one replaces
  // it.
  IndexContent previous;
  if (QFile::exists(at(IndexName)) && readIndex(at(IndexName), previous)) {
    const QSet<QString> listed(previous.ids.begin(), previous.ids.end());
    for (const QString &name : currentCollectionFiles(dir)) {
      if (!listed.contains(name.chopped(4))) {
        disk.remove(at(name));
      }
    }
  }
  if (QFile::exists(at(IndexName))) {
    disk.keepCopy(at(IndexName), at(OldIndexName));
  }

  // Left behind by a save that was cut short.
  for (const QString &name :
       dir.entryList({QStringLiteral("*.zdk.??????")}, QDir::Files | QDir::Hidden)) {
    disk.remove(at(name));
  }

  QByteArray index = "4\r\n" + QByteArray::number(Snapshot.TransferredBytes) + "\r\n";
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
  QueueLoadResult result;
  const QDir dir(Folder);
  const auto at = [&](const QString &name) { return dir.filePath(name); };

  IndexContent index;
  if (readIndex(at(IndexName), index)) {
    result.IndexRead = true;
  } else if (readIndex(at(OldIndexName), index)) {
    // Also when queue.idx is missing: a save that stopped before its index
    // was in place still leaves the one before.
    result.IndexRead = true;
    result.UsedOldIndex = true;
  } else {
    return result;
  }
  result.Version = index.version;
  m_model.TransferredBytes = index.transferred;
  if (index.version != QueueFile::CurrentVersion) {
    m_model.FullSavePending = true;
  }

  const QDateTime now = m_model.clock().now();
  m_model.BeginUpdate();
  for (const QString &id : std::as_const(index.ids)) {
    const QString current = at(id + Suffix);
    const QString old = at(OldPrefix + id + Suffix);
    const QStringList candidates =
        result.UsedOldIndex ? QStringList{old, current} : QStringList{current, old};
    std::vector<std::unique_ptr<QueueTreeNode>> read;
    bool loaded = false;
    for (const QString &path : candidates) {
      if (QFile::exists(path) && loadCollectionFile(path, index.version, read)) {
        loaded = true;
        break;
      }
    }
    if (!loaded) {
      if (QFile::exists(current) || QFile::exists(old)) {
        transmitmsg(false,
                    QStringLiteral("Queue file of collection ") + id +
                        QStringLiteral(" is damaged and was not loaded."),
                    2);
      }
      result.Rejected.append(id);
      continue;
    }
    for (auto &coll : read) {
      coll->OpenAfterDecode = false;
      coll->Dirty = false;
      coll->RunningParts = 0;
      coll->HeadOnly = false;
      coll->NZBPlay = false;
      coll->PlayStarted = false;
      coll->AgeText = FormatAge(TDateTimeToDateTime(coll->PostDate), now);
      for (int f = 0; f < coll->childCount(); ++f) {
        QueueTreeNode *file = coll->child(f);
        file->RetryParts = 0;
        file->RunningParts = 0;
        file->XPATNode = nullptr;
        file->TempDir.clear();
        file->HeadOnly = false;
        file->OpenAfterDecode = false;
        file->AgeText = FormatAge(TDateTimeToDateTime(file->PostDate), now);
        if (file->DecodePending) {
          file->Percent = -1;
        }
      }
      // Ids taken or not of our form are replaced; such a collection must be
      // written again under its new name.
      QStringList ids{coll->Id};
      for (int f = 0; f < coll->childCount(); ++f) {
        ids.append(coll->child(f)->Id);
      }
      QueueTreeNode *c = m_model.InsertCollection(std::move(coll), -1, id);
      bool renamed = c->Id != ids[0];
      for (int f = 0; f < c->childCount(); ++f) {
        QueueTreeNode *file = c->child(f);
        renamed = renamed || file->Id != ids[f + 1];
        if (file->DecodePending) {
          m_model.DecodeIndex.Add(file->Id, file);
          result.DecoderJobs.append({tempDir + QLatin1Char('/') + file->Id, c->DownloadDir,
                                     int(file->PartCount()), file->Name, file->Id});
        }
      }
      c->Dirty = renamed;
      ++result.Collections;
      result.Files += c->childCount();
    }
  }
  m_model.EndUpdate();
  m_savedIds.clear();
  for (int i = 0; i < m_model.collectionCount(); ++i) {
    m_savedIds.append(m_model.collection(i)->Id);
  }
  if (result.UsedOldIndex || !result.Rejected.isEmpty()) {
    m_savedIds.clear(); // the index on disk is not what was loaded
  }
  return result;
}
