/*
 * Checks how edits to the list of feeds reach the database. RssSetupEdit::load reads the stored
 * feeds with their URL lines, the test changes the lists, and save writes them back. A new row
 * carries Id -1 until a save succeeds; a removed row leaves its list and its id goes into
 * DeletedFeedIds or DeletedUrlIds. The position in Feeds becomes the sortIndex, counted from 1.
 */
#include "rss/RssSetupEdit.h"

#include "RssTestDatabase.h"
#include "rss/RssFeed.h"

#include <gtest/gtest.h>

namespace {

// Leaves Id at its default of -1, which marks the row as not stored yet.
TRSSSetupNodeData urlRow(const char *url) {
  TRSSSetupNodeData r;
  r.Url = QString::fromLatin1(url);
  return r;
}

TEST(RssSetup, ANewFeedWithTwoUrlsIsSavedAfterTheStoredOnes) {
  RssTestDatabase db;
  const qint64 old =
      db.addFeed(QStringLiteral("Old"), {QStringLiteral("http://old/rss")}, QString());
  RssSetupEdit edit = RssSetupEdit::load(db.path());
  ASSERT_EQ(edit.Feeds.size(), 1);
  ASSERT_EQ(edit.Feeds[0].UrlRows.size(), 1);
  RssSetupFeed added;
  added.Node.Name = QStringLiteral("New feed");
  added.Node.Active = 1;
  added.UrlRows = {urlRow("http://a/1"), urlRow("https://b/2:COOKIE:k=v")};
  edit.Feeds << added;
  EXPECT_TRUE(edit.problem().isEmpty());
  ASSERT_TRUE(edit.save(db.path()));
  // save puts the new id into the edited row, so the same object can be used further.
  const qint64 id = edit.Feeds[1].Node.Id;
  EXPECT_NE(id, -1);
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT sortIndex FROM main WHERE Id=%1;").arg(id)), 2);
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT sortIndex FROM main WHERE Id=%1;").arg(old)), 1);
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT enabled FROM main WHERE Id=%1;").arg(id)), 1);
  // The test sets neither the recycle days nor a filter; a new feed gets 7 days and a filter text
  // holding just a comment.
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT recycle_items_days FROM main WHERE Id=%1;").arg(id)),
            7);
  RssFeed feed(db.path(), id);
  feed.LoadFeedState();
  EXPECT_EQ(feed.filterText(), QStringLiteral(";empty\r\n"));
  EXPECT_EQ(feed.Urls,
            QStringList({QStringLiteral("http://a/1"), QStringLiteral("https://b/2:COOKIE:k=v")}));
}

TEST(RssSetup, DeletingAStoredFeedRemovesAllItsRows) {
  RssTestDatabase db;
  const qint64 gone =
      db.addFeed(QStringLiteral("Gone"), {QStringLiteral("http://g/rss")}, QStringLiteral("x"));
  db.addFeed(QStringLiteral("Kept"), {QStringLiteral("http://k/rss")}, QString());
  {
    RssFeed feed(db.path(), gone);
    feed.LoadFeedState();
    // An otherwise empty item, there so that the items table has a row to lose.
    feed.appendRow(TRSSItemData{});
    ASSERT_TRUE(feed.SaveFeedState());
  }
  RssSetupEdit edit = RssSetupEdit::load(db.path());
  // takeFirst also moves "Kept" to index 0, which the next two lines rely on.
  edit.DeletedFeedIds << edit.Feeds.takeFirst().Node.Id;
  edit.Feeds[0].UrlRows << urlRow("http://k/second");
  // The new line was appended first, so taking the first one removes the stored line and leaves
  // the new one.
  edit.DeletedUrlIds << edit.Feeds[0].UrlRows.takeFirst().Id;
  ASSERT_TRUE(edit.save(db.path()));
  for (const char *table : {"main", "urls", "filters", "items"}) {
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=%3;")
                            .arg(QString::fromLatin1(table),
                                 QString::fromLatin1(qstrcmp(table, "main") ? "main_id" : "Id"))
                            .arg(gone)),
              0)
        << table;
  }
  // Of three URL lines in all, the deleted feed's line and the replaced one are gone.
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM urls;")), 1);
  // "Kept" stood at 2 and moves up to 1: a save renumbers the feeds without gaps.
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT sortIndex FROM main;")), 1);
}

TEST(RssSetup, AFailedSaveChangesNothing) {
  RssTestDatabase db;
  db.addFeed(QStringLiteral("Stored"), {}, QString());
  RssSetupEdit edit = RssSetupEdit::load(db.path());
  RssSetupFeed added;
  added.Node.Name = QStringLiteral("New");
  added.UrlRows = {urlRow("http://n/1")};
  edit.Feeds << added;
  {
    ExclusiveLock lock(db.path());
    QString error;
    EXPECT_FALSE(edit.save(db.path(), &error));
    EXPECT_FALSE(error.isEmpty());
  }
  // Ids handed out before the failure must not remain, or the retry would take these rows for
  // stored ones.
  EXPECT_EQ(edit.Feeds[1].Node.Id, -1);
  EXPECT_EQ(edit.Feeds[1].UrlRows[0].Id, -1);
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM main;")), 1);
  ASSERT_TRUE(edit.save(db.path())); // the same rows save once the file is free
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM main;")), 2);
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM urls;")), 1);
}

// URL lines are stored as written: a converted feed whose line is the whole
// old entry, or one still reading "URL", never blocks a save (the fetch of
// such a line fails with its reason in the tab). A feed needs a name.
TEST(RssSetup, UrlLinesAreStoredAsWritten) {
  for (const char *line : {"URL", "", "file:///etc/passwd", "ftp://h/x", "Bare entry"}) {
    // A fresh database for each line, so that the first feed loaded back is the one just saved.
    RssTestDatabase db;
    RssSetupEdit edit;
    RssSetupFeed feed;
    feed.Node.Name = QStringLiteral("F");
    feed.UrlRows = {urlRow(line)};
    edit.Feeds << feed;
    EXPECT_TRUE(edit.problem().isEmpty()) << line;
    ASSERT_TRUE(edit.save(db.path())) << line;
    EXPECT_EQ(RssSetupEdit::load(db.path()).Feeds.value(0).UrlRows.value(0).Url,
              QString::fromLatin1(line));
  }
  RssSetupEdit unnamed;
  unnamed.Feeds << RssSetupFeed{};
  EXPECT_FALSE(unnamed.problem().isEmpty());
}

} // namespace
