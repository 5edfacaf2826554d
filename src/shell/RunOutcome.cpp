/*
 * Gathers, while the queue runs, which collections belong to this run and which were paused as
 * damaged or for a password, and turns that into report lines on request. Signals of the queue
 * fill three sets that only grow; outcome() then reads them together with the waiting questions,
 * the incomplete files, the queue and the PAR2 rows as they stand at that moment. It changes
 * nothing, so it can be asked repeatedly. The row and incomplete tables are optional pointers, and
 * without them their lines are left out or judged as uncovered.
 */
#include "shell/RunOutcome.h"

#include "engine/queue/QueueModel.h"
#include "postprocess/TPar2.h"
#include "postprocess/TPar2RowModel.h"
#include "shell/CollectionQuestions.h"

RunOutcome::RunOutcome(QueueModel &queue, const CollectionQuestions &questions, QObject *parent)
    : QObject(parent), m_queue(queue), m_questions(questions) {
  // Collections already queued before this object existed bring no rowsInserted signal, so they
  // are noted here. An empty queue passes 0 and -1, and the loop does not run.
  noteCollections(0, queue.collectionCount() - 1);
  connect(&queue, &QAbstractItemModel::rowsInserted, this,
          [this](const QModelIndex &parent, int first, int last) {
            // Only top-level rows are collections; rows inserted under a valid parent are their
            // files.
            if (!parent.isValid()) {
              noteCollections(first, last);
            }
          });
  connect(&queue, &QAbstractItemModel::modelReset, this,
          [this] { noteCollections(0, m_queue.collectionCount() - 1); });
  connect(&queue, &QueueModel::damagedCollectionPaused, this,
          [this](const QString &name) { m_pausedAsDamaged.insert(name); });
  connect(&queue, &QueueModel::collectionWaitsForPassword, this,
          [this](const QString &name) { m_waitForPassword.insert(name); });
}

// A collection that has left the queue has nothing more to fetch, so its sets may be judged. One
// still queued is judged only when all its files are in state FilePaused, or it has none.
bool RunOutcome::stillToCome(const QString &collectionId) const {
  const QueueTreeNode *collection = m_queue.FindCollectionById(collectionId);
  if (!collection || m_pausedAsDamaged.contains(collection->Name)) {
    return false;
  }
  for (int f = 0; f < collection->childCount(); ++f) {
    if (collection->child(f)->State != FilePaused) {
      return true;
    }
  }
  return false;
}

void RunOutcome::noteCollections(int first, int last) {
  // The range is clamped to the queue. Ids are not removed again, so the sets of a collection that
  // has since left the queue still count as this run's.
  for (int i = qMax(0, first); i <= last && i < m_queue.collectionCount(); ++i) {
    m_collections.insert(m_queue.collection(i)->Id);
  }
}

// Names are compared without regard to case, and only the first FileRows children of a row are
// looked at. Without a row model no file is covered, so every incomplete one is reported.
bool RunOutcome::coveredBySet(const QString &collectionId, const QString &fileName) const {
  for (int r = 0; m_rows && r < m_rows->SetRowCount(); ++r) {
    const TPar2Row *row = m_rows->SetRowAt(r);
    if (row->Set == nullptr || row->Set->CollectionId != collectionId) {
      continue;
    }
    for (int i = 0; i < row->FileRows && i < int(row->Children.size()); ++i) {
      if (row->Children[size_t(i)]->Name.compare(fileName, Qt::CaseInsensitive) == 0) {
        return true;
      }
    }
  }
  return false;
}

