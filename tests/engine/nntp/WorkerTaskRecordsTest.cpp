/*
 * Converts download, overview and special-job records to string lists and back, expecting equal
 * records, then checks which task type the general parser reads from such lists.
 */
#include "engine/nntp/TaskRecords.h"

#include <gtest/gtest.h>

TEST(WorkerTaskRecords, RoundTripAndKindChecks) {
  const TDownloadTask d{"MSGID", "a@b", "100", "n", "1", "2", "dl", "fid", "g", "tmp", "cid"};
  EXPECT_EQ(d.toStrings().size(), TDownloadTask::Size);
  EXPECT_EQ(TDownloadTask::fromStrings(d.toStrings()), d);
  const TXoverTask x{"XOVER", "g", "1-2", "1", "9"};
  const TSpecialJob s{"XPAT", "g", "*a*", "subject", "", "5"};
  EXPECT_EQ(TXoverTask::fromStrings(x.toStrings()), x);
  EXPECT_EQ(TSpecialJob::fromStrings(s.toStrings()), s);

  EXPECT_EQ(TWorkerTask::fromStrings(d.toStrings()).type, TWorkerTask::Type::Download);
  EXPECT_EQ(TWorkerTask::fromStrings(x.toStrings()).type, TWorkerTask::Type::Xover);
  EXPECT_EQ(TWorkerTask::fromStrings(s.toStrings()).type, TWorkerTask::Type::Special);
  // Five strings, as many as x is given above, so a plausible length is not enough: an unknown
  // first word yields None, as does an empty list.
  EXPECT_EQ(TWorkerTask::fromStrings({"FOO", "1", "2", "3", "4"}).type, TWorkerTask::Type::None);
  EXPECT_EQ(TWorkerTask::fromStrings({}).type, TWorkerTask::Type::None);
}
