// The post-processing thread's part of a collection's folder move: done
// between two jobs, so no check, repair or extraction runs in the folder,
// and only while the queue fetches and decodes nothing into it.
#include "postprocess/TPar2RowModel.h"
#include "postprocess/TPar2thread.h"

void TPar2thread::moveFolder(const TFolderMove &Move) {
  using Outcome = TFolderMove::Outcome;
  const auto done = [&](Outcome outcome, const QString &why) {
    Sync([&] {
      if (Move.Done) {
        Move.Done(outcome, why);
      }
    });
  };
  bool mayMove = false;
  Sync([&] { mayMove = !Move.MayMove || Move.MayMove(); });
  if (!mayMove) {
    done(Outcome::Later, QString());
    return;
  }
  const QString why = MoveFolderOnDisk(Move.From, Move.To);
  if (!why.isEmpty()) {
    done(Outcome::Failed, why);
    return;
  }
  const auto rebased = [&](const QString &path) { return RebasedPath(path, Move.From, Move.To); };
  for (const auto &set : m_sets) {
    set->Folder = rebased(set->Folder);
    set->UnrarDir = rebased(set->UnrarDir);
    for (QString &extra : set->ExtraFiles) {
      extra = rebased(extra);
    }
  }
  m_queues.Par2Jobs.withLock([&](std::deque<TPar2Job> &jobs) {
    for (TPar2Job &job : jobs) {
      job.FilePath = rebased(job.FilePath);
      job.UnrarDir = rebased(job.UnrarDir);
    }
  });
  m_current.FilePath = rebased(m_current.FilePath);
  m_current.UnrarDir = rebased(m_current.UnrarDir);
  // Files decoded before their set came are read again from the new folder.
  m_decodedDigests.dropCollection(Move.CollectionId);
  Sync([&] {
    if (m_ctx.Rows) {
      for (int r = 0; r < m_ctx.Rows->SetRowCount(); ++r) {
        TPar2Row *row = m_ctx.Rows->SetRowAt(r);
        row->UnrarDir = rebased(row->UnrarDir);
      }
    }
  });
  SavePar2Info();
  done(Outcome::Moved, QString());
}