TRunOutcome RunOutcome::outcome() const {
  TRunOutcome out;
  QSet<QString> asked;
  // One line per collection: the first waiting question wins, and questions about collections no
  // longer queued are dropped.
  for (const TCollectionQuestion &question : m_questions.waiting()) {
    if (asked.contains(question.CollectionId) ||
        !m_queue.FindCollectionById(question.CollectionId)) {
      continue;
    }
    asked.insert(question.CollectionId);
    // Paused before the question came: the pause is the user's, and the
    // answer would not lift it.
    out.Unfinished << (question.WasPaused
                           ? QStringLiteral("Not done: collection \"%1\" is paused by the user; a "
                                            "question about it waits for an answer (%2).")
                           : QStringLiteral("Not done: collection \"%1\" waits for an answer "
                                            "(paused: %2)."))
                          .arg(question.CollectionName, question.Reason);
  }
  for (int i = 0; i < m_queue.collectionCount(); ++i) {
    const QueueTreeNode *collection = m_queue.collection(i);
    // A collection with a question already has its line, so asked keeps it from getting a second
    // one. One that is paused but in neither name set was paused by other means and gets no line;
    // if it is in both sets, the damage is reported rather than the password.
    if (collection->State == CollectionPaused && !asked.contains(collection->Id) &&
        m_pausedAsDamaged.contains(collection->Name)) {
      out.Unfinished << QStringLiteral("Not done: collection \"%1\" was left paused: its set "
                                       "cannot be repaired.")
                            .arg(collection->Name);
    } else if (collection->State == CollectionPaused && !asked.contains(collection->Id) &&
               m_waitForPassword.contains(collection->Name)) {
      out.Unfinished << QStringLiteral("Not done: collection \"%1\" waits for its password "
                                       "(paused).")
                            .arg(collection->Name);
    }
  }
  // The empty table must be a named object that lives as long as the reference, which is bound to
  // it when no table was set.
  const QHash<QString, TIncompleteCollection> none;
  const QHash<QString, TIncompleteCollection> &incomplete = m_incomplete ? *m_incomplete : none;
  for (auto it = incomplete.cbegin(); it != incomplete.cend(); ++it) {
    for (const TIncompleteFile &f : it->Files) {
      // The table's key is the collection id, the same id the set rows carry. A covered file is
      // skipped here because its set reports its own state below.
      if (!coveredBySet(it.key(), f.Name)) {
        out.Unfinished << QStringLiteral("Not done: file \"%1\" of collection \"%2\" is "
                                         "incomplete (%3 of %4 parts missing); no PAR2 set "
                                         "repaired it.")
                              .arg(f.Name, it->Name)
                              .arg(f.MissingParts)
                              .arg(f.Parts);
      }
    }
  }
  for (int i = 0; i < m_queue.collectionCount(); ++i) {
    const QueueTreeNode *collection = m_queue.collection(i);
    for (int f = 0; f < collection->childCount(); ++f) {
      const QueueTreeNode *file = collection->child(f);
      if (file->DecodePending && !file->DecodeError.isEmpty()) {
        out.Unfinished << QStringLiteral("Not done: file \"%1\" of collection \"%2\" could not "
                                         "be written (%3); its parts are kept.")
                              .arg(file->Name, collection->Name, file->DecodeError);
      }
    }
  }
  for (int r = 0; m_rows && r < m_rows->SetRowCount(); ++r) {
    const TPar2Row *row = m_rows->SetRowAt(r);
    if (row->Set == nullptr || !m_collections.contains(row->Set->CollectionId) ||
        stillToCome(row->Set->CollectionId)) {
      continue; // a set of an earlier run, or one not judged yet
    }
    const QString line = damagedSetLine(*row);
    if (!line.isEmpty()) {
      out.DamagedSets << line;
    }
    // Checked apart from the damage line, so one set can appear both as damaged and as not
    // extracted.
    if (row->UnrarState == 4) {
      out.Unfinished << QStringLiteral("Not done: set \"%1\" of collection \"%2\" could not be "
                                       "extracted (%3); its archives are kept.")
                            .arg(row->Name, row->Set->CollectionName,
                                 row->Set->UnrarFailure.isEmpty() ? QStringLiteral("unrar failed")
                                                                  : row->Set->UnrarFailure);
    }
  }
  return out;
}

QString RunOutcome::damagedSetLine(const TPar2Row &row) {
  // A row that waits for its removal keeps its status as ~status.
  const qint32 status = row.Status < 0 ? ~row.Status : row.Status;
  QString verdict;
  // Status 1 means opposite things: for an SFV row it is the only good value, for a PAR2 row it
  // means not repaired. PAR2 statuses other than 0, 1 and 4 leave the verdict empty, and so the
  // whole line.
  if (row.IsSfv) {
    if (status != 1) {
      verdict = QStringLiteral("a file does not match its checksum");
    }
  } else if (status == 0) {
    verdict = QStringLiteral("not enough blocks to repair it (%1 of %2, recovery blocks counted)")
                  .arg(row.Blocks)
                  .arg(row.Needed);
  } else if (status == 1) {
    verdict = QStringLiteral("not repaired");
  } else if (status == 4) {
    verdict = QStringLiteral("repair failed");
    if (row.Set != nullptr && !row.Set->RepairFailure.isEmpty()) {
      verdict += QStringLiteral(" (%1)").arg(row.Set->RepairFailure);
    }
  }
  if (verdict.isEmpty()) {
    return {};
  }
  QStringList damaged;
  QStringList missing;
  for (int i = 0; i < row.FileRows && i < int(row.Children.size()); ++i) {
    const TPar2Row &file = *row.Children[size_t(i)];
    if (file.Status != 1) {
      continue; // complete
    }
    // A file with no blocks found counts as missing; one with 7 of 10 is listed as damaged, as
    // "a.rar (7 of 10 blocks)".
    if (file.Blocks <= 0) {
      missing << file.Name;
    } else {
      damaged << QStringLiteral("%1 (%2 of %3 blocks)")
                     .arg(file.Name)
                     .arg(file.Blocks)
                     .arg(file.Needed);
    }
  }
  // The parts join to a line such as: Damaged: set "x" of collection "y": repair failed; damaged
  // files: a.rar (7 of 10 blocks); missing files: b.rar.
  QString line = QStringLiteral("Damaged: set \"%1\"").arg(row.Name);
  if (row.Set != nullptr && !row.Set->CollectionName.isEmpty()) {
    line += QStringLiteral(" of collection \"%1\"").arg(row.Set->CollectionName);
  }
  line += QStringLiteral(": ") + verdict;
  if (!damaged.isEmpty()) {
    line += QStringLiteral("; damaged files: ") + damaged.join(QStringLiteral(", "));
  }
  if (!missing.isEmpty()) {
    line += QStringLiteral("; missing files: ") + missing.join(QStringLiteral(", "));
  }
  return line + QLatin1Char('.');
}
