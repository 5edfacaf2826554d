#pragma once

#include <QString>
#include <QStringList>

class QueueDisk;
class QueueModel;

// What a queue load found.
struct QueueLoadResult {
  bool IndexRead = false;    // queue.idx or old_queue.idx could be read
  bool UsedOldIndex = false; // it was old_queue.idx
  int Version = 0;
  int Collections = 0;
  int Files = 0;
  // Ids whose collection file (and its old_ copy) was missing or refused.
  QStringList Rejected;
  // One five-string decoder job per file that was waiting for the decoder:
  // part folder, download folder, number of slots, name, file id; for
  // AddtoDecoderthread, after which the decoder is resumed.
  QList<QStringList> DecoderJobs;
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
  bool downloadtreeSave(const QString &Folder, bool FullRewrite);
  // The shut-down save and the autosave: the pending full-save flag decides
  // whether every collection file is rewritten.
  bool SaveQueue(const QString &Folder);
  // Reads the queue folder into the (empty) model. `tempDir` is the settings'
  // folder of part files, for the decoder jobs.
  QueueLoadResult downloadtreeLoad(const QString &Folder, const QString &tempDir);

private:
  QueueModel &m_model;
  QueueDisk *m_disk;
  QueueDisk *m_ownDisk = nullptr;
};
