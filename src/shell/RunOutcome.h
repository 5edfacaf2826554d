#pragma once

#include "engine/IncompleteFile.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>

class CollectionQuestions;
class QueueModel;
class TPar2RowModel;
struct TPar2Row;

// What a run left undone, in lines for the user: collections that wait for
// an answer (naming the user's pause where the user had paused them) or that
// the program left paused (a collection the user paused is not undone), files
// that could not be written (their parts kept for a later decode), files
// decoded without all their parts that no PAR2 set repaired, sets whose
// extraction failed (their archives kept), and the sets the post-processing
// reports damaged (repair failed, not enough blocks), with their damaged and
// missing files. A collection paused until its password is given waits for
// it; its sets are not judged while it still has files to fetch.
struct TRunOutcome {
  // Exit statuses of a run that quits when done.
  enum : int { ExitDone = 0, ExitUnfinished = 2, ExitDamaged = 3 };

  QStringList Unfinished;
  QStringList DamagedSets;

  int exitStatus() const {
    return !DamagedSets.isEmpty() ? ExitDamaged : !Unfinished.isEmpty() ? ExitUnfinished : ExitDone;
  }
  QStringList lines() const { return Unfinished + DamagedSets; }
};

// Keeps track of what belongs to this run: the collections it has had in
// its queue (a set of an earlier run kept in the post-processing state is
// not this run's outcome) and the collections the program paused as beyond
// repair. Main thread only.
class RunOutcome : public QObject {
  Q_OBJECT
public:
  RunOutcome(QueueModel &queue, const CollectionQuestions &questions, QObject *parent = nullptr);

  void setPar2Rows(const TPar2RowModel *rows) { m_rows = rows; }
  // The run's collections whose files were decoded without all their parts
  // (DownloadResults::IncompleteCollections): the files no set of their
  // collection covers are undone (a set that covers one says itself whether
  // it was repaired).
  void setIncompleteCollections(const QHash<QString, TIncompleteCollection> *collections) {
    m_incomplete = collections;
  }
  TRunOutcome outcome() const;

  // The line for a set row the post-processing reports damaged; empty for
  // a good set.
  static QString damagedSetLine(const TPar2Row &row);

private:
  void noteCollections(int first, int last);
  // A set row of this run of that collection that lists the file.
  bool coveredBySet(const QString &collectionId, const QString &fileName) const;
  // The collection is still in the queue with a file to fetch or decode
  // (paused with it or not), and not paused as beyond repair: what its set
  // rows say now is no verdict yet.
  bool stillToCome(const QString &collectionId) const;

  QueueModel &m_queue;
  const CollectionQuestions &m_questions;
  const TPar2RowModel *m_rows = nullptr;
  QSet<QString> m_collections;     // ids
  QSet<QString> m_pausedAsDamaged; // names
  QSet<QString> m_waitForPassword; // names
  const QHash<QString, TIncompleteCollection> *m_incomplete = nullptr;
};
