#include "StatsDatabases.h"
#include "stats/HistoryPager.h"

#include <gtest/gtest.h>

namespace {

class History : public ::testing::Test, public StatsDatabases {
protected:
  // Rows as the recorder writes them, in one transaction.
  void addNumbered(int count) {
    SqliteDatabase db(historyFile(), SqliteDatabase::OpenMode::ExistingOnly);
    db.begin();
    for (int i = 1; i <= count; ++i) {
      db.prepare("INSERT INTO history (Id, name, date) VALUES (NULL, ?, ?);")
          .bind(1, QStringLiteral("Collection %1").arg(i, 3, 10, QLatin1Char('0')))
          .bind(2, 1'700'000'000 + i)
          .step();
    }
    db.commit();
  }

  DownloadHistory history{historyFile()};
  HistoryPager pager{history};
};

QStringList names(const QVector<THistoryNodeData> &rows) {
  QStringList result;
  for (const THistoryNodeData &row : rows) {
    result << row.Name;
  }
  return result;
}

} // namespace

// 120 rows at 50 a page: 1/3, 2/3 and 3/3 with the right arrow, the third
// page holding the 20 oldest rows; the left arrow goes back to 2/3.
TEST_F(History, BrowsesPageByPageNewestFirst) {
  addNumbered(120);
  pager.LoadHistoryPaging();
  EXPECT_EQ(pager.info().Mode, TDHSearchInfo::NothingListed);
  EXPECT_EQ(pager.info().ResPerPage, 50);

  QVector<THistoryNodeData> rows = pager.browse();
  ASSERT_EQ(rows.size(), 50);
  EXPECT_EQ(rows.first().Name, "Collection 120");
  EXPECT_EQ(rows.first().Date, localclock::toDateTime(1'700'000'120));
  HistoryPager::Status s = pager.status();
  EXPECT_FALSE(s.NoResults);
  EXPECT_EQ(s.Page, 1);
  EXPECT_EQ(s.PageCount, 3);
  EXPECT_FALSE(s.LeftEnabled);
  EXPECT_TRUE(s.RightEnabled);

  rows = pager.next();
  EXPECT_EQ(rows.first().Name, "Collection 070");
  EXPECT_EQ(pager.status().Page, 2);
  EXPECT_TRUE(pager.status().LeftEnabled && pager.status().RightEnabled);

  rows = pager.next();
  ASSERT_EQ(rows.size(), 20);
  EXPECT_EQ(rows.first().Name, "Collection 020");
  EXPECT_EQ(rows.last().Name, "Collection 001");
  EXPECT_EQ(pager.status().Page, 3);
  EXPECT_TRUE(pager.status().LeftEnabled);
  EXPECT_FALSE(pager.status().RightEnabled);

  rows = pager.previous();
  EXPECT_EQ(rows.first().Name, "Collection 070");
  EXPECT_EQ(pager.status().Page, 2);
  rows = pager.previous();
  EXPECT_EQ(rows.first().Name, "Collection 120");
  EXPECT_EQ(pager.status().Page, 1);
  EXPECT_FALSE(pager.status().LeftEnabled);
}

// The search text is bound, never pasted into the statement: quotes and SQL
// find their own rows and harm nothing; "%" and "_" are LIKE wildcards.
TEST_F(History, SearchTextIsBoundWithLikeWildcards) {
  const QStringList stored = {
      "a%b", "axxb", "a_b", "it's \"quoted\"", "'; DROP TABLE history; --", "Fünf Äpfel", "plain"};
  for (int i = 0; i < stored.size(); ++i) {
    addHistory(stored[i], 1'700'000'000 + i);
  }
  pager.LoadHistoryPaging();
  struct Case {
    QString text;
    QStringList found; // newest first
  };
  const Case cases[] = {
      {"a%b", {"'; DROP TABLE history; --", "a_b", "axxb", "a%b"}}, // TABLE: a, then b
      {"a_b", {"a_b", "a%b"}},
      {"'s \"quo", {"it's \"quoted\""}},
      {"'; DROP TABLE history; --", {"'; DROP TABLE history; --"}},
      {"fünf Äp", {"Fünf Äpfel"}}, // case is ignored for ASCII letters only
      {"PLAIN", {"plain"}},
      {"", QStringList(stored.rbegin(), stored.rend())},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(qPrintable(c.text));
    EXPECT_EQ(names(pager.search(c.text)), c.found);
    EXPECT_EQ(pager.info().Mode, TDHSearchInfo::Searching);
    EXPECT_EQ(pager.info().Count, c.found.size());
    EXPECT_EQ(pager.status().Page, 1);
    EXPECT_EQ(pager.status().PageCount, 1);
  }
  EXPECT_EQ(history.count(), stored.size());
}

// A search without a match, and an empty history, show "No results" with
// both arrows off; a search pages like browsing.
TEST_F(History, NoMatchAndSearchPaging) {
  pager.LoadHistoryPaging();
  EXPECT_TRUE(pager.browse().isEmpty());
  EXPECT_TRUE(pager.status().NoResults);
  addNumbered(60);
  addHistory("Other", 1'800'000'000);
  EXPECT_TRUE(pager.search("nothing like it").isEmpty());
  HistoryPager::Status s = pager.status();
  EXPECT_TRUE(s.NoResults);
  EXPECT_FALSE(s.LeftEnabled || s.RightEnabled);

  EXPECT_EQ(pager.search("Collection").size(), 50);
  EXPECT_EQ(pager.status().PageCount, 2);
  EXPECT_EQ(names(pager.next()).size(), 10);
  EXPECT_FALSE(names(pager.search("Collection")).contains("Other"));
}

// Clearing deletes every row: the list is empty and says so; later rows are
// listed again.
TEST_F(History, ClearDeletesEveryRowAndCompactKeepsTheFileUsable) {
  addNumbered(70);
  pager.LoadHistoryPaging();
  pager.browse();
  pager.next();
  pager.clear();
  EXPECT_TRUE(pager.status().NoResults);
  EXPECT_FALSE(pager.status().LeftEnabled || pager.status().RightEnabled);
  EXPECT_EQ(history.count(), 0);
  history.compact();
  addHistory("after", 1'900'000'000);
  EXPECT_EQ(names(pager.browse()), QStringList{"after"});
}

// The page size is at least 1: no row or 0 in the conf table gives 50.
TEST_F(History, PageSizeFromTheConfTableIsAtLeastOne) {
  const auto setConf = [this](const char *sql) {
    SqliteDatabase(historyFile(), SqliteDatabase::OpenMode::ExistingOnly).exec(sql);
  };
  setConf("UPDATE conf SET res_per_page=7;");
  EXPECT_EQ(history.resPerPage(), 7);
  setConf("UPDATE conf SET res_per_page=0;");
  EXPECT_EQ(history.resPerPage(), 50);
  setConf("UPDATE conf SET res_per_page=-3;");
  EXPECT_EQ(history.resPerPage(), 50);
  setConf("DELETE FROM conf;");
  EXPECT_EQ(history.resPerPage(), 50);
}

// A damaged, cut or missing file fails every call with an error the window
// can show; nothing crashes.
TEST_F(History, DamagedFileFailsWithAnError) {
  addNumbered(300);
  const QString path = historyFile();
  struct Case {
    const char *what;
    std::function<void()> damage;
  };
  const Case cases[] = {
      {"garbage", [&] { overwrite(path, QByteArray(8192, '\x5a')); }},
      {"cut", [&] { truncate(path, 1500); }},
      {"missing", [&] { QFile::remove(path); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    c.damage();
    EXPECT_THROW(pager.LoadHistoryPaging(), SqliteError);
    EXPECT_THROW(pager.browse(), SqliteError);
    EXPECT_THROW(pager.search("x"), SqliteError);
    EXPECT_THROW(history.count(), SqliteError);
  }
  EXPECT_FALSE(QFile::exists(path)); // a failed read never creates the file
}
