#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Pages shaped like those of the web NZB search services, built from the
// markers the tabs read, for the loopback HTTP server of the search tests.
namespace SearchServicePages {

// One result row of a Binsearch list.
struct BinsearchRow {
  QString Id = QStringLiteral("100");
  QString Subject = QStringLiteral("Some.Release [1/5] - \"a.rar\"");
  QString Size = QStringLiteral("1.5&nbsp;GB");
  QString Parts = QStringLiteral("50 / 50");
  QString Files = QStringLiteral("<br>- 5 rar files<br>- 2 par2 files");
  QString Extra; // further text after the files (e.g. "requires password")
  QString Poster = QStringLiteral("poster@example.invalid (Poster)");
  QString Group = QStringLiteral("alt.binaries.test");
  QString Age = QStringLiteral("3d");
  QString NfoLink;        // e.g. "/viewnfo.php?id=100&amp;server="
  QString CollectionLink; // e.g. "/?b=Some.Release&amp;g=alt.binaries.test"
};

// A search result page; prevLink/nextLink put pager links before and after
// the "records" text.
QByteArray binsearchSearchPage(const QList<BinsearchRow> &rows, bool prevLink = false,
                               bool nextLink = false);
// A browse page of group; markers are the "s" values of the pager links
// (empty: no link).
QByteArray binsearchBrowsePage(const QList<BinsearchRow> &rows, const QString &group,
                               const QString &prevMarker, const QString &nextMarker);
// A collection's file list.
QByteArray binsearchCollectionPage(const QList<BinsearchRow> &files);
// The page a search without hits gives.
QByteArray binsearchNoRecordsPage();
// A newsgroup list of server 1 or 2.
QByteArray binsearchGroupList(const QStringList &groups, int server);
// One result row of an NZBIndex list.
struct NzbIndexRow {
  QString Id = QStringLiteral("555");
  QString Subject = QStringLiteral("Some <span class=\"highlight\">Show</span>.S01E01 &amp; more");
  QString Counts = QStringLiteral("3 files (150 parts, 15 missing)");
  QString Poster = QStringLiteral("po&lt;st&gt;er@example.invalid");
  QString Size = QStringLiteral("1,234.56 MB");
  QString Group = QStringLiteral("alt.binaries.test");
  QString Age = QStringLiteral("2.5 days");
  QString Nfo; // the NFO link, empty: none
  bool Password = false;
};
// A result page of `pages` pages; an "oldresults" row and a script row stand
// before the rows when oldRows.
QByteArray nzbIndexPage(const QList<NzbIndexRow> &rows, int pages, bool oldRows = false);
// The group list page.
QByteArray nzbIndexGroupList(const QList<QPair<QString, QString>> &groups);
// An NFO page.
QByteArray nfoPage(const QString &title, const QString &preText);
// A small valid NZB document.
QByteArray nzbDocument(const QString &subject = QStringLiteral("test \"a.rar\" yEnc (1/1)"));

} // namespace SearchServicePages
