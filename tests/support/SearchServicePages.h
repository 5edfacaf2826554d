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
// One result row of an NZBClub list.
struct NzbClubRow {
  QString Subject = QStringLiteral("Some.<b>Show</b>.S01E01 [1/9]");
  QString ViewLink = QStringLiteral("/nzb_view/900");
  QString Group = QStringLiteral("alt.binaries.<b>test</b>");
  QString GroupLink = QStringLiteral("/search.aspx?gid=44");
  QString Poster = QStringLiteral("po&amp;ster@example.invalid");
  QString PosterLink = QStringLiteral("/search.aspx?pid=77");
  QString Icons;                                            // e.g. "<img src=\"/i/password.png\">"
  QString Stats = QStringLiteral("[40 files] [x 40 -2 y]"); // the part counts text
  QString Size = QStringLiteral("1,024 MB");
  QString Files = QStringLiteral("[12/15]");
  QString Age = QStringLiteral("3 d");
  QString NzbLink = QStringLiteral("/nzb_get/900/Some.Show.nzb");
  bool NoStatsSpan = false; // the row lacks its statistics marker
};
// A result page; count < 0: no info block (a single page).
QByteArray nzbClubPage(const QList<NzbClubRow> &rows, int count);
// The answer without hits.
QByteArray nzbClubNoResultsPage();
// One result row of an NZBSearch list.
struct NzbSearchRow {
  QString Subject = QStringLiteral("Other.<b>Film</b>.2020");
  QString NzbLink = QStringLiteral("/nzb.aspx?id=31");
  QString Age = QStringLiteral("5 days");
  QString Poster = QStringLiteral("Po &lt;ster&gt;");
  QString PosterLink = QStringLiteral("/search.aspx?pid=5");
  QString Group = QStringLiteral("alt.binaries.film");
  QString GroupLink = QStringLiteral("/search.aspx?gid=6");
  QString Files = QStringLiteral("12 files (-3)");
  QString Size = QStringLiteral("<b>1,400</b> MB");
  bool Password = false;
  bool NoSpan = false; // the row lacks its file-count marker
};
// A result page; count < 0: no result count (a single page, no tfoot).
QByteArray nzbSearchPage(const QList<NzbSearchRow> &rows, int count);
QByteArray nzbSearchNoRecordsPage();
// One result row of an NZBKing list (the details text as the page holds it,
// lines split by line feeds).
struct NzbKingRow {
  QString Id = QStringLiteral("k100");
  QString Subject = QStringLiteral("King.Release [01/20] - &quot;a.rar&quot;");
  QString Details = QStringLiteral(
      "<a href=\"/details:k100/?a=1&amp;b=2\">collection</a> <a href=\"/nfo:k100/\">nfo</a>\n"
      "size: 700 MB<br>\nparts: 50/50\n");
  QString Poster = QStringLiteral("king&amp;co@example.invalid");
  QString Group = QStringLiteral("alt.binaries.king");
  QString Age = QStringLiteral("2d");
};
// A search (browse false) or browse result page; token: the anti-forgery
// token's value (empty: none on the page); a marker puts a pager link
// ("previous" with dg=, "next" with dl=) when not empty.
QByteArray nzbKingPage(const QList<NzbKingRow> &rows, bool browse, const QString &token,
                       const QString &prevMarker = {}, const QString &nextMarker = {});
QByteArray nzbKingNothingFoundPage();
// A collection's files; a row's Poster goes into its link ("&a=").
QByteArray nzbKingCollectionPage(const QList<NzbKingRow> &files);
// One page of the group list.
QByteArray nzbKingGroupList(const QStringList &groups);

// A small valid NZB document.
QByteArray nzbDocument(const QString &subject = QStringLiteral("test \"a.rar\" yEnc (1/1)"));

} // namespace SearchServicePages
