// The Cleanup command's PAR2 step marks each finished set for removal once.
#include "postprocess/Par2SetCleanup.h"

#include "postprocess/TPar2Row.h"
#include "postprocess/TPar2RowModel.h"

#include <gtest/gtest.h>

// Puts four PAR2 sets in a row model and checks that the cleanup step complements the status of
// finished sets, so 2 becomes -3, while a running set and one whose status is already complemented
// stay as they are.
TEST(Par2SetCleanup, MarksEachFinishedSetOnce) {
  TPar2RowModel rows;
  const auto addSet = [&rows](const char *name, bool finished, qint32 status) {
    auto row = std::make_unique<TPar2Row>();
    row->Name = QString::fromLatin1(name);
    row->Finished = finished;
    row->Status = status;
    // The model takes ownership of the row; the returned pointer lets the checks read its status
    // later.
    return rows.AppendSetRow(std::move(row));
  };
  TPar2Row *done = addSet("done", true, 2);
  TPar2Row *running = addSet("running", false, 1);
  TPar2Row *removing = addSet("removing", true, ~2); // already waiting
  TPar2Row *failed = addSet("failed", true, 4);

  EXPECT_EQ(MarkFinishedPar2SetsForRemoval(rows), QList<TPar2Row *>({done, failed}));
  EXPECT_EQ(done->Status, ~2);
  EXPECT_EQ(failed->Status, ~4);
  EXPECT_EQ(running->Status, 1);
  EXPECT_EQ(removing->Status, ~2);
  EXPECT_TRUE(MarkFinishedPar2SetsForRemoval(rows).isEmpty()); // a second Cleanup: none
}
