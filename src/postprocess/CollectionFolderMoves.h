#pragma once

#include "postprocess/FolderMove.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class QueueModel;
class QueueTreeNode;
struct Par2Queues;

// Moves the download folder of a renamed collection to the folder of its new
// name (the rename left it in its folder, which held files, with the new one
// in PendingDownloadDir): once nothing of the collection is fetched, waits
// for the decoder or is played, the post-processing thread is asked to move
// it between two jobs. Afterwards the collection's folders are the new ones,
// so the files still queued are fetched there; when the move fails the
// collection keeps its folder and the log says why. Main thread.
class CollectionFolderMoves : public QObject {
public:
  CollectionFolderMoves(QueueModel &queue, Par2Queues &queues, QObject *parent = nullptr);

  // Asks for the moves that may be done now (twice a second by itself).
  void askForMoves();

private:
  bool quiet(const QueueTreeNode *collection) const;
  void finish(const TFolderMove &move, TFolderMove::Outcome outcome, const QString &why);

  QueueModel &m_queue;
  Par2Queues &m_queues;
  QSet<QString> m_asked; // ids of the collections whose move is asked for
  QTimer m_timer;
};
