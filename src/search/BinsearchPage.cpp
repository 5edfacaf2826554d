/*
 * Turns Binsearch HTML into result rows, pager state and group names. parse() decodes the page and
 * lets reduce() cut it down to the result rows by plain text markers. HtmlDocument then parses
 * only that piece, and a cursor walks the cells of each row. The small print of a row goes on as
 * raw text to readDetails() or collectionPercent(), while the text after the table tells whether
 * neighbouring pages exist. groupNames() works on text markers alone. Values that cannot be read
 * become fixed fallbacks or stay at their defaults; no errors are reported.
 */
#include "search/BinsearchPage.h"

#include "foundation/SubjectUtils.h"
#include "foundation/TextUtils.h"
#include "foundation/UrlCoding.h"
#include "search/HtmlDocument.h"
#include "search/HtmlEntities.h"
#include "search/HtmlRowCursor.h"

#include <QRegularExpression>

#include <cmath>

namespace BinsearchPage {

namespace {

using Event = HtmlDocument::Event;

using RowCursor = HtmlRowCursor;

// The run of digits that ends just before `at` / starts at `at`.
QString digitsBefore(const QString &text, qsizetype at) {
  qsizetype start = at;
  while (start > 0 && text.at(start - 1).isDigit()) {
    --start;
  }
  return text.mid(start, at - start);
}
QString digitsFrom(const QString &text, qsizetype at) {
  qsizetype end = at;
  while (end < text.size() && text.at(end).isDigit()) {
    ++end;
  }
  return text.mid(at, end - at);
}

// Reads one side of a browse pager. The side is enabled when it holds a link, and the marker is
// whatever stands between "&amp;s=" and the closing quote, so a link ending in &amp;s=250" gives
// "250". The text is raw HTML, hence the escaped ampersand. An enabled side can still end up with
// an empty marker.
void readMarkers(const QString &part, bool &enabled, QString &marker) {
  enabled = part.contains(QLatin1String("<a href"));
  marker.clear();
  if (!enabled) {
    return;
  }
  const qsizetype at = part.indexOf(QLatin1String("&amp;s="));
  if (at >= 0) {
    const qsizetype from = at + 7;
    const qsizetype quote = part.indexOf(QLatin1Char('"'), from);
    marker = part.mid(from, quote < 0 ? -1 : quote - from);
  }
}

} // namespace

qint64 sizeFromText(const QString &sizeText) {
  static const struct {
    const char *unit;
    double factor;
  } units[] = {{"mb", 1e6}, {"gb", 1e9}, {"kb", 1e3}};
  // Units are tried in table order, not in the order they stand in the text, and the first one
  // found decides the result.
  for (const auto &u : units) {
    const qsizetype at = sizeText.indexOf(QLatin1String(u.unit), 0, Qt::CaseInsensitive);
    if (at < 0) {
      continue;
    }
    bool ok = false;
    // The character just before the unit is dropped as the separator: in "1.5 GB" the unit is at
    // 4, left(3) gives "1.5", and the result is 1500000000.
    const double value = sizeText.left(qMax<qsizetype>(0, at - 1)).trimmed().toDouble(&ok);
    // The bound stays below the qint64 maximum of about 9.22e18, so llround() cannot overflow.
    if (!ok || !std::isfinite(value) || value < 0 || value * u.factor > 9e18) {
      return 1;
    }
    return qint64(std::llround(value * u.factor));
  }
  return 1;
}

int ageMinutesFromText(const QString &ageText) {
  static const struct {
    QChar unit;
    int factor;
  } units[] = {{QLatin1Char('d'), 1440}, {QLatin1Char('h'), 60}, {QLatin1Char('m'), 1}};
  for (const auto &u : units) {
    // Unlike the size units, these are matched case-sensitively.
    const qsizetype at = ageText.indexOf(u.unit);
    if (at < 0) {
      continue;
    }
    bool ok = false;
    const int n = ageText.left(at).trimmed().toInt(&ok);
    // The cap keeps the product within an int: 1000000 * 1440 is 1.44e9, below the limit of about
    // 2.147e9.
    if (!ok || n < 0 || n > 1000000) {
      return 1;
    }
    return n * u.factor;
  }
  return 142560;
}

// Fills the row from top to bottom and stops early when "size: " is missing, which leaves the
// size, percentage, password and file fields as the caller set them. The markers match raw HTML,
// so entities are still encoded here.
void readDetails(const QString &details, TBinsearchResult &row) {
  const qsizetype href = details.indexOf(QLatin1String("href=\""));
  if (href >= 0) {
    const qsizetype from = href + 6;
    const qsizetype quote = details.indexOf(QLatin1Char('"'), from);
    // The link keeps its "&amp;" sequences; BinsearchQuery::nzbPath() turns them into "&" when it
    // builds the request. A missing closing quote makes the length -1, which takes the rest of the
    // text.
    row.CollectionLink = details.mid(from, quote < 0 ? -1 : quote - from);
  }
  const qsizetype nfo = details.indexOf(QLatin1String("/viewnfo.php"), 0, Qt::CaseInsensitive);
  if (nfo >= 0) {
    const qsizetype quote = details.indexOf(QLatin1Char('"'), nfo);
    row.NfoLink = DecodeHtmlEntities(details.mid(nfo, quote < 0 ? -1 : quote - nfo));
  }
  const qsizetype size = details.indexOf(QLatin1String("size: "));
  if (size < 0) {
    return;
  }
  const qsizetype from = size + 6;
  const qsizetype comma = details.indexOf(QLatin1Char(','), from);
  // "&nbsp;" has to become a single blank before sizeFromText() runs, because that function drops
  // just one character ahead of the unit. "1.5&nbsp;GB" becomes "1.5 GB".
  row.SizeText = details.mid(from, comma < 0 ? -1 : comma - from)
                     .replace(QLatin1String("&nbsp;"), QLatin1String(" "));
  row.Size = sizeFromText(row.SizeText);

  const qsizetype parts = details.indexOf(QLatin1String("parts available:"));
  // Skips the 16 characters of the marker and the one after it.
  const QString partsText = parts < 0 ? QString() : details.mid(parts + 17);
  const qsizetype sep = partsText.indexOf(QLatin1String(" / "));
  if (sep >= 0) {
    const QString found = digitsBefore(partsText, sep);
    const QString total = digitsFrom(partsText, sep + 3);
    if (!found.isEmpty() && !total.isEmpty()) {
      const double f = found.left(9).toDouble();
      double t = total.left(9).toDouble();
      // A total of zero would divide by zero; with 1 in its place "0 / 0" gives 0 percent.
      if (t == 0) {
        t = 1;
      }
      // Rounds to one decimal: 95 of 100 parts gives 950 / 10 = 95.0, and 2 of 3 gives 667 / 10 =
      // 66.7.
      row.Percent = float(std::round(f / t * 1000.0) / 10.0);
      row.Incomplete = row.Percent < 100.0f;
    }
  }
  // The password note and the file counts are looked for only behind the first "/ ", so nothing
  // ahead of the part total can match them.
  const qsizetype slash = partsText.indexOf(QLatin1String("/ "));
  const QString after = slash < 0 ? QString() : partsText.mid(slash + 2);
  row.PasswordProtected = after.contains(QLatin1String("requires password"));
  if (after.contains(QLatin1String("unidentified files"))) {
    row.Files = TBinsearchResult::UnknownFiles;
    return;
  }
  // Adds up the number at the start of each list line: "<br>- 3 ...<br>- 1 ..." gives 4 files.
  // Without a match Files keeps its earlier value.
  static const QRegularExpression counts(QStringLiteral("<br>- (\\d{1,6})"));
  qint64 sum = 0;
  bool any = false;
  for (auto it = counts.globalMatch(after); it.hasNext();) {
    sum += it.next().captured(1).toLongLong();
    any = true;
  }
  if (any) {
    // UnknownFiles is a reserved value, so a large sum is capped one below it and cannot be
    // mistaken for "unknown".
    row.Files = int(qMin<qint64>(sum, TBinsearchResult::UnknownFiles - 1));
  }
}

// For "(12 / 15)" the text after the bracket splits at the slash into 12 and 15, and 12 / 15 *
// 1000 = 800 gives 80.0. The closing bracket is searched behind the slash, so an earlier one does
// not matter. The fallback is below 100, so parse() marks an unreadable pair as incomplete.
float collectionPercent(const QString &details) {
  const qsizetype open = details.indexOf(QLatin1Char('('));
  const QString text = open < 0 ? QString() : details.mid(open + 1);
  const qsizetype slash = text.indexOf(QLatin1Char('/'));
  const qsizetype close = text.indexOf(QLatin1Char(')'), slash + 1);
  bool okFound = false;
  bool okTotal = false;
  const double found = slash < 0 ? 0 : text.left(slash).trimmed().toDouble(&okFound);
  const double total = slash < 0 || close < 0
                           ? 0
                           : text.mid(slash + 1, close - slash - 1).trimmed().toDouble(&okTotal);
  if (!okFound || !okTotal || total <= 0 || !std::isfinite(found)) {
    return 99.0f;
  }
  return float(std::round(found / total * 1000.0) / 10.0);
}

// An empty result means there are no rows to parse. The pager is cleared first, so the early exits
// leave it empty, but once the table end has been found it stays filled even if no row follows.
QString reduce(const QString &page, ListKind kind, QString *pager) {
  pager->clear();
  const qsizetype results = page.indexOf(QLatin1String("<h3>Results</h3>"));
  if (results < 0) {
    return {};
  }
  QString body = page.mid(results);
  const QLatin1String endMarker = kind == ListKind::Browse
                                      ? QLatin1String("--></script>")
                                      : QLatin1String("<script type=\"text/javascript\">");
  const qsizetype end = body.indexOf(endMarker);
  if (end < 0) {
    return {};
  }
  body.truncate(end + 1);
  if (kind == ListKind::Search && body.contains(QLatin1String("<i>No records"))) {
    return {};
  }
  // The analysis block has a table of its own ahead of the file list. Cutting behind its
  // "</table>" (8 characters) makes the later searches find the file table instead.
  if (kind == ListKind::Collection) {
    const qsizetype analysis = body.indexOf(QLatin1String("Automated post analysis"));
    if (analysis >= 0) {
      const qsizetype table = body.indexOf(QLatin1String("</table>"), analysis);
      body = table < 0 ? QString() : body.mid(table + 8);
    }
  }
  if (!body.contains(QLatin1String("<table"))) {
    return {};
  }
  const qsizetype tableEnd = body.indexOf(QLatin1String("</table>"));
  if (tableEnd >= 0) {
    *pager = body.mid(tableEnd + 8, tableEnd + 8);
    body.truncate(tableEnd);
  }
  for (;;) {
    const qsizetype open = body.indexOf(QLatin1String("<!--"));
    const qsizetype close = body.indexOf(QLatin1String("-->"));
    // Also ends the loop for an unclosed comment, where close is -1. Each pass removes at least
    // one marker pair, so the loop terminates.
    if (open < 0 || close < open) {
      break;
    }
    body.remove(open, close + 3 - open);
  }
  const qsizetype rows = body.indexOf(QLatin1String("<tr bgcolor"));
  if (rows < 0) {
    return {};
  }
  body = body.mid(rows);
  if (kind == ListKind::Browse && body.right(10) == QLatin1String("No records")) {
    return {};
  }
  return body;
}

// Rows and Visible grow together and share their index. Rows hidden by the filter are kept and
// only counted, so a caller can show them later without another fetch.
Parsed parse(const QByteArray &page, ListKind kind, const QString &group,
             const QStringList &filterWords, bool include, bool caseInsensitive) {
  Parsed out;
  QString pager;
  const QString body =
      reduce(decodeUtf8OrLatin1(page.left(HtmlDocument::MaxPageBytes)), kind, &pager);
  if (!body.isEmpty()) {
    // The rows stand in a table of their own, so the parser keeps their tags.
    const HtmlDocument doc(QByteArrayLiteral("<table>") + body.toUtf8() +
                           QByteArrayLiteral("</table>"));
    const QList<qsizetype> starts = HtmlRowCursor::rowStarts(doc);
    for (qsizetype r = 0; r < starts.size(); ++r) {
      // A row reaches to the next "tr", or to the end of the events for the last one. The cursor
      // starts behind the row's own tag.
      const qsizetype end = r + 1 < starts.size() ? starts.at(r + 1) : doc.events().size();
      RowCursor c(doc, starts.at(r) + 1, end);
      TBinsearchResult row;
      QStringList details;
      if (kind == ListKind::Browse) {
        // The cursor only moves forward, so these calls must follow the column order of the page.
        // The strings handed to next() are tag names, and a search that finds nothing uses up the
        // rest of the row.
        c.next("td");
        if (const Event *input = c.next("input")) {
          row.Id = input->attribute(QStringLiteral("name"));
        }
        c.next("td");
        row.Subject = c.nextText();
        // Stops on the next "td" without consuming it, so the following next("td") enters the
        // poster cell.
        details = c.spansUntil("td", QStringLiteral("d"));
        c.next("td");
        row.Poster = c.nextText();
        row.Group = group;
        c.next("td");
        row.AgeText = c.nextText();
        // Browse rows get their position among the kept rows instead of a real age: 0, 1, 2 and so
        // on. Sorting by it follows the page order.
        row.AgeMinutes = int(out.Rows.size());
      } else {
        c.next("td");
        c.next("td");
        if (const Event *input = c.next("input")) {
          row.Id = input->attribute(QStringLiteral("name"));
        }
        // If the cell has no span of class "s", the search runs to the end of the row. Subject,
        // poster, group and age then stay empty, and the row survives through its Id alone.
        if (c.next("td") && c.next("span", QStringLiteral("s"))) {
          row.Subject = c.nextText();
        }
        details = c.spansUntil("td", QStringLiteral("d"));
        if (c.next("td")) {
          if (const Event *a = c.next("a")) {
            const QString href = a->attribute(QStringLiteral("href"));
            // Attribute values come decoded from the parser, so the plain "&a=" is right here,
            // while the raw text markers elsewhere need "&amp;".
            const qsizetype at = href.indexOf(QLatin1String("&a="));
            if (at >= 0) {
              row.Poster = UrlDecode(href.mid(at + 3));
            }
          }
        }
        if (c.next("td")) {
          row.Group = c.nextText();
        }
        if (c.next("td")) {
          row.AgeText = c.nextText();
        }
        row.AgeMinutes = ageMinutesFromText(row.AgeText);
      }
      for (const QString &d : details) {
        if (kind == ListKind::Collection) {
          row.Percent = collectionPercent(d);
          row.Incomplete = row.Percent < 100.0f;
        } else {
          readDetails(d, row);
        }
      }
      if (row.Subject.isEmpty() && row.Id.isEmpty()) {
        continue; // a broken row: nothing that could be shown or queued
      }
      const bool visible = filterWords.isEmpty() ||
                           MatchSubjectFilter(filterWords, row.Subject, include, caseInsensitive);
      out.FilteredOut += visible ? 0 : 1;
      out.Visible << visible;
      out.Rows << row;
    }
  }
  if (kind == ListKind::Browse) {
    // The group name stands between the two links. What is before it describes the previous page,
    // what is after it the next one; the blanks keep a longer name that contains this one from
    // matching.
    const QString split = QLatin1Char(' ') + group + QLatin1Char(' ');
    const qsizetype at = pager.indexOf(split);
    readMarkers(at < 0 ? pager : pager.left(at), out.PrevEnabled, out.PrevMarker);
    readMarkers(at < 0 ? QString() : pager.mid(at + split.size()), out.NextEnabled, out.NextMarker);
  } else if (kind == ListKind::Search) {
    // Here the word "records" divides the two sides, and only the presence of a link is read.
    // Collection lists have no branch, so both flags stay false.
    const qsizetype at = pager.indexOf(QLatin1String("records"));
    const QString before = at < 0 ? pager : pager.left(at);
    const QString after = at < 0 ? QString() : pager.mid(at);
    out.PrevEnabled = before.contains(QLatin1String("<a href"));
    out.NextEnabled = after.contains(QLatin1String("<a href"));
  }
  return out;
}

// Takes names straight from the raw text between the list heading and the end of its table.
// Without the heading the list is empty; without a table end the search runs to the end of the
// page.
QStringList groupNames(const QByteArray &page, int server) {
  const QString text = decodeUtf8OrLatin1(page.left(HtmlDocument::MaxPageBytes));
  const qsizetype start = text.indexOf(QLatin1String("<h2>Newsgroup list</h2>"));
  if (start < 0) {
    return {};
  }
  QString body = text.mid(start);
  const qsizetype end = body.indexOf(QLatin1String("</table"));
  if (end >= 0) {
    body.truncate(end);
  }
  // The link form differs by server, and its ampersand is still encoded because the page is not
  // parsed here.
  const QLatin1String marker = server == 2
                                   ? QLatin1String("<td><a href=\"/browse.php?server=2&amp;bg=")
                                   : QLatin1String("<td><a href=\"/browse.php?bg=");
  QStringList names;
  qsizetype at = body.indexOf(marker);
  while (at >= 0) {
    const qsizetype from = at + marker.size();
    const qsizetype stop = body.indexOf(QLatin1String("\">"), from);
    if (stop < 0) {
      break;
    }
    const QString name = body.mid(from, stop - from).trimmed();
    if (!name.isEmpty() && name.size() < 256) {
      names << name;
    }
    at = body.indexOf(marker, stop);
  }
  return names;
}

} // namespace BinsearchPage
