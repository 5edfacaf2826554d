#pragma once

#include <QString>

// The host of the default feed that older settings fall back to when they
// name no feed; its path and query are those of the newsgroup alt.binaries.tv.
inline const QString DefaultRssFeedUrl =
    QStringLiteral("https://rss.binsearch.info/rss.php?max=50&g=alt.binaries.tv");
inline const QString DefaultRssFeedName = QStringLiteral("Binsearch a.b.tv");

// Creates rssdb.zdk in the misc folder and carries the older RSS settings
// over in one transaction: the favourites of config.zdk become feeds, the
// selected one is enabled and takes rssfilters.zdk and the items of
// rsstree.zdk. The database is built under a temporary name and only put in
// place after the commit, so a failed conversion leaves no database behind.
// False with a reason when anything failed; the older files are never
// touched here.
bool CreateRSSDatabase(const QString &miscFolder, QString *error = nullptr);

// Creates rssdb.zdk in the misc folder with its tables and no feed, the same
// way: the database of a start whose conversion failed.
bool CreateEmptyRSSDatabase(const QString &miscFolder, QString *error = nullptr);
