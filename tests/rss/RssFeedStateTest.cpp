/*
 * Checks that an RssFeed and its database tables stay in step across saves, failed writes,
 * recycling and clearing. A test adds a feed to a temporary database, calls LoadFeedState before
 * touching the rows, changes them in memory, and then looks at the object, at a second RssFeed on
 * the same file, or at the table itself. Rows that have not been written carry Id -1. Failed
 * writes are provoked by an ExclusiveLock in an inner scope, so the lock is gone when the retry
 * runs.
 */
#include "RssTestDatabase.h"
#include "rss/RssFeed.h"

#include <gtest/gtest.h>

namespace {

TRSSItemData item(const QString &name, const QDateTime &date, quint8 state = TRSSItemData::Plain) {
  TRSSItemData r;
  r.Name = name;
  r.Description = name + QStringLiteral(" text");
  r.Date = date;
  r.Link = QStringLiteral("http://127.0.0.1/") + name;
  r.RowState = state;
  return r;
}

// A fixed time, handed to RecycleTick as the present, so item ages come out exact whenever the
// test runs.
const QDateTime Now(QDate(2026, 12, 15), QTime(12, 0, 0));

TEST(RssFeedState, RowsSettingsAndFilterSurviveARestart) {
  RssTestDatabase db;
  const qint64 id = db.addFeed(QStringLiteral("Feed"),
                               {QStringLiteral("http://a/1"), QStringLiteral("http://a/2")},
                               QStringLiteral(";empty\r\n"));
  {
    RssFeed feed(db.path(), id);
    feed.LoadFeedState();
    EXPECT_EQ(feed.FeedName, QStringLiteral("Feed"));
    EXPECT_EQ(feed.Urls, QStringList({QStringLiteral("http://a/1"), QStringLiteral("http://a/2")}));
    feed.appendRow(item(QStringLiteral("older"), Now.addSecs(-60), TRSSItemData::Denied));
    // Inserted above the row appended before it, so the list reads newer, older.
    feed.insertRow(0, item(QStringLiteral("newer"), Now, TRSSItemData::Accepted));
    feed.setFilterText(QStringLiteral("x* | a\r\n"));
    feed.Settings.TimerInterval = 4;
    feed.Settings.ColWidth[2] = 333;
    ASSERT_TRUE(feed.SaveFeedState());
    EXPECT_FALSE(feed.itemsDirty());
    EXPECT_NE(feed.rows()[0].Id, -1);
  }
  RssFeed again(db.path(), id);
  again.LoadFeedState();
  ASSERT_EQ(again.rows().size(), 2);
  EXPECT_EQ(again.rows()[0].Name, QStringLiteral("newer")); // highest id first
  EXPECT_EQ(again.rows()[0].Date, Now);
  EXPECT_EQ(again.rows()[0].RowState, TRSSItemData::Accepted);
  EXPECT_EQ(again.rows()[1].RowState, TRSSItemData::Denied);
  // One save wrote both rows, yet the upper one must get the higher id. Numbered from the top
  // down, the list would come back reversed.
  EXPECT_GT(again.rows()[0].Id, again.rows()[1].Id);
  EXPECT_EQ(again.filterText(), QStringLiteral("x* | a\r\n"));
  EXPECT_EQ(again.Settings.TimerInterval, 4);
  EXPECT_EQ(again.Settings.ColWidth[2], 333);
  // Stored as "newer": the lookup ignores case, also after a reload.
  EXPECT_TRUE(again.isKnown(QStringLiteral("NEWER")));
}

TEST(RssFeedState, AFailedCommitNeverMakesItemsLookNewAgain) {
  RssTestDatabase db;
  const qint64 id = db.addFeed(QStringLiteral("Feed"), {}, QString());
  RssFeed feed(db.path(), id);
  feed.LoadFeedState();
  feed.insertRow(0, item(QStringLiteral("seen"), Now, TRSSItemData::Accepted));
  {
    ExclusiveLock lock(db.path());
    // The item is dated Now, so nothing is old enough to go; the tick only tries to write the
    // pending row.
    feed.RecycleTick(Now); // the write fails: nothing may count as done
    QString error;
    EXPECT_FALSE(feed.SaveFeedState(&error));
    EXPECT_FALSE(error.isEmpty());
  }
  EXPECT_TRUE(feed.itemsDirty());
  // Still -1, so the next write inserts the row; an id kept from the failed write would point at
  // nothing.
  EXPECT_EQ(feed.rows()[0].Id, -1);
  feed.RecycleTick(Now); // the next write carries the same work
  EXPECT_FALSE(feed.itemsDirty());
  RssFeed restarted(db.path(), id);
  restarted.LoadFeedState();
  ASSERT_EQ(restarted.rows().size(), 1);
  EXPECT_TRUE(restarted.isKnown(QStringLiteral("Seen")));
  // Two failed attempts and one good one leave a single row, not duplicates.
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM items;")), 1);
}

TEST(RssFeedState, HandQueuedAndRecycledRowsReachTheTableOnceTheWriteWorks) {
  RssTestDatabase db;
  const qint64 id = db.addFeed(QStringLiteral("Feed"), {}, QString());
  RssFeed feed(db.path(), id);
  feed.LoadFeedState();
  feed.appendRow(item(QStringLiteral("young"), Now.addDays(-6)));
  // The limit of seven days (set by addFeed) is itself old enough: from the bottom, 8 and 7 days
  // go, and 6 days stops the walk.
  feed.appendRow(item(QStringLiteral("exactly seven days"), Now.addDays(-7)));
  feed.appendRow(item(QStringLiteral("old"), Now.addDays(-8)));
  ASSERT_TRUE(feed.SaveFeedState());
  // Changes a row that is already stored, so the next write has to carry an update as well as the
  // deletions.
  feed.markHandQueued(0);
  {
    ExclusiveLock lock(db.path());
    feed.RecycleTick(Now);
  }
  EXPECT_EQ(feed.rows().size(), 1); // the walk stopped at the first younger row
  // The rows have left the list but not the table. Their ids are kept until a write succeeds, or
  // they would return at the next load.
  EXPECT_EQ(feed.deletedItemIds().size(), 2);
  EXPECT_EQ(feed.handQueuedItemIds().size(), 1);
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM items;")), 3);
  feed.RecycleTick(Now);
  EXPECT_TRUE(feed.deletedItemIds().isEmpty());
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM items;")), 1);
  // One row is left, so the query needs no WHERE: it is "young", with the state set by
  // markHandQueued.
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT row_state FROM items;")), 3);
}

TEST(RssFeedState, ARecycleWalkStopsAtAYoungerRowAlsoInTheFuture) {
  RssTestDatabase db;
  const qint64 id = db.addFeed(QStringLiteral("Feed"), {}, QString());
  RssFeed feed(db.path(), id);
  feed.LoadFeedState();
  // The walk starts at the bottom: "far future" is 9 days away and goes, "future" is 3 days away
  // and ends the walk. "old" stays above it although it is 30 days old.
  feed.appendRow(item(QStringLiteral("old"), Now.addDays(-30)));
  feed.appendRow(item(QStringLiteral("future"), Now.addDays(3)));
  feed.appendRow(item(QStringLiteral("far future"), Now.addDays(9)));
  feed.RecycleTick(Now);
  ASSERT_EQ(feed.rows().size(), 2); // minutes count in either direction
  EXPECT_EQ(feed.rows().constLast().Name, QStringLiteral("future"));
  EXPECT_FALSE(feed.isKnown(QStringLiteral("far future")));
}

TEST(RssFeedState, ClearEmptiesTheListAndTheTableAtOnce) {
  RssTestDatabase db;
  const qint64 id = db.addFeed(QStringLiteral("Feed"), {}, QString());
  const qint64 other = db.addFeed(QStringLiteral("Other"), {}, QString());
  for (qint64 f : {id, other}) {
    RssFeed feed(db.path(), f);
    feed.LoadFeedState();
    feed.appendRow(item(QStringLiteral("a"), Now));
    ASSERT_TRUE(feed.SaveFeedState());
  }
  RssFeed feed(db.path(), id);
  feed.LoadFeedState();
  // Writes to the table by itself; no SaveFeedState follows.
  feed.clearItems();
  EXPECT_TRUE(feed.rows().isEmpty());
  EXPECT_FALSE(feed.itemsDirty());
  // The row left belongs to the other feed.
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM items;")), 1);
}

} // namespace
