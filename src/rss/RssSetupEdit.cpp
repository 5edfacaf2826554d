/*
 * Moves the setup dialog's feeds and URL lines between memory and the database. load builds the
 * tree from the stored rows, problem checks it, and save writes it back as a whole. An id of -1
 * marks a row that has no database row yet; save replaces it with the real one, which later saves
 * then update.
 */
#include "rss/RssSetupEdit.h"

#include "foundation/LangConsts.h"
#include "rss/RssDatabase.h"
#include "stats/SqliteDatabase.h"

RssSetupEdit RssSetupEdit::load(const QString &databasePath, QString *error) {
  const RssDatabase db(databasePath);
  RssSetupEdit edit;
  try {
    for (const RssFeedRow &row : db.feeds(false)) {
      // The feed is added before its URL lines are read, so an error while reading those still
      // leaves the feed in the list.
      RssSetupFeed &feed = edit.Feeds.emplace_back();
      feed.Node = TRSSSetupNodeData{row.Id, row.Name, QString(), row.Enabled ? 1 : 0,
                                    row.AutoTimer ? 1 : 0};
      for (const RssUrlRow &url : db.urls(row.Id)) {
        feed.UrlRows << TRSSSetupNodeData{url.Id, QString(), url.Url, 0, 0};
      }
    }
  } catch (const SqliteError &e) {
    if (error) {
      *error = QString::fromUtf8(e.what());
    }
  }
  return edit;
}

// Reports the first feed whose name is empty or only blanks. save does not make this check itself,
// so it has to be called beforehand.
QString RssSetupEdit::problem() const {
  for (const RssSetupFeed &feed : Feeds) {
    if (feed.Node.Name.trimmed().isEmpty()) {
      return LangText(LangConst::rss_feed_needs_name);
    }
  }
  return {};
}

bool RssSetupEdit::save(const QString &databasePath, QString *error) {
  // The lambda writes new ids into the copy alone. If the transaction fails, this object still has
  // -1 in its new rows, and another save inserts them again instead of updating rows that were
  // rolled back.
  RssSetupEdit saved = *this; // takes the new ids; adopted after the commit
  const bool written =
      RssDatabase(databasePath)
          .inTransaction(
              [&](SqliteDatabase &db) {
                const auto run = [&db](const char *sql, qint64 id) {
                  db.prepare(QString::fromLatin1(sql)).bind(1, id).step();
                };
                const auto lastId = [&db] {
                  // SQLite gives the id of the latest insert on this connection, so this must run
                  // right after the insert concerned, before another one replaces the value.
                  SqliteStatement q = db.prepare(QStringLiteral("SELECT last_insert_rowid();"));
                  q.step();
                  return q.columnInt64(0);
                };
                for (qint64 id : DeletedUrlIds) {
                  run("DELETE FROM urls WHERE Id=?;", id);
                }
                for (qint64 id : DeletedFeedIds) {
                  // Rows that refer to the feed through main_id go along with it, so none is left
                  // pointing to a feed that no longer exists.
                  run("DELETE FROM urls WHERE main_id=?;", id);
                  run("DELETE FROM filters WHERE main_id=?;", id);
                  run("DELETE FROM items WHERE main_id=?;", id);
                  run("DELETE FROM main WHERE Id=?;", id);
                }
                // This first pass only makes sure that each feed and URL line has a row and an id.
                // The second pass can then treat new and old rows alike with plain updates.
                for (RssSetupFeed &feed : saved.Feeds) {
                  if (feed.Node.Id == -1) {
                    // The values match the defaults in RssFeedSettings, so a change to one belongs
                    // in the other too. Name, order and flags are missing here because the update
                    // below sets them.
                    db.exec(QStringLiteral(
                        "INSERT into main (id,timer_interval, FiltersVisible, FiltersWidth, "
                        "state_first, "
                        "state_paused, state_rlsname, tb1_left, tb1_top, tb2_left, tb2_top, "
                        "tb2_filter_width, col1_visible, col2_visible, col3_visible, col1_width, "
                        "col2_width, col3_width, col1_index, col2_index, col3_index, "
                        "recycle_items_days) "
                        "VALUES (NULL,1,1,200,0,0,0,2,11,32,11,100,1,1,1,200,100,100,0,1,2,7);"));
                    // Must be read before the filter is inserted: that insert would change the
                    // last id, and the filter needs this one as its main_id.
                    feed.Node.Id = lastId();
                    db
                        .prepare(QStringLiteral(
                            "INSERT INTO filters (Id, main_id, filter) VALUES (NULL, ?, ?);"))
                        .bind(1, feed.Node.Id)
                        .bind(2, QStringLiteral(";empty\r\n"))
                        .step();
                  }
                  for (TRSSSetupNodeData &url : feed.UrlRows) {
                    if (url.Id == -1) {
                      // An empty row just to obtain an id; its feed, position and address follow
                      // in the second pass.
                      db.exec(QStringLiteral("INSERT into urls (id) values (null);"));
                      url.Id = lastId();
                    }
                  }
                }
                // Positions are numbered anew from 1 on every save, in list order. After the
                // second of three feeds is deleted, the others get 1 and 2, without a gap.
                qint64 n = 1;
                for (const RssSetupFeed &feed : saved.Feeds) {
                  db.prepare(QStringLiteral("UPDATE main SET sortIndex=?, Name=?, enabled=?, "
                                            "AutoTimer=? WHERE Id=?;"))
                      .bind(1, n++)
                      .bind(2, feed.Node.Name)
                      .bind(3, qint64(feed.Node.Active))
                      .bind(4, qint64(feed.Node.AutoTimer))
                      .bind(5, feed.Node.Id)
                      .step();
                  // Starts again at 1 for each feed, as the order of URL lines counts within their
                  // feed. Writing main_id as well ties a new line to its feed.
                  qint64 k = 1;
                  for (const TRSSSetupNodeData &url : feed.UrlRows) {
                    db.prepare(QStringLiteral(
                                   "UPDATE urls SET main_id=?, sortIndex=?, Url=? WHERE Id=?;"))
                        .bind(1, feed.Node.Id)
                        .bind(2, k++)
                        .bind(3, url.Url)
                        .bind(4, url.Id)
                        .step();
                  }
                }
              },
              error);
  if (!written) {
    return false;
  }
  saved.DeletedFeedIds = DeletedFeedIds; // the caller still closes their tabs
  saved.DeletedUrlIds.clear();
  *this = saved;
  return true;
}
