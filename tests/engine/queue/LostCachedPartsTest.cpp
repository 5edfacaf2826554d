// Parts the shut-down flush of the article cache could not write are fetched
// again.
#include "engine/queue/LostCachedParts.h"

#include "QueueTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(LostCachedPartsTest, LostPartWaitsAgainAndLeavesTheDecoder) {
  QueueModel model;
  QueueTreeNode *coll = queuetest::addCollection(model, QStringLiteral("set"), 1, 3);
  QueueTreeNode *file = coll->child(0);
  for (int p = 0; p < 3; ++p)
    model.SetPartState(file, p, PartDone);
  // Sets up a fully fetched file of three 1000-byte parts that is waiting for the decoder.
  file->Size = 3000;
  file->Percent = 100;
  model.QueueRemainingBytes -= 3000;
  file->DecodePending = true;
  model.DecodeIndex.Add(file->Id, file);
  const qint64 remaining = model.QueueRemainingBytes;

  // Part numbers here start at 1, so 2 means PartStates[1]. The repeated entry must be counted
  // once, and the unknown file and part 9 of 3 must change nothing.
  RequeueLostParts(model,
                   {{file->Id, 2}, {file->Id, 2}, {QStringLiteral("gone"), 1}, {file->Id, 9}});
  EXPECT_EQ(file->PartStates[1], PartWaiting);
  EXPECT_EQ(file->PartStates[0], PartDone);
  EXPECT_EQ(file->Size, 2000);
  // 2000 of 3000 bytes is 66.7, rounded to 67.
  EXPECT_EQ(file->Percent, 67);
  EXPECT_EQ(model.QueueRemainingBytes, remaining + 1000);
  EXPECT_FALSE(file->DecodePending);
  EXPECT_EQ(model.DecodeIndex.Find(file->Id), nullptr);
  // The search returns a zero-based part index.
  const QueueSegment next = model.FindNextWaitingSegment(0, 0);
  EXPECT_EQ(next.File, file);
  EXPECT_EQ(next.Part, 1);
}

} // namespace
