/*
 * Starts folder moves from a half-second timer and applies their results to the queue.
 * askForMoves() pushes one command for each quiet collection that has a PendingDownloadDir and is
 * not yet in m_asked. The command can ask again through MayMove, since the queue may change while
 * it waits, and its Done call ends in finish(), which frees the id and settles the folders.
 */
#include "postprocess/CollectionFolderMoves.h"

#include "engine/queue/QueueModel.h"
#include "foundation/Log.h"
#include "postprocess/Par2Queues.h"

#include <QPointer>

#include <memory>

CollectionFolderMoves::CollectionFolderMoves(QueueModel &queue, Par2Queues &queues, QObject *parent)
    : QObject(parent), m_queue(queue), m_queues(queues) {
  m_timer.setInterval(500);
  connect(&m_timer, &QTimer::timeout, this, &CollectionFolderMoves::askForMoves);
  m_timer.start();
}

bool CollectionFolderMoves::quiet(const QueueTreeNode *c) const {
  if (c->NZBPlay) {
    return false; // the play thread extracts from the folder as volumes come
  }
  for (int i = 0; i < c->childCount(); ++i) {
    const QueueTreeNode *file = c->child(i);
    if (file->RunningParts > 0 || file->DecodePending) {
      return false;
    }
  }
  return true;
}

void CollectionFolderMoves::askForMoves() {
  std::vector<std::shared_ptr<TPar2Command>> commands;
  // The commands' calls run on this thread while the post-processing thread
  // waits; a command may outlive this object at the end of the program. One
  // guard shared by the calls (gcc 12 takes copies of a QPointer between
  // lambdas for a use after free).
  const auto guard = std::make_shared<const QPointer<CollectionFolderMoves>>(this);
  for (int i = 0; i < m_queue.collectionCount(); ++i) {
    const QueueTreeNode *c = m_queue.collection(i);
    if (c->PendingDownloadDir.isEmpty() || m_asked.contains(c->Id) || !quiet(c)) {
      continue;
    }
    auto move = std::make_shared<TFolderMove>();
    move->CollectionId = c->Id;
    move->From = c->DownloadDir;
    move->To = c->PendingDownloadDir;
    move->MayMove = [guard, id = c->Id, to = move->To] {
      CollectionFolderMoves *self = *guard;
      // The collection is looked up by id because the node may be gone by now. If it was to move
      // to B and has been renamed to C since, the pending folder no longer equals the captured one
      // and the answer is no.
      const QueueTreeNode *now = self ? self->m_queue.FindCollectionById(id) : nullptr;
      return now != nullptr && now->PendingDownloadDir == to && self->quiet(now);
    };
    // Done is stored inside the move itself, so capturing the shared pointer would form a cycle
    // that is never freed.
    TFolderMove *raw = move.get();
    move->Done = [guard, raw](TFolderMove::Outcome outcome, const QString &why) {
      if (CollectionFolderMoves *self = *guard) {
        self->finish(*raw, outcome, why);
      }
    };
    auto command = std::make_shared<TPar2Command>();
    command->Command = TPar2Command::MoveFolder;
    command->FolderMove = std::move(move);
    commands.push_back(std::move(command));
    m_asked.insert(c->Id);
  }
  if (!commands.empty()) {
    m_queues.pushCommands(std::move(commands));
  }
}

void CollectionFolderMoves::finish(const TFolderMove &move, TFolderMove::Outcome outcome,
                                   const QString &why) {
  // Comes before the early return, or a move put off for later could not be asked for again.
  m_asked.remove(move.CollectionId);
  QueueTreeNode *c = m_queue.FindCollectionById(move.CollectionId);
  if (c == nullptr || outcome == TFolderMove::Outcome::Later) {
    return; // gone, or asked again once it is quiet
  }
  const QString unrarTo = c->PendingUnrarDir;
  // Cleared after a failure too; otherwise the next timer tick would ask for the same move again.
  c->PendingDownloadDir.clear();
  c->PendingUnrarDir.clear();
  if (outcome == TFolderMove::Outcome::Failed) {
    transmitmsg(false,
                QStringLiteral("Collection ") + c->Name +
                    QStringLiteral(" keeps its download folder ") + move.From +
                    QStringLiteral(": it cannot move to ") + move.To + QStringLiteral(": ") + why,
                2);
    return;
  }
  c->DownloadDir = move.To;
  c->UnrarDir = unrarTo.isEmpty() ? RebasedPath(c->UnrarDir, move.From, move.To) : unrarTo;
  c->Dirty = true;
  m_queue.NodeChanged(c);
  transmitmsg(false,
              QStringLiteral("Collection ") + c->Name + QStringLiteral(": download folder ") +
                  move.From + QStringLiteral(" moved to ") + move.To,
              1);
}
