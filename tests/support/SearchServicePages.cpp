/*
 * Builds the web pages of several Usenet search services, plus a small NZB document, as UTF-8
 * bytes for tests. Each public function turns row structs or plain strings into one complete page
 * and keeps no state between calls; helpers hold the markup that page kinds of one service share.
 * Most fields go into the markup unescaped, so a caller passes text that is already valid HTML and
 * may include tags or entities. Optional parts are left out when their field is empty, their flag
 * is unset or their count is negative.
 */
#include "support/SearchServicePages.h"

#include <QStringList>

namespace SearchServicePages {

namespace {

// Leaves the body, form and table open: the search and browse pages append their rows and must
// close all three themselves.
QString head() {
  return QStringLiteral("<html><head><title>Binsearch</title></head><body>\n"
                        "<form><h3>Results</h3>\n"
                        "<table class=\"xMenuT\"><!-- result table -->\n");
}

// The small print under a subject, shared by search and browse rows. Files and Extra follow the
// parts count with nothing between, so each has to bring its own comma or space.
QString details(const BinsearchRow &r) {
  QString d = QStringLiteral("size: ") + r.Size + QStringLiteral(", parts available: <span>") +
              r.Parts + QStringLiteral("</span>") + r.Files + r.Extra;
  if (!r.CollectionLink.isEmpty()) {
    d += QStringLiteral(" <a href=\"") + r.CollectionLink + QStringLiteral("\">collection</a>");
  }
  if (!r.NfoLink.isEmpty()) {
    d += QStringLiteral(" <a href=\"") + r.NfoLink + QStringLiteral("\">view NFO</a>");
  }
  return d;
}

// The position cell reads "1." in every row, so rows differ by the Id in the checkbox name. The
// poster appears twice in two encodings: "a@b <c>" becomes a%40b%20%3Cc%3E in the link and a@b
// &lt;c&gt; as text.
QString searchRow(const BinsearchRow &r) {
  return QStringLiteral("<tr bgcolor=\"#FFFFFF\"><td>1.</td><td><input type=\"checkbox\" name=\"") +
         r.Id + QStringLiteral("\"></td><td><span class=\"s\">") + r.Subject +
         QStringLiteral("</span><br><span class=\"d\">") + details(r) +
         QStringLiteral("</span></td><td><a href=\"/?q=&amp;a=") +
         QString::fromLatin1(r.Poster.toUtf8().toPercentEncoding()) + QStringLiteral("\">") +
         r.Poster.toHtmlEscaped() + QStringLiteral("</a></td><td>") + r.Group +
         QStringLiteral("</td><td>") + r.Age + QStringLiteral("</td></tr>\n");
}

} // namespace

// The heading row comes first and has no checkbox, unlike the result rows after it. The pager is a
// second table, outside the results.
QByteArray binsearchSearchPage(const QList<BinsearchRow> &rows, bool prevLink, bool nextLink) {
  QString page = head();
  page += QStringLiteral("<tr><th>#</th><th></th><th>subject</th></tr>\n");
  for (const BinsearchRow &r : rows) {
    page += searchRow(r);
  }
  page += QStringLiteral("</table>\n<table><tr><td>");
  if (prevLink) {
    page += QStringLiteral("<a href=\"/index.php?q=x&amp;min=0\">&lt;</a> ");
  }
  // Fixed text: it does not follow the number of rows. Only the two flags decide which links stand
  // around it.
  page += QStringLiteral("1-25 of 200 records ");
  if (nextLink) {
    page += QStringLiteral("<a href=\"/index.php?q=x&amp;min=25\">&gt;</a>");
  }
  page += QStringLiteral("</td></tr></table>\n<script type=\"text/javascript\">var x;</script>"
                         "</form></body></html>\n");
  return page.toUtf8();
}

// Rows are narrower than on the search page: four cells instead of six, without a position or a
// group, and the poster is plain text rather than a link.
QByteArray binsearchBrowsePage(const QList<BinsearchRow> &rows, const QString &group,
                               const QString &prevMarker, const QString &nextMarker) {
  QString page = head();
  for (const BinsearchRow &r : rows) {
    page += QStringLiteral("<tr bgcolor=\"#FFFFFF\"><td><input type=\"checkbox\" name=\"") + r.Id +
            QStringLiteral("\"></td><td>") + r.Subject + QStringLiteral("<br><span class=\"d\">") +
            details(r) + QStringLiteral("</span></td><td>") + r.Poster.toHtmlEscaped() +
            QStringLiteral("</td><td>") + r.Age + QStringLiteral("</td></tr>\n");
  }
  page += QStringLiteral("</table>\n<p>");
  // A marker goes into the "s" parameter as it stands. The group name between the links is written
  // even when both markers are empty.
  if (!prevMarker.isEmpty()) {
    page += QStringLiteral("<a href=\"/browse.php?bg=") + group + QStringLiteral("&amp;s=") +
            prevMarker + QStringLiteral("\">previous</a>");
  }
  page += QLatin1Char(' ') + group + QLatin1Char(' ');
  if (!nextMarker.isEmpty()) {
    page += QStringLiteral("<a href=\"/browse.php?bg=") + group + QStringLiteral("&amp;s=") +
            nextMarker + QStringLiteral("\">next</a>");
  }
  page += QStringLiteral("</p>\n<script><!-- var y; --></script></form></body></html>\n");
  return page.toUtf8();
}

// Does not use the shared head: a table without checkboxes precedes the one that holds the files.
// The parts count stands in parentheses, and the poster, unescaped here, is found only in the link
// address because the link text is just "p".
QByteArray binsearchCollectionPage(const QList<BinsearchRow> &files) {
  QString page = QStringLiteral("<html><body><h3>Results</h3>\n<table><tr><td>Automated post "
                                "analysis</td></tr></table>\n<table>\n");
  for (const BinsearchRow &r : files) {
    page +=
        QStringLiteral("<tr bgcolor=\"#FFFFFF\"><td>1.</td><td><input type=\"checkbox\" name=\"") +
        r.Id + QStringLiteral("\"></td><td><span class=\"s\">") + r.Subject +
        QStringLiteral("</span><br><span class=\"d\">(") + r.Parts +
        QStringLiteral(")</span></td><td><a href=\"/?a=") + r.Poster +
        QStringLiteral("\">p</a></td><td>") + r.Group + QStringLiteral("</td><td>") + r.Age +
        QStringLiteral("</td></tr>\n");
  }
  page += QStringLiteral("</table>\n<script type=\"text/javascript\"></script></body></html>");
  return page.toUtf8();
}

// Keeps the Results heading and a table, but has no checkbox row, so only the message tells it
// from a page with hits.
QByteArray binsearchNoRecordsPage() {
  return QByteArrayLiteral("<html><body><h3>Results</h3><table><tr><td><i>No records "
                           "found</i></td></tr></table><script type=\"text/javascript\"></script>"
                           "</body></html>");
}

// Server 2 puts "server=2&amp;" ahead of the group in each link; any other number gives the plain
// link, with no server named.
QByteArray binsearchGroupList(const QStringList &groups, int server) {
  QString page = QStringLiteral("<html><body><h2>Newsgroup list</h2><table>\n");
  for (const QString &g : groups) {
    page += (server == 2 ? QStringLiteral("<tr><td><a href=\"/browse.php?server=2&amp;bg=")
                         : QStringLiteral("<tr><td><a href=\"/browse.php?bg=")) +
            g + QStringLiteral("\">") + g + QStringLiteral("</a></td></tr>\n");
  }
  page += QStringLiteral("</table></body></html>");
  return page.toUtf8();
}

// The page number is fixed at 1 and only the total varies: pages = 3 gives "Page 1 on 3 pages".
QByteArray nzbIndexPage(const QList<NzbIndexRow> &rows, int pages, bool oldRows) {
  QString page =
      QStringLiteral("<html><body><table><thead><tr><td align=\"right\" class=\"nowrap\" "
                     "colspan=\"3\">Page 1 on %1 pages</td></tr></thead>\n<tbody>\n")
          .arg(pages);
  // Two rows without a checkbox, one of them holding a script, come before the real results, so a
  // reader cannot count on the first row being a hit.
  if (oldRows) {
    page += QStringLiteral("<tr class=\"oldresults\"><td>older results</td></tr>\n"
                           "<tr><td><script>ad()</script></td></tr>\n");
  }
  for (const NzbIndexRow &r : rows) {
    // The Id is written twice, as the checkbox value and after "box" in the label's target. A
    // carriage return and line feed separates the subject from the info block, while other breaks
    // are a bare line feed.
    page += QStringLiteral("<tr>\n\t<td><input type=\"checkbox\" name=\"r[]\" value=\"") + r.Id +
            QStringLiteral("\"></td>\n\t<td><label for=\"box") + r.Id + QStringLiteral("\">") +
            r.Subject + QStringLiteral("</label>\r\n<div class=\"info\"><span>") + r.Counts +
            QStringLiteral("</span> <span>by <a href=\"/search/?poster=x\">") + r.Poster +
            QStringLiteral("</a></span>");
    if (r.Password) {
      page += QStringLiteral(" <span class=\"warn\">Password protected</span>");
    }
    // The Nfo value sits between single quotes inside a javascript: link, so it must not contain
    // one itself.
    if (!r.Nfo.isEmpty()) {
      page +=
          QStringLiteral(" <a href=\"javascript:nfo('") + r.Nfo + QStringLiteral("');\">nfo</a>");
    }
    page += QStringLiteral("</div></td>\n\t<td><div>") + r.Size +
            QStringLiteral("</div></td>\n\t<td><a class=\"group\">") + r.Group +
            QStringLiteral("</a></td>\n\t<td class=\"age\">") + r.Age +
            QStringLiteral("</td>\n\t<td>x</td></tr>\n");
  }
  page += QStringLiteral("</tbody></table></body></html>");
  return page.toUtf8();
}

// In each pair the first string is the visible text and the second the checkbox value. A comment
// padded with 1000 spaces puts the list more than 1000 characters into the page.
QByteArray nzbIndexGroupList(const QList<QPair<QString, QString>> &groups) {
  QString page = QStringLiteral("<html><body><!-- ") + QString(1000, QLatin1Char(' ')) +
                 QStringLiteral(" --><ul>\n");
  for (const auto &g : groups) {
    page += QStringLiteral("<li><input type=\"checkbox\" value=\"") + g.second +
            QStringLiteral("\"> ") + g.first + QStringLiteral("</label></li>\n");
  }
  // The closing entry has no checkbox and therefore no value, unlike the group entries above it.
  page += QStringLiteral("<li>no group here</li></ul></body></html>");
  return page.toUtf8();
}

// Both strings are inserted unescaped, so a "<" or "&" meant as text must arrive as an entity.
QByteArray nfoPage(const QString &title, const QString &preText) {
  return (QStringLiteral("<html><head><title>") + title +
          QStringLiteral("</title></head><body><pre>") + preText +
          QStringLiteral("</pre></body></html>"))
      .toUtf8();
}

namespace {

// One row for both page kinds. In a collection the Id is the checkbox's name and the poster link
// uses the "a" parameter; elsewhere the name is "nzb", the Id is the value and the poster goes
// into "q".
QString nzbKingRowText(const NzbKingRow &r, bool collection) {
  const QString input = collection ? QStringLiteral("<input type=\"checkbox\" name=\"%1\">")
                                   : QStringLiteral("<input type=\"checkbox\" name=\"nzb\" "
                                                    "value=\"%1\">");
  const QString poster =
      collection ? QStringLiteral("<a href=\"/search/?q=&amp;a=%1\">%1</a>").arg(r.Poster)
                 : QStringLiteral("<a href=\"/search/?q=%1\">%1</a>").arg(r.Poster);
  // Each arg() applies to its own literal and the pieces are joined with "+", so a "%1" inside a
  // subject or details text stays as it is.
  return QStringLiteral("<tr bgcolor=\"#FFFFFF\">\n<td>&nbsp;</td>\n<td>") + input.arg(r.Id) +
         QStringLiteral("</td>\n<td><span class=\"s\">") + r.Subject +
         QStringLiteral("</span><br>\n<span class=\"d\">") + r.Details +
         QStringLiteral("</span></td>\n<td>") + poster +
         QStringLiteral("</td>\n<td><a href=\"/group/%1/\">%1</a></td>\n<td>").arg(r.Group) +
         r.Age + QStringLiteral("</td>\n</tr>\n");
}

} // namespace

// The browse flag changes the heading and the base of the pager links; the table is the same for
// both. The browse heading and links name a fixed group, whatever group the rows carry.
QByteArray nzbKingPage(const QList<NzbKingRow> &rows, bool browse, const QString &token,
                       const QString &prevMarker, const QString &nextMarker) {
  QString page = QStringLiteral("<html><head><title>NZBKing</title></head><body>\n"
                                "<div id=\"menu\"><a href=\"/\">home</a></div>\n");
  page += browse ? QStringLiteral("<h1>Group: alt.binaries.king</h1>\n")
                 : QStringLiteral("<h1>Search Usenet Binaries</h1>\n");
  page += QStringLiteral("<form method=\"post\" action=\"/nzb/\">");
  // This hidden field uses single-quoted attributes, unlike the markup around it. An empty token
  // leaves out the whole block.
  if (!token.isEmpty()) {
    page += QStringLiteral("<div style='display:none'><input type='hidden' "
                           "name='csrfmiddlewaretoken' value='") +
            token + QStringLiteral("' /></div>\n");
  }
  page += QStringLiteral("<table class=\"xMenuT\" width=\"100%\">\n"
                         "<tr><th></th><th></th><th>Subject</th><th>Poster</th><th>Group</th>"
                         "<th>Age</th></tr>\n");
  for (const NzbKingRow &r : rows) {
    page += nzbKingRowText(r, false);
  }
  page += QStringLiteral("</table>\n<div class=\"pager\">");
  // Each base ends where another parameter can follow, so a marker is a whole "name=value" piece:
  // "m=5" as the next marker on a search page gives /search/?q=king&amp;m=5&amp;o=50.
  const QString base = browse ? QStringLiteral("/group/alt.binaries.king/?")
                              : QStringLiteral("/search/?q=king&amp;");
  if (!prevMarker.isEmpty()) {
    page += QStringLiteral("<a href=\"") + base + prevMarker +
            QStringLiteral("&amp;o=0\">previous</a> ");
  }
  if (!nextMarker.isEmpty()) {
    page +=
        QStringLiteral("<a href=\"") + base + nextMarker + QStringLiteral("&amp;o=50\">next</a>");
  }
  page += QStringLiteral("</div></form>\n<div id=\"footer-spacer\"></div>\n"
                         "<div id=\"footer\">NZBKing</div></body></html>\n");
  return page.toUtf8();
}

// Shares its heading with the search page, but has no form and no table.
QByteArray nzbKingNothingFoundPage() {
  return QByteArrayLiteral("<html><body><h1>Search Usenet Binaries</h1>\n<p>Nothing found.</p>\n"
                           "<div id=\"footer-spacer\"></div></body></html>\n");
}

// Uses the collection form of the row, so Ids are checkbox names here. There is no token, pager or
// footer, and a script follows the table.
QByteArray nzbKingCollectionPage(const QList<NzbKingRow> &files) {
  QString page = QStringLiteral("<html><body><h1>Collection</h1>\n<h3>Results</h3>\n"
                                "<table class=\"xMenuT\">\n<!-- the files -->\n");
  for (const NzbKingRow &r : files) {
    page += nzbKingRowText(r, true);
  }
  page += QStringLiteral("</table>\n<script type=\"text/javascript\">var x = 1;</script>\n"
                         "</body></html>\n");
  return page.toUtf8();
}

// A single arg() fills both places marked %1, so the link and its text carry the same name. The
// number cell is fixed.
QByteArray nzbKingGroupList(const QStringList &groups) {
  QString page = QStringLiteral("<html><body><h1>All groups:</h1>\n<table>\n");
  for (const QString &g : groups) {
    page += QStringLiteral("<tr><td><a href=\"/group/%1/\">%1</a></td><td>12</td></tr>\n").arg(g);
  }
  page += QStringLiteral("</table>\n</body></html>\n");
  return page.toUtf8();
}

// The smallest useful NZB: one file with one segment, where only the subject varies. The subject
// is escaped here, so callers pass plain text, quotes included.
QByteArray nzbDocument(const QString &subject) {
  return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                         "<nzb xmlns=\"http://www.newzbin.com/DTD/2003/nzb\">\n"
                         " <file poster=\"p@example.invalid\" date=\"1700000000\" subject=\"") +
          subject.toHtmlEscaped() +
          QStringLiteral("\">\n  <groups><group>alt.binaries.test</group></groups>\n"
                         "  <segments><segment bytes=\"100\" number=\"1\">a@b</segment>"
                         "</segments>\n </file>\n</nzb>\n"))
      .toUtf8();
}

