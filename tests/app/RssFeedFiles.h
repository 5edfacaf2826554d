#pragma once

// rssdb.zdk as the RSS setup dialog saves it, for the tests of the program.
#include "rss/RssDatabase.h"
#include "rss/RssSetupEdit.h"
#include "stats/SqliteDatabase.h"

#include <QString>

// One enabled feed of one address in misc/rssdb.zdk (made when missing);
// autoTimer: read at start-up and then on its timer. The feed's id, -1
// with *error set when it could not be saved.
inline qint64 WriteRssFeed(const QString &misc, const QString &name, const QString &urlLine,
                           bool autoTimer, QString *error) {
  const QString path = misc + QLatin1Char('/') + RssDatabase::fileName();
  {
    SqliteDatabase db(path, SqliteDatabase::OpenMode::CreateIfMissing);
    RssDatabase::createSchema(db);
  }
  RssSetupEdit edit;
  RssSetupFeed feed;
  feed.Node.Name = name;
  feed.Node.Active = 1;
  feed.Node.AutoTimer = autoTimer ? 1 : 0;
  TRSSSetupNodeData url;
  url.Url = urlLine;
  feed.UrlRows << url;
  edit.Feeds << feed;
  if (!edit.save(path, error)) {
    return -1;
  }
  return edit.Feeds[0].Node.Id;
}
