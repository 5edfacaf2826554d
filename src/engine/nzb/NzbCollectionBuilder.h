#pragma once

#include "engine/nzb/NzbDocument.h"
#include "engine/nzb/NzbImportJob.h"
#include "engine/queue/QueueServices.h"
#include "engine/queue/QueueTreeNode.h"
#include "foundation/ImportSettings.h"

#include <QDateTime>
#include <QStringList>

#include <memory>
#include <vector>

class QueueModel;

// What the import needs from the main window beyond the queue operations
// services: play-while-downloading, and the removal of imported NZB files.
// The shell supplies one. (New rows follow the queue filter in the view
// itself.)
class NzbImportServices : public QueueServices {
public:
  virtual void StartNZBPlay(QueueTreeNode *collection) { Q_UNUSED(collection); }
  // An imported NZB file that is to go (main thread, after the import joined
  // the queue). The shell lets it go once the saved queue holds the import,
  // so that a crash before that save loses neither; this default removes it
  // at once.
  virtual void RemoveImportedNzb(const QString &path);
};

// A job's values after its option letters and file-name password were read.
struct TImportJobValues {
  QString Name;
  QString NzbPath; // normalized
  QString DownloadDir;
  QString UnrarDir;
  QString ExecuteCommand;
  bool Unpack = false;
  QString Password;
  bool NoRefund = false;
  bool First = false;
  bool Paused = false;
  bool Play = false;

  static TImportJobValues fromJob(const TNZBImportJob &job);
};

// A collection made from an NZB document, not yet in the queue. Made on the
// import thread (prepare), put into the queue on the main thread (commit).
struct TPreparedImport {
  TImportJobValues Job;
  std::unique_ptr<QueueTreeNode> Collection;         // null when no file entry is usable
  std::vector<std::unique_ptr<QueueTreeNode>> Files; // in their final order
  QList<QueueTreeNode *> FrontFiles;                 // in the order remembered
  int FileEntries = 0;
  int Duplicates = 0;
  qint64 AvailableSum = 0;
  qint64 SlotSum = 0;
  bool SmallPar2Seen = false;
  QString LastGroup;
  QStringList LogLines;  // level-2 lines for the import log ("Exception ...")
  QStringList NoteLines; // level-0 lines for the import log
};

struct TImportOutcome {
  bool Imported = false;
  QueueTreeNode *Collection = nullptr; // the new collection or the merge target
  bool Merged = false;
  QString LogLine; // the "... imported - N files" line
};

// Builds a collection from an NZB document.
class NzbCollectionBuilder {
public:
  // The most part slots a file entry that keeps this many segments may get: a
  // part counter or segment number beyond it is not believed.
  static int MaxSlotsFor(qsizetype segments);

  // Everything that needs no queue: file records and slots, item keys, the
  // file-type rules, duplicates within the NZB, the sort orders; the files'
  // ages as of `now` (a reading of the queue's clock).
  static TPreparedImport prepare(const TNzbDocument &doc, TImportJobValues job,
                                 const TImportSettings &settings, const QDateTime &now);

  // Puts the collection into the queue (main thread): history and XPAT
  // look-ups, ids, "$GROUP", merge, front moves, the four checks, play. A
  // collection half built when something throws is removed again.
  static TImportOutcome commit(QueueModel &model, TPreparedImport &prepared,
                               const TImportSettings &settings, NzbImportServices *services);
};
