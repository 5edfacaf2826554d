#pragma once

#include "RssTestDatabase.h"
#include "engine/nzb/NzbImportJob.h"
#include "rss/RssFeed.h"
#include "rss/RssFeedFetcher.h"
#include "support/LoopbackHttpServer.h"
#include "support/ManualClock.h"
#include "support/PrivateHome.h"

#include <QTemporaryDir>

#include <memory>

// One feed tab's fetching against feeds and NZB files served on loopback:
// the feed's URL lines point at `server`, accepted NZBs land in `nzbDir`,
// import jobs are collected in `jobs`.
class RssFetchFixture {
public:
  RssFetchFixture();
  // Makes the feed (with these URL lines and filter) and its fetcher.
  void makeFeed(const QStringList &urlLines, const QString &filter);
  // A URL of the main server.
  QString url(const QByteArray &path) const { return QString::fromLatin1(server.baseUrl() + path); }
  // Pumps until the queue is empty (or nothing more is due), at most
  // timeoutMs (scaled).
  void pumpUntilIdle(int timeoutMs = 10000);
  // The log lines queued so far (and taken out of the log queue).
  QStringList takeLog();

  PrivateHome home;
  ManualClock clock{QDateTime(QDate(2026, 12, 15), QTime(20, 0))};
  LoopbackHttpServer server;
  RssTestDatabase db;
  QTemporaryDir nzbDir;
  qint64 feedId = -1;
  std::unique_ptr<RssFeed> feed;
  std::unique_ptr<RssFeedFetcher> fetcher;
  QList<TNZBImportJob> jobs;
  QStringList problems;
};

// An RSS 2.0 document of the given item elements.
QByteArray rssDocument(const QList<QByteArray> &items);
QByteArray rssItem(const QByteArray &title, const QByteArray &link,
                   const QByteArray &description = "text");
// A small valid NZB.
QByteArray nzbText(const QByteArray &subject);