QByteArray nzbClubPage(const QList<NzbClubRow> &rows, int count) {
  QString page = QStringLiteral("<html><body><table class=\"rgMasterTable\"><thead><tr><th>x</th>"
                                "</tr></thead>\n<tbody>\n");
  int n = 0;
  for (const NzbClubRow &r : rows) {
    // Rows alternate their class: n = 0 gives class "rgRow" with id "r0", n = 1 gives "rgAltRow"
    // with "r1". The visible number in the next cell is one higher than the id.
    page += QStringLiteral("<tr class=\"rg%1Row\" id=\"r%2\">").arg(n % 2 ? "Alt" : "").arg(n);
    page += QStringLiteral("<td class=\"c\"><input type=\"checkbox\"></td><td>%1</td>").arg(n + 1);
    page += QStringLiteral("<td><div><a class=\"title\" href=\"") + r.ViewLink +
            QStringLiteral("\" title=\"x\">") + r.Subject + QStringLiteral("</a><br>") +
            QStringLiteral("<a class=\"grp\" href=\"") + r.GroupLink + QStringLiteral("\">") +
            r.Group + QStringLiteral("</a> by <a class=\"pst\" href=\"") + r.PosterLink +
            QStringLiteral("\"><strong>") + r.Poster + QStringLiteral("</strong></a> ") + r.Icons;
    // The flag drops the span altogether, which differs from empty Stats: those still leave an
    // empty bold element in the row.
    if (!r.NoStatsSpan) {
      page += QStringLiteral("<span style=\"float: right;\"><b>") + r.Stats +
              QStringLiteral("</b></span>");
    }
    // Size and file count share one cell, split by a line break, with the count in italics.
    page += QStringLiteral("</div></td><td class=\"s\"><span class=\"sizecolumnlabel\">") + r.Size +
            QStringLiteral("<br/><i>") + r.Files + QStringLiteral("</i></span></td><td><span>") +
            r.Age + QStringLiteral("</span></td><td><a href=\"") + r.NzbLink +
            QStringLiteral("\">get</a></td></tr>\n");
    ++n;
  }
  page += QStringLiteral("</tbody></table>\n");
  // Zero is a real count and is written; a negative one leaves out the info block, giving a page
  // that does not state its total.
  if (count >= 0) {
    page +=
        QStringLiteral("<div class=\"rgWrap rgInfoPart\">Page 1 of %1 results</div>").arg(count);
  }
  page += QStringLiteral("</body></html>\n");
  return page.toUtf8();
}

