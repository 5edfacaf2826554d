/*
 * Checks how CreateRSSDatabase turns the old settings files of a directory into the RSS database.
 * A test writes the old files it needs into its own temporary directory, runs the conversion
 * there, and reads the result back through RssDatabase, RssFeed or plain SQL. The old files have
 * to be in place before the conversion is called, because it is given only the directory. The
 * helpers at the top build the binary item list byte by byte, so that damaged lists can be made
 * from the same pieces as good ones.
 */
#include "rss/RssConversion.h"

#include "rss/RssDatabase.h"
#include "rss/RssFeed.h"
#include "stats/SqliteDatabase.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <cstring>
#include <gtest/gtest.h>

namespace {

// An item as the old list stored it. The date is a count of days whose fraction is the time of
// day, so 46000.25 means 06:00 on day 46000.
struct OldItem {
  QByteArray name, description, link;
  double date;
  bool accepted, denied;
};

QByteArray int32(qint32 v) {
  QByteArray b(4, 0);
  qToLittleEndian(v, b.data());
  return b;
}

// Builds the old item list: a leading 32-bit 1, then for each item the name and description, the
// date as 8 bytes, the link and two flag bytes. Texts carry their length in bytes in front. No
// item count is written, so a reader can find the end of the list only from the end of the data.
QByteArray treeFile(const QList<OldItem> &items) {
  QByteArray out = int32(1); // header
  for (const OldItem &i : items) {
    out +=
        int32(qint32(i.name.size())) + i.name + int32(qint32(i.description.size())) + i.description;
    // The double is copied into an integer of the same size so that its bytes can be put in
    // little-endian order on any host.
    quint64 bits;
    std::memcpy(&bits, &i.date, sizeof bits);
    QByteArray d(8, 0);
    qToLittleEndian(bits, d.data());
    out += d + int32(qint32(i.link.size())) + i.link;
    out += char(i.accepted ? 1 : 0);
    out += char(i.denied ? 1 : 0);
  }
  return out;
}

class Conversion : public ::testing::Test {
protected:
  QString misc(const QString &name) const { return m_dir.filePath(name); }
  // Returns the first column of the first row, or -1 without a row, so that a missing row is not
  // mistaken for a count of 0.
  qint64 scalar(const QString &sql) const {
    SqliteDatabase db(misc(RssDatabase::fileName()), SqliteDatabase::OpenMode::ExistingOnly);
    SqliteStatement q = db.prepare(sql);
    return q.step() ? q.columnInt64(0) : -1;
  }
  // The framework builds a new fixture for each test, so no test sees the files of another.
  QTemporaryDir m_dir;
};

TEST_F(Conversion, WithoutOldSettingsGivesTheDefaultFeedEnabled) {
  ASSERT_TRUE(CreateRSSDatabase(m_dir.path()));
  RssDatabase db(misc(RssDatabase::fileName()));
  const QList<RssFeedRow> feeds = db.feeds(false);
  ASSERT_EQ(feeds.size(), 1);
  EXPECT_EQ(feeds[0].Name, QStringLiteral("Binsearch a.b.tv"));
  EXPECT_TRUE(feeds[0].Enabled);
  EXPECT_FALSE(feeds[0].AutoTimer);
  ASSERT_EQ(db.urls(feeds[0].Id).size(), 1);
  EXPECT_TRUE(
      db.urls(feeds[0].Id)[0].Url.endsWith(QStringLiteral("/rss.php?max=50&g=alt.binaries.tv")));
  EXPECT_EQ(db.filter(feeds[0].Id), QString());
  EXPECT_EQ(scalar(QStringLiteral("SELECT ver FROM conf;")), 1);
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM items;")), 0);
}

TEST_F(Conversion, DatabaseIsReadableByItsOwnerAlone) {
  // It keeps the feeds' cookies.
  ASSERT_TRUE(CreateRSSDatabase(m_dir.path()));
  const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                    QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
  const QFile::Permissions mode = QFile::permissions(misc(RssDatabase::fileName()));
  EXPECT_TRUE(mode.testFlag(QFile::ReadOwner) && mode.testFlag(QFile::WriteOwner));
  // The AND is non-zero as soon as one of the six bits is set, while testFlag with the whole mask
  // would need all of them.
  EXPECT_FALSE(mode & others);
}

TEST_F(Conversion, FavouritesSettingsFiltersAndItemsOfTheSelectedFeed) {
  // The double bar after the first feed leaves an empty entry, which must not become a feed: three
  // are expected. An entry without "!#!" serves as both name and address. URL holds the name of
  // the selected feed, here the second.
  writeFileOrFail(
      misc(QStringLiteral("config.zdk")),
      "[RSS]\nFavorites=One!#!http://one/rss||Two!#!http://two/rss?a=1|Bare entry\nURL=Two\n"
      "Timermin=3\nPaused=1\n[Startup]\nRSSTimer=1\n[UIMisc]\nRSSFiltersMemoWidth=150\n"
      "[RSS tree]\nColumn1Width=444\nColumn2Width=55\nColumn1Visible=0\n");
  writeFileOrFail(misc(QStringLiteral("rssfilters.zdk")), "show* | a\r\n;note\r\n");
  // 46000.5 is 2025-12-09 12:00 on the local clock.
  writeFileOrFail(misc(QStringLiteral("rsstree.zdk")),
                  treeFile({{"First", "d1", "http://two/1.nzb", 46000.5, true, false},
                            {"Second", "d2", "http://two/2.nzb", 46000.25, false, true},
                            {"Third", "", "", 46001.0, false, false}}));
  ASSERT_TRUE(CreateRSSDatabase(m_dir.path()));
  RssDatabase db(misc(RssDatabase::fileName()));
  const QList<RssFeedRow> feeds = db.feeds(false);
  ASSERT_EQ(feeds.size(), 3);
  EXPECT_EQ(feeds[2].Name, QStringLiteral("Bare entry"));
  EXPECT_EQ(db.urls(feeds[2].Id)[0].Url, QStringLiteral("Bare entry"));
  EXPECT_FALSE(feeds[0].Enabled);
  EXPECT_TRUE(feeds[1].Enabled);
  EXPECT_TRUE(feeds[0].AutoTimer);
  // Only the selected feed takes over the old filters; the others get this placeholder line.
  EXPECT_EQ(db.filter(feeds[0].Id), QStringLiteral(";empty\r\n"));
  EXPECT_EQ(db.filter(feeds[1].Id), QStringLiteral("show* | a\r\n;note\r\n"));
  const RssFeedSettings s = db.settings(feeds[1].Id);
  EXPECT_EQ(s.TimerInterval, 3);
  EXPECT_TRUE(s.StatePaused);
  EXPECT_EQ(s.FiltersWidth, 150);
  EXPECT_EQ(s.ColWidth[0], 200);
  EXPECT_EQ(s.ColWidth[1], 55);  // the old third column is the new second
  EXPECT_EQ(s.ColWidth[2], 444); // the old second column is the new third
  EXPECT_FALSE(s.ColVisible[2]);
  EXPECT_EQ(s.ColIndex[1], 1);
  EXPECT_EQ(s.ColIndex[2], 2);

  RssFeed feed(db.path(), feeds[1].Id);
  feed.LoadFeedState();
  ASSERT_EQ(feed.rows().size(), 3);
  // Rows come back with the highest id first, so the first item of the file is the last row.
  EXPECT_EQ(feed.rows()[2].Name, QStringLiteral("First")); // file order gives the ids
  EXPECT_EQ(feed.rows()[2].RowState, TRSSItemData::Accepted);
  EXPECT_EQ(feed.rows()[1].RowState, TRSSItemData::Denied);
  EXPECT_EQ(feed.rows()[0].RowState, TRSSItemData::Plain);
  EXPECT_EQ(feed.rows()[2].Date, QDateTime(QDate(2025, 12, 9), QTime(12, 0)));
  // Day 25569 of the old count is 1970-01-01. Id 2 is the item dated 46000.25: 20431 whole days of
  // 86400 seconds plus 6 hours give 1765260000. The local time is stored as it stands, with no
  // zone offset added.
  EXPECT_EQ(scalar(QStringLiteral("SELECT date FROM items WHERE Id=2;")),
            qint64(46000.25 - 25569) * 86400 + 6 * 3600);
}

TEST_F(Conversion, AnUnknownSelectedFeedLeavesEveryFeedOffAndTheTreeUnread) {
  writeFileOrFail(misc(QStringLiteral("config.zdk")), "[RSS]\nFavorites=A!#!http://a\nURL=none\n");
  writeFileOrFail(misc(QStringLiteral("rsstree.zdk")), "xx"); // would fail if read
  ASSERT_TRUE(CreateRSSDatabase(m_dir.path()));
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM main WHERE enabled=1;")), 0);
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM items;")), 0);
}

// An older version left an empty item list: no items, and the conversion
// goes through (so it is not tried, and failed, at every start).
TEST_F(Conversion, AnEmptyTreeHoldsNoItems) {
  writeFileOrFail(misc(QStringLiteral("config.zdk")), "[RSS]\nFavorites=A!#!http://a/rss\nURL=A\n");
  writeFileOrFail(misc(QStringLiteral("rsstree.zdk")), QByteArray());
  QString error;
  ASSERT_TRUE(CreateRSSDatabase(m_dir.path(), &error)) << qPrintable(error);
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM main WHERE enabled=1;")), 1);
  EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM items;")), 0);
}

// There is no config.zdk here, so the list is read for the default feed. The cases share one
// directory, so a database left by one of them would also show up in the next. The old list has to
// outlive the failure.
TEST_F(Conversion, ADamagedTreeFailsWholeAndLeavesNoDatabase) {
  // The last entry loses its final byte, the denied flag, so only the very end of an otherwise
  // good item is short.
  const QList<QByteArray> damaged = {
      "a", // 1 to 3 bytes
      "ab",
      "abc",
      int32(1) + int32(1000000),                                     // a length past the end
      int32(1) + int32(-5),                                          // a negative length
      treeFile({{"x", "y", "z", 46000.0, false, false}}).chopped(1), // cut off
  };
  for (const QByteArray &tree : damaged) {
    writeFileOrFail(misc(QStringLiteral("rsstree.zdk")), tree);
    QString error;
    EXPECT_FALSE(CreateRSSDatabase(m_dir.path(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(misc(RssDatabase::fileName()))) << "no database is left behind";
    EXPECT_TRUE(QFile::exists(misc(QStringLiteral("rsstree.zdk"))));
  }
}

} // namespace
