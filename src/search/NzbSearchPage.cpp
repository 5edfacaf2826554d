/*
 * Turns a raw result page into a count and a list of rows by searching for fixed markup strings,
 * without building a document tree. parse cuts the page down to its table body, readRow walks the
 * cells of a row, and the cell readers move one position forward through the text, so fields have
 * to be read in the order the page writes them. A RowRead value carries the outcome back up to
 * parse, which decides how much of the list survives.
 */
#include "search/NzbSearchPage.h"

#include "search/HtmlEntities.h"
#include "search/NzbClubPage.h"

namespace NzbSearchPage {

namespace {

// The two failures are kept apart because parse treats them differently: after MissingMarker the
// rows already read stay, after BadNumber none do.
enum class RowRead { Ok, MissingMarker, BadNumber };

// Moves pos behind the next marker from pos; false when there is none.
bool skipPast(const QString &text, qsizetype &pos, const QString &marker) {
  const qsizetype at = text.indexOf(marker, pos);
  if (at < 0) {
    // pos stays where it was, so a caller that ignores the result goes on from the same place.
    return false;
  }
  pos = at + marker.size();
  return true;
}

// The text from pos up to the next end (pos moves behind it); false when
// there is no end.
bool takeUntil(const QString &text, qsizetype &pos, const QString &end, QString &out) {
  const qsizetype at = text.indexOf(end, pos);
  if (at < 0) {
    return false;
  }
  out = text.mid(pos, at - pos);
  pos = at + end.size();
  return true;
}

// A "/search.aspx?pid=" or "?gid=" anchor: its link and text.
bool readSearchAnchor(const QString &cell, qsizetype &pos, const QString &key, QString &link,
                      QString &text) {
  const QString marker = QStringLiteral("<a href=\"/search.aspx?") + key;
  const qsizetype at = cell.indexOf(marker, pos);
  if (at < 0) {
    return false;
  }
  pos = at + 9; // the link's "/"
  takeUntil(cell, pos, QStringLiteral("\">"), link);
  // Goes back to just behind the key, whether or not the link had an end, and looks for the text
  // from there. An anchor that is found but has no readable text still counts, with the text
  // empty.
  pos = at + marker.size();
  if (!skipPast(cell, pos, QStringLiteral("\">"))) {
    text.clear();
    return true;
  }
  if (!takeUntil(cell, pos, QStringLiteral("</a>"), text)) {
    text.clear();
  }
  return true;
}

RowRead readMainCell(const QString &cell, TNZBSearchResult &row) {
  row.PasswordProtected = cell.contains(QLatin1String("src=\"/images/password.png\""));
  qsizetype pos = 0;
  if (!skipPast(cell, pos, QStringLiteral("<a href=\"")) ||
      !takeUntil(cell, pos, QStringLiteral("\">"), row.NzbLink) ||
      !takeUntil(cell, pos, QStringLiteral("</a>"), row.Subject)) {
    return RowRead::MissingMarker;
  }
  row.Subject.remove(QLatin1String("<b>")).remove(QLatin1String("</b>"));
  // pos already stands behind the subject's anchor, so the bold tag found here is the one before
  // the age and not one inside the subject.
  if (!skipPast(cell, pos, QStringLiteral("<b>"))) {
    return RowRead::MissingMarker;
  }
  QString number;
  if (!takeUntil(cell, pos, QStringLiteral(" "), number)) {
    return RowRead::MissingMarker;
  }
  bool ok = false;
  row.AgeMinutes = number.toLongLong(&ok);
  if (!ok) {
    return RowRead::BadNumber;
  }
  const QString unitWord = cell.mid(pos, cell.indexOf(QLatin1Char('<'), pos) - pos).trimmed();
  row.AgeText = number + unitWord.left(1);
  // One letter is enough for h, d and w, but minutes and months both begin with m, so months are
  // told by the whole word. "5 hours" gives "5h" and 300 minutes, "2 weeks" 20160, "3 months"
  // gives "3m" and 129600. A unit that matches nothing counts as minutes.
  qint64 minutesPerUnit = 1;
  if (row.AgeText.contains(QLatin1Char('h'))) {
    minutesPerUnit = 60;
  } else if (row.AgeText.contains(QLatin1Char('d'))) {
    minutesPerUnit = 1440;
  } else if (row.AgeText.contains(QLatin1Char('w'))) {
    minutesPerUnit = 7 * 1440;
  } else if (unitWord.startsWith(QLatin1String("mo"), Qt::CaseInsensitive)) {
    minutesPerUnit = 30 * 1440;
  }
  // An age no posting can have (its minutes past 64 bits) is no number.
  if (__builtin_mul_overflow(row.AgeMinutes, minutesPerUnit, &row.AgeMinutes)) {
    return RowRead::BadNumber;
  }
  QString text;
  if (!readSearchAnchor(cell, pos, QStringLiteral("pid="), row.PosterLink, text)) {
    return RowRead::MissingMarker;
  }
  row.Poster = DecodeHtmlEntities(text);
  if (!readSearchAnchor(cell, pos, QStringLiteral("gid="), row.GroupLink, row.Group)) {
    return RowRead::MissingMarker;
  }
  if (!skipPast(cell, pos, QStringLiteral("<span id="))) {
    return RowRead::MissingMarker;
  }
  skipPast(cell, pos, QStringLiteral("\">"));
  const qsizetype blank = cell.indexOf(QLatin1Char(' '), pos);
  // With no blank behind it the rest of the cell is taken, which then has to be a number as a
  // whole.
  row.Files = cell.mid(pos, blank < 0 ? -1 : blank - pos).toInt(&ok);
  if (!ok) {
    return RowRead::BadNumber;
  }
  row.Incomplete = cell.indexOf(QLatin1String("(-"), pos) >= 0;
  return RowRead::Ok;
}

RowRead readSizeCell(const QString &cell, TNZBSearchResult &row) {
  qsizetype pos = 0;
  if (!skipPast(cell, pos, QStringLiteral("<span id=\"")) ||
      !skipPast(cell, pos, QStringLiteral("\">"))) {
    return RowRead::MissingMarker;
  }
  QString rest = cell.mid(pos);
  rest.remove(QLatin1String("<b>")).remove(QLatin1String("</b>")).remove(QLatin1Char(','));
  // left() with -1 keeps the whole string, so a size with no tag behind it runs to the end of the
  // cell. "1,234.5 MB" arrives here as "1234.5 MB".
  row.SizeText = rest.left(rest.indexOf(QLatin1Char('<')));
  return NzbClubPage::sizeBytes(row.SizeText, row.Size) ? RowRead::Ok : RowRead::MissingMarker;
}

RowRead readRow(const QString &rowText, TNZBSearchResult &row) {
  qsizetype pos = 0;
  for (int index = 0; index < 2; ++index) {
    const QString cell =
        NzbClubPage::nextSpan(rowText, pos, QStringLiteral("<td"), QStringLiteral("</td>"));
    if (cell.isEmpty()) {
      // A row with fewer than two cells still ends as Ok; the fields of the absent cell keep their
      // defaults.
      break;
    }
    const RowRead read = index == 0 ? readMainCell(cell, row) : readSizeCell(cell, row);
    if (read != RowRead::Ok) {
      return read;
    }
  }
  return RowRead::Ok;
}

} // namespace

Parsed parse(const QByteArray &raw, bool pageRequest) {
  Parsed out;
  QString body = QString::fromUtf8(raw);
  const QString footMarker = QStringLiteral("</thead><tfoot>");
  const qsizetype foot = body.indexOf(footMarker);
  // A new search has a row that says nothing was found; the answer to a page request counts as
  // empty when the footer is absent.
  if ((!pageRequest && body.contains(QLatin1String("<tr class=\"rgNoRecords\">"))) ||
      (pageRequest && foot < 0)) {
    out.Result = Parsed::NoResults;
    return out;
  }
  if (foot >= 0) {
    body = body.mid(foot);
    const qsizetype info = body.indexOf(QLatin1String("<div class=\"rgWrap rgInfoPart\">"));
    out.ResultCount = NzbClubPage::resultCount(info < 0 ? body : body.mid(info));
    // A footer without a usable count leaves Result at Unreadable, its starting value.
    if (out.ResultCount < 0) {
      return out;
    }
  } else {
    // Without a footer ResultCount stays -1. A head marker that is not found gives -1, which qMax
    // turns into 0, so the whole page is searched.
    const qsizetype head = body.indexOf(QLatin1String("</thead><tbody>"));
    body = body.mid(qMax<qsizetype>(0, head));
  }
  const qsizetype tbody = body.indexOf(QLatin1String("<tbody>"));
  const qsizetype tbodyEnd = tbody < 0 ? -1 : body.indexOf(QLatin1String("</tbody>"), tbody);
  if (tbodyEnd < 0) {
    return out;
  }
  // 7 is the length of the opening tag: a tag at 100 with its end at 150 gives the 43 characters
  // from 107.
  const QString rows = body.mid(tbody + 7, tbodyEnd - tbody - 7);
  qsizetype pos = 0;
  while (out.Rows.size() < NzbClubPage::MaxRows) {
    const QString rowText =
        NzbClubPage::nextSpan(rows, pos, QStringLiteral("<tr class=\"rg"), QStringLiteral("</tr>"));
    if (rowText.isEmpty()) {
      break;
    }
    TNZBSearchResult row;
    const RowRead read = readRow(rowText, row);
    if (read == RowRead::BadNumber) {
      out.Rows.clear();
      return out; // unreadable: the whole list goes
    }
    if (read == RowRead::MissingMarker) {
      out.RowError = true;
      break;
    }
    out.Rows << row;
  }
  // Reached after a missing marker too, so RowError has to be looked at as well: a third row
  // without its marker gives Listed with two rows.
  out.Result = Parsed::Listed;
  return out;
}

} // namespace NzbSearchPage