// States a count of 0 and has no result table at all, unlike nzbClubPage() with an empty row list,
// which still writes one.
QByteArray nzbClubNoResultsPage() {
  return "<html><body><div class=\"rgWrap rgInfoPart\">Page 1 of 0 results</div></body></html>";
}

// The table head is left open at first, since both branches below close it: a known count adds a
// footer ahead of the body, a negative one goes straight to the body.
QByteArray nzbSearchPage(const QList<NzbSearchRow> &rows, int count) {
  QString page = QStringLiteral("<html><body><table><thead><tr><th>s</th></tr>");
  if (count >= 0) {
    page +=
        QStringLiteral("</thead><tfoot><tr><td><div class=\"rgWrap rgInfoPart\"> Showing 1-10 of "
                       "%1 results</div></td></tr></tfoot><tbody>\n")
            .arg(count);
  } else {
    page += QStringLiteral("</thead><tbody>\n");
  }
  int n = 0;
  for (const NzbSearchRow &r : rows) {
    // The counter advances here, so the spans further down use the next number: the row with id
    // "x0" holds "files1" and "size1".
    page += QStringLiteral("<tr class=\"rgRow\" id=\"x%1\"><td class=\"main\">").arg(n++);
    if (r.Password) {
      page += QStringLiteral("<img src=\"/images/password.png\" alt=\"pw\"> ");
    }
    page += QStringLiteral("<a href=\"") + r.NzbLink + QStringLiteral("\">") + r.Subject +
            QStringLiteral("</a><br><b>") + r.Age + QStringLiteral("</b> by <a href=\"") +
            r.PosterLink + QStringLiteral("\">") + r.Poster + QStringLiteral("</a> in <a href=\"") +
            r.GroupLink + QStringLiteral("\">") + r.Group + QStringLiteral("</a> ");
    // Only the file count can be missing; the size span below is written for every row.
    if (!r.NoSpan) {
      page += QStringLiteral("<span id=\"files%1\">").arg(n) + r.Files + QStringLiteral("</span>");
    }
    page += QStringLiteral("</td><td class=\"size\"><span id=\"size%1\">").arg(n) + r.Size +
            QStringLiteral("</span></td></tr>\n");
  }
  page += QStringLiteral("</tbody></table></body></html>\n");
  return page.toUtf8();
}

// The message is itself a table row, told from a result by its class "rgNoRecords" in place of
// "rgRow".
QByteArray nzbSearchNoRecordsPage() {
  return "<html><table><thead></thead><tbody><tr class=\"rgNoRecords\"><td>No records</td></tr>"
         "</tbody></table></html>";
}

} // namespace SearchServicePages
