#pragma once

#include <QList>
#include <QString>

// One row of the setup dialog's tree: a feed, or one URL line of a feed.
struct TRSSSetupNodeData {
  qint64 Id = -1; // main.Id or urls.Id; -1 for a row added since the dialog opened
  QString Name;   // feed rows
  QString Url;    // URL rows
  int Active = 0;
  int AutoTimer = 0;
};

struct RssSetupFeed {
  TRSSSetupNodeData Node;
  QList<TRSSSetupNodeData> UrlRows;
};

// What the setup dialog holds: the feeds in their order with their URL rows,
// and the stored rows deleted since it opened.
struct RssSetupEdit {
  QList<RssSetupFeed> Feeds;
  QList<qint64> DeletedFeedIds;
  QList<qint64> DeletedUrlIds;

  // Reads every feed and URL line. A read that fails (error: SQLite's
  // reason) keeps the rows read before it: the feeds listed so far, each
  // with its URL lines when they could be read.
  static RssSetupEdit load(const QString &databasePath, QString *error = nullptr);
  // Why the rows cannot be saved as they are (a feed without a name), empty
  // when they can. URL lines are stored as written: one that is no web
  // address fails when the feed is fetched, with its reason in the tab.
  QString problem() const;
  // Writes everything in one transaction: deletions, new feeds (with the
  // new-feed defaults and a ";empty" filter), new URL rows, then order,
  // names and flags. Ids of new rows are taken over only after the commit;
  // a failure changes nothing here (false, with SQLite's message).
  bool save(const QString &databasePath, QString *error = nullptr);
};

inline const QString NewFeedName = QStringLiteral("RSS Feed name");
inline const QString NewUrlText = QStringLiteral("URL");
