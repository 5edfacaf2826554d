#pragma once

#include "engine/decode/TDecoderJob.h"
#include "engine/queue/QueueNodeData.h"
#include "engine/queue/QueueTreeNode.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <limits>
#include <memory>
#include <utility>
#include <vector>

class QueueDisk;
class QueueModel;

// What one save writes, taken from the queue on the main thread so that
// the encoding and the disk writes can run on another thread. The records
// are copies; their strings and lists share the queue's data until the
// queue changes them.
struct QueueSnapshot {
  struct Collection {
    TQueueNodeData Record;
    std::vector<TQueueNodeData> Files;
  };
  QString Folder;
  bool FullRewrite = false;
  qint64 TransferredBytes = 0;
  QStringList Ids;                 // every collection, in queue order (the index)
  std::vector<Collection> Written; // those marked Dirty (all with FullRewrite)
};

// What a save of a snapshot got done.
struct QueueSaveResult {
  bool IndexWritten = false;
  QStringList FailedIds; // collections whose file could not be written
  bool ok() const { return IndexWritten && FailedIds.isEmpty(); }
};

// What a queue load found.
struct QueueLoadResult {
  bool IndexRead = false;    // queue.idx or old_queue.idx could be read
  bool UsedOldIndex = false; // it was old_queue.idx
  int Version = 0;
  int Collections = 0;
  int Files = 0;
  // Ids whose collection file (and its old_ copy) was missing or refused.
  QStringList Rejected;
  // A damaged queue.idx: why, and where it was kept (or why it could not
  // be). The queue was then made of the index before it and of the
  // collection files: IndexFound of them were not in that index.
  QString IndexDamage;
  QString IndexKeptAs;
  QString IndexNotKept;
  int IndexFound = 0;
  // Collection files that neither index listed, loaded behind the others: a
  // save was cut before its index was in place.
  int Unlisted = 0;
  // Every collection file (or old_ copy) that could not be read, kept aside.
  struct DamagedFile {
    QString Id;
    QString Path;
    QString Damage;
    QString KeptAs; // empty: it could not be moved (NotKept says why)
    QString NotKept;
    bool CollectionRead = false; // from its other copy, or from this one in part
    int FilesRead = -1;          // read from this one up to the damage: its files read
  };
  QList<DamagedFile> DamagedFiles;
  // One decoder job per file that was waiting for the decoder, for
  // AddtoDecoderthread.
  QList<TDecoderJob> DecoderJobs;
};

// The queue folder: "queue.idx" (format version, TransferredBytes, the
// collection ids in queue order), one "<id>.zdk" per collection and the
// "old_" copies of the save before. Every file is written to a temporary name
// and renamed into place, and the index is replaced last, so a save stopped
// at any point leaves the last good queue readable.
class QueueStore {
public:
  explicit QueueStore(QueueModel &model, QueueDisk *disk = nullptr);
  ~QueueStore();

  // Writes the collections marked Dirty (all with FullRewrite) and the index.
  // False when a file could not be written; those collections stay Dirty.
  // Files in states 3 and 4 become 1 in the queue as in the file.
  bool downloadtreeSave(const QString &Folder, bool FullRewrite);
  // The shut-down save: the pending full-save flag decides whether every
  // collection file is rewritten.
  bool SaveQueue(const QString &Folder);

  // A save in three steps, for saving on another thread. TakeSnapshot (main
  // thread) copies the index and the collections to write and clears their
  // Dirty; WriteSnapshot (any thread, one at a time) writes them; FinishSave
  // (main thread) marks the collections that could not be written Dirty
  // again and clears the pending full-save flag after a full save.
  QueueSnapshot TakeSnapshot(const QString &Folder, bool FullRewrite);
  static QueueSaveResult WriteSnapshot(const QueueSnapshot &Snapshot, QueueDisk &Disk);
  void FinishSave(const QueueSnapshot &Snapshot, const QueueSaveResult &Result);
  // Whether a collection is marked Dirty or the queue order differs from the
  // index last written: a save has something to write.
  bool SaveDue() const;
  QueueDisk &disk() { return *m_disk; }
  bool FullSavePending() const;
  // Reads the queue folder into the (empty) model. `tempDir` is the settings'
  // folder of part files, for the decoder jobs.
  QueueLoadResult downloadtreeLoad(const QString &Folder, const QString &tempDir);

  // The same load in three steps, so that the collection files can be read
  // on another thread while the window is made: BeginLoad (main thread)
  // reads the index and sets the queue's totals from it; ReadFiles (any
  // thread, the model untouched) reads and prepares the collection files;
  // JoinLoad (main thread) puts them into the (empty) model in one update.
  struct PendingLoad {
    struct File {
      std::vector<std::unique_ptr<QueueTreeNode>> Collections;
      bool Present = false; // the file or its old_ copy is there
      bool Loaded = false;
      bool FromOldCopy = false; // read from the old_ copy
      // The copies there that could not be read: the path and why.
      QList<std::pair<QString, QString>> Damaged;
      QString PartlyReadFrom; // the damaged copy read up to its damage
    };
    QString Folder;
    QueueLoadResult Result;  // the index's part; the rest comes with the join
    QStringList Ids;         // the index's collections, in queue order
    QDateTime Now;           // of the age texts
    std::vector<File> Files; // one per id, after ReadFiles
    qsizetype OldFirst = 0;  // the first ids, of old_queue.idx: old_ copy first
    // The ids from here on no index listed (their files are of this
    // program's own format).
    qsizetype UnlistedFrom = std::numeric_limits<qsizetype>::max();
    bool VersionKnown = true; // else every format version is tried
  };
  // Null when neither index can be read (the queue stays empty).
  std::unique_ptr<PendingLoad> BeginLoad(const QString &Folder);
  static void ReadFiles(PendingLoad &Load);
  QueueLoadResult JoinLoad(PendingLoad &Load, const QString &tempDir);

private:
  QueueStore(const QueueStore &) = delete;
  QueueStore &operator=(const QueueStore &) = delete;

  QueueModel &m_model;
  QStringList m_savedIds; // the collections of the index last written or read
  QueueDisk *m_disk;
  QueueDisk *m_ownDisk = nullptr;
};
