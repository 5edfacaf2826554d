/*
 * Reads search, group and collection pages into rows. parse cuts the page between its heading and
 * footer, takes the form token and the pager from plain text, and passes the rows text to
 * readRows, which walks it with an HTML cursor; readDetails and readAge then interpret the texts
 * of a row. parseCollection gets its rows text from BinsearchPage::reduce and shares readRows. A
 * row with neither subject nor id is counted and skipped, so it doesn't end the list.
 */
#include "search/NzbKingPage.h"

#include "foundation/TextUtils.h"
#include "foundation/UrlCoding.h"
#include "search/BinsearchPage.h"
#include "search/HtmlDocument.h"
#include "search/HtmlRowCursor.h"

#include <QRegularExpression>

#include <cmath>

namespace NzbKingPage {

namespace {

constexpr int MaxTokenChars = 100;
constexpr int MarkerChars = 25;

QString pageText(const QByteArray &page) {
  return decodeUtf8OrLatin1(page.left(HtmlDocument::MaxPageBytes));
}

// The text from `from` up to the next `stop`, or to the end.
QString until(const QString &text, qsizetype from, QChar stop) {
  const qsizetype end = text.indexOf(stop, from);
  return text.mid(from, end < 0 ? -1 : end - from);
}

// A token goes into a Cookie header: only characters a cookie value may
// hold, else it is not believed. Anchored at the very end: "$" alone also
// matches before a last line end, which would end the header early.
bool cookieSafe(const QString &token) {
  // Blanks, control characters, the double quote, comma, semicolon and backslash are outside the
  // set. An empty token matches.
  static const QRegularExpression safe(
      QRegularExpression::anchoredPattern(QStringLiteral("[!#-+\\--:<-\\[\\]-~]*")));
  return safe.match(token).hasMatch();
}

// HasToken only says that the field is there. The closing quote must come within MaxTokenChars,
// else Token stays empty, as it does when a character isn't allowed.
void readToken(const QString &text, Parsed &out) {
  const QLatin1String marker("name='csrfmiddlewaretoken' value='");
  const qsizetype at = text.indexOf(marker);
  if (at < 0) {
    return;
  }
  out.HasToken = true;
  const QString window = text.mid(at + marker.size(), MaxTokenChars);
  const qsizetype quote = window.indexOf(QLatin1Char('\''));
  const QString token = quote < 0 ? QString() : window.left(quote);
  out.Token = cookieSafe(token) ? token : QString();
}

// "dg=..." or "dl=...": 25 characters from the key, cut at the first quote
// and then at the first "&".
QString pagerMarker(const QString &pager, const char *key) {
  const qsizetype at = pager.indexOf(QLatin1String(key));
  if (at < 0) {
    return {};
  }
  QString marker = pager.mid(at, MarkerChars);
  marker = until(marker, 0, QLatin1Char('"'));
  return until(marker, 0, QLatin1Char('&'));
}

void readPager(QString pager, Parsed &out) {
  // Text in front of the first link is dropped, so a plain word "next" there enables nothing. An
  // enabled direction may still have an empty marker.
  const qsizetype link = pager.indexOf(QLatin1String("<a href"));
  pager = link < 0 ? QString() : pager.mid(link);
  if (pager.contains(QLatin1String("previous"))) {
    out.PrevEnabled = true;
    out.PrevMarker = pagerMarker(pager, "dg=");
  }
  if (pager.contains(QLatin1String("next"))) {
    out.NextEnabled = true;
    out.NextMarker = pagerMarker(pager, "dl=");
  }
}

// The part counts '<found>/<total>' in front of a line feed.
void readParts(const QString &details, qsizetype from, TNZBKingResult &row) {
  qsizetype start = from;
  while (start < details.size() &&
         (details.at(start) == QLatin1Char('\n') || details.at(start) == QLatin1Char(' '))) {
    ++start;
  }
  const QString line = until(details, start, QLatin1Char('\n'));
  static const QRegularExpression counts(QStringLiteral("(\\d*)/(\\d*)"));
  const QRegularExpressionMatch m = counts.match(line);
  if (!m.hasMatch() || m.captured(1).isEmpty() || m.captured(2).isEmpty()) {
    return; // unreadable: the row keeps its defaults
  }
  const double found = m.captured(1).left(9).toDouble();
  double total = m.captured(2).left(9).toDouble();
  // A total of 0 becomes 1 to avoid a division by zero. As an example of the rounding below,
  // 118/120 gives 983.3, then 983, so 98.3 percent.
  if (total == 0) {
    total = 1;
  }
  row.Percent = float(std::round(found / total * 1000.0) / 10.0);
  row.Incomplete = row.Percent < 100.0f;
}

// The rows of a rows text (from its first "<tr bgcolor" on).
Parsed readRows(const QString &rowsText, bool collection) {
  Parsed out;
  if (rowsText.isEmpty()) {
    return out;
  }
  // The rows stand in a table of their own, so the parser keeps their tags.
  const HtmlDocument doc(QByteArrayLiteral("<table>") + rowsText.toUtf8() +
                         QByteArrayLiteral("</table>"));
  const QList<qsizetype> starts = HtmlRowCursor::rowStarts(doc);
  for (qsizetype r = 0; r < starts.size(); ++r) {
    // A row's events end where the next row starts, so that a row with missing cells doesn't take
    // fields from its neighbour.
    const qsizetype end = r + 1 < starts.size() ? starts.at(r + 1) : doc.events().size();
    HtmlRowCursor c(doc, starts.at(r) + 1, end);
    TNZBKingResult row;
    // One cursor walks the cells from left to right, so the order of these blocks follows the
    // columns and can't be changed. The input is looked for from the second cell on; its name or
    // its value is the id, depending on the kind of list.
    c.next("td");
    c.next("td");
    if (const HtmlRowCursor::Event *input = c.next("input")) {
      row.Id = input->attribute(collection ? QStringLiteral("name") : QStringLiteral("value"));
    }
    if (c.next("td")) {
      if (const HtmlRowCursor::Event *subject = c.next("span", QStringLiteral("s"))) {
        row.Subject = c.textInside(*subject);
      }
    }
    for (const QString &d : c.spansUntil("td", QStringLiteral("d"))) {
      if (collection) {
        row.Percent = BinsearchPage::collectionPercent(d);
        row.Incomplete = row.Percent < 100.0f;
      } else {
        readDetails(d, row);
      }
    }
    if (c.next("td")) {
      if (const HtmlRowCursor::Event *a = c.next("a")) {
        if (collection) {
          // Collection rows take the poster from the link, not from its text: what follows "&a="
          // is URL-decoded.
          const QString href = a->attribute(QStringLiteral("href"));
          const qsizetype at = href.indexOf(QLatin1String("&a="));
          row.Poster = at < 0 ? QString() : UrlDecode(href.mid(at + 3));
        } else {
          row.Poster = c.textInside(*a);
        }
      }
    }
    if (c.next("td")) {
      row.Group = c.nextText();
    }
    if (c.next("td")) {
      const QString age = c.nextText();
      if (!age.isEmpty()) {
        row.AgeText = age;
      }
      readAge(row, !collection);
    }
    if (row.Subject.isEmpty() && row.Id.isEmpty()) {
      ++out.BrokenRows; // nothing that could be shown or queued
      continue;
    }
    out.Rows << row;
  }
  return out;
}

} // namespace

// Units are binary here: "1.5 GB" is 1.5 * 1073741824 = 1610612736. The result is 1 when the
// number is unreadable, negative or too large, or when none of the three units occurs.
qint64 sizeFromText(const QString &sizeText) {
  static const struct {
    const char *unit;
    double factor;
  } units[] = {{"mb", 1048576.0}, {"gb", 1073741824.0}, {"kb", 1024.0}};
  for (const auto &u : units) {
    const qsizetype at = sizeText.indexOf(QLatin1String(u.unit), 0, Qt::CaseInsensitive);
    if (at < 0) {
      continue;
    }
    bool ok = false;
    const double value = sizeText.left(at).trimmed().toDouble(&ok);
    // 9e18 lies just below the largest 64-bit value, about 9.22e18, so llround stays in range.
    if (!ok || !std::isfinite(value) || value < 0 || value * u.factor > 9e18) {
      return 1;
    }
    return qint64(std::llround(value * u.factor));
  }
  return 1;
}

// The first unit found in the order d, h, m decides and the rest is ignored: "2d 3h" is 2 * 1440 =
// 2880 minutes. A bad number gives 1 minute; without a unit AgeMinutes isn't touched.
void readAge(TNZBKingResult &row, bool withSeconds) {
  const QString age = row.AgeText.toLower();
  // Seconds have no entry in the table below, so they are set here to "0h" and 1 minute.
  if (withSeconds && age.contains(QLatin1String("sek"))) {
    row.AgeText = QStringLiteral("0h");
    row.AgeMinutes = 1;
    return;
  }
  static const struct {
    QChar unit;
    int factor;
  } units[] = {{QLatin1Char('d'), 1440}, {QLatin1Char('h'), 60}, {QLatin1Char('m'), 1}};
  for (const auto &u : units) {
    const qsizetype at = age.indexOf(u.unit);
    if (at < 0) {
      continue;
    }
    bool ok = false;
    const int n = age.left(at).trimmed().toInt(&ok);
    row.AgeMinutes = ok && n >= 0 && n <= 1000000 ? n * u.factor : 1;
    return;
  }
}

// The links are read first and on their own, so a row without a size still gets them. The part
// counts are looked for only when there is a size.
void readDetails(const QString &details, TNZBKingResult &row) {
  const qsizetype details_ = details.indexOf(QLatin1String("href=\"/details:"));
  if (details_ >= 0) {
    row.CollectionLink = until(details, details_ + 6, QLatin1Char('"'));
  }
  const qsizetype nfo = details.indexOf(QLatin1String("href=\"/nfo:"), 0, Qt::CaseInsensitive);
  if (nfo >= 0) {
    row.NfoLink = until(details, nfo + 6, QLatin1Char('"'));
  }
  const qsizetype size = details.indexOf(QLatin1String("size: "));
  if (size < 0) {
    return;
  }
  // A tag that ends the line (a line break) is not part of the size.
  row.SizeText = until(until(details, size + 6, QLatin1Char('\n')), 0, QLatin1Char('<')).trimmed();
  row.Size = sizeFromText(row.SizeText);
  const qsizetype parts = details.indexOf(QLatin1String("parts: "));
  if (parts >= 0) {
    readParts(details, parts + 7, row);
  }
}

Parsed parse(const QByteArray &page, bool browse) {
  QString text = pageText(page);
  const QLatin1String start =
      browse ? QLatin1String("<h1>Group:") : QLatin1String("<h1>Search Usenet Binaries</h1>");
  const qsizetype from = text.indexOf(start);
  const qsizetype footer =
      from < 0 ? -1 : text.indexOf(QLatin1String("<div id=\"footer-spacer\">"), from);
  if (from < 0 || footer < 0) {
    Parsed out;
    out.Unreadable = true;
    return out;
  }
  text = text.mid(from, footer + 1 - from);
  if (text.contains(QLatin1String("Nothing found."))) {
    return {};
  }
  // The token is kept aside because readRows returns a fresh Parsed that replaces out.
  Parsed token;
  readToken(text, token);
  const QLatin1String table("<table class=\"xMenuT\"");
  const qsizetype at = text.indexOf(table);
  Parsed out;
  if (at >= 0) {
    const QString rest = text.mid(at + table.size());
    const qsizetype tableEnd = rest.indexOf(QLatin1String("</table>"));
    // A table without an end is read to the end of the text, but then no pager is read.
    QString rowsText = tableEnd < 0 ? rest : rest.left(tableEnd);
    const qsizetype firstRow = rowsText.indexOf(QLatin1String("<tr bgcolor"));
    rowsText = firstRow < 0 ? QString() : rowsText.mid(firstRow);
    out = readRows(rowsText, false);
    if (tableEnd >= 0) {
      QString pager = rest.mid(tableEnd + 8);
      // The pager ends at the first "</div>", so a "next" further down the page isn't taken for a
      // link.
      const qsizetype div = pager.indexOf(QLatin1String("</div>"));
      if (div >= 0) {
        pager.truncate(div + 3);
      }
      readPager(pager, out);
    }
  }
  out.HasToken = token.HasToken;
  out.Token = token.Token;
  return out;
}

Parsed parseCollection(const QByteArray &page) {
  QString pager;
  // Only the rows are used; the pager text that reduce hands back is dropped.
  return readRows(
      BinsearchPage::reduce(pageText(page), BinsearchPage::ListKind::Collection, &pager), true);
}

QStringList groupNames(const QByteArray &page) {
  QString text = pageText(page);
  // The front is cut first, so that the table end found below is the one behind the heading;
  // without the heading the search runs from the start of the page.
  const qsizetype start = text.indexOf(QLatin1String("<h1>All groups:</h1>"));
  if (start >= 0) {
    text = text.mid(start);
  }
  const qsizetype end = text.indexOf(QLatin1String("</table"));
  if (end < 0) {
    return {};
  }
  text.truncate(end + 1);
  const QLatin1String marker("<td><a href=\"/group/");
  QStringList names;
  for (qsizetype at = text.indexOf(marker); at >= 0;) {
    const qsizetype from = at + marker.size();
    const qsizetype stop = text.indexOf(QLatin1String("/\""), from);
    if (stop < 0) {
      break;
    }
    // A link to "/group/a.b.c/" gives "a.b.c"; empty names and those of 256 or more characters are
    // left out.
    const QString name = text.mid(from, stop - from).trimmed();
    if (!name.isEmpty() && name.size() < 256) {
      names << name;
    }
    at = text.indexOf(marker, stop);
  }
  return names;
}

} // namespace NzbKingPage
