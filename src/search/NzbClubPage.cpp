/*
 * Turns the HTML of a result page into rows by searching for fixed text markers. parse first
 * settles whether the page is readable at all, then nextSpan cuts the table body into rows;
 * readRow cuts a row into cells and hands them by column to the cell readers, which fill one
 * TNZBClubResult. A cell reader that returns false fails its row, and parse stops there and keeps
 * the rows before it. Positions and results travel through reference parameters, not shared state.
 */
#include "search/NzbClubPage.h"

#include "foundation/TextUtils.h"
#include "search/HtmlEntities.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace NzbClubPage {

namespace {

const QString InfoMarker = QStringLiteral("<div class=\"rgWrap rgInfoPart\">");

QString removeAll(QString text, std::initializer_list<const char *> pieces) {
  for (const char *p : pieces) {
    text.remove(QLatin1String(p));
  }
  return text;
}

// The anchor from the cell's next "<a class=\"" up to its "</a>"; the
// cell moves behind it.
bool takeAnchor(QString &cell, QString &anchor) {
  const qsizetype start = cell.indexOf(QLatin1String("<a class=\""));
  if (start < 0) {
    return false;
  }
  const qsizetype end = cell.indexOf(QLatin1String("</a>"), start);
  if (end < 0) {
    return false;
  }
  anchor = cell.mid(start, end - start);
  cell = cell.mid(end + 4);
  return true;
}

// The anchor's text after its first ">".
QString anchorText(const QString &anchor) {
  const qsizetype gt = anchor.indexOf(QLatin1Char('>'));
  return gt < 0 ? QString() : anchor.mid(gt + 1);
}

// The link from the "/" of marker up to the next end (empty: to the end).
bool linkAfter(const QString &text, const QString &marker, const QString &end, QString &link) {
  const qsizetype at = text.indexOf(marker);
  if (at < 0) {
    return false;
  }
  // The marker starts with an attribute name, so the offset of its "/" is added: for
  // href="/nzb_view/ that is 6, and the link begins with "/nzb_view/".
  const qsizetype from = at + marker.indexOf(QLatin1Char('/'));
  const qsizetype to = text.indexOf(end, from);
  link = text.mid(from, to < 0 ? -1 : to - from);
  return true;
}

// Takes the anchors in page order: subject, group, poster. Each takeAnchor shortens the cell, so
// the calls can't be reordered, and the icons and statistics are looked up in what is left behind
// the poster. The view link is optional; a missing anchor, group link, poster link or statistics
// span fails the row.
bool readSubjectCell(QString cell, TNZBClubResult &row) {
  QString anchor;
  if (!takeAnchor(cell, anchor)) {
    return false;
  }
  linkAfter(anchor, QStringLiteral("href=\"/nzb_view/"), QStringLiteral("\""), row.ViewLink);
  row.Subject = removeAll(anchorText(anchor), {"<b>", "</b>"});
  const QString searchLink = QStringLiteral("href=\"/search.aspx?");
  if (!takeAnchor(cell, anchor) ||
      !linkAfter(anchor, searchLink, QStringLiteral("\">"), row.GroupLink)) {
    return false;
  }
  row.Group = removeAll(anchorText(anchor), {"<b>", "</b>", "<strong>", "</strong>"});
  if (!takeAnchor(cell, anchor) ||
      !linkAfter(anchor, searchLink, QStringLiteral("\">"), row.PosterLink)) {
    return false;
  }
  row.Poster =
      removeAll(DecodeHtmlEntities(anchorText(anchor)), {"<b>", "</b>", "<strong>", "</strong>"});
  row.PasswordProtected = cell.contains(QLatin1String("password.png"));
  row.Problem = cell.contains(QLatin1String("problem.png"));
  row.Warning = cell.contains(QLatin1String("warning.png"));
  const qsizetype statsAt = cell.indexOf(QLatin1String("<span style=\"float: right;\">"));
  if (statsAt < 0) {
    return false;
  }
  QString stats = StripHtmlTags(cell.mid(statsAt));
  const qsizetype bracket = stats.indexOf(QLatin1String("]  "));
  // Two blanks after a bracket end the statistics. This has to run before the blanks are collapsed
  // below, which would wipe out that mark.
  if (bracket >= 0) {
    stats.truncate(bracket + 1);
  }
  row.HasNfo = stats.contains(QLatin1String("NFO]"));
  static const QRegularExpression blanks(QStringLiteral(" {2,}"));
  stats.replace(blanks, QStringLiteral(" "));
  stats = removeAll(stats, {",", "(", ")"});
  int found = 0;
  int missing = 0;
  readPartCounts(stats, found, missing);
  row.Incomplete = missing < 0;
  // missing is zero or negative, so it is added: 80 found and -2 missing give 78 * 1000 / 80 =
  // 975, which is 97.5 percent. Without found parts the row keeps its default and nothing is
  // divided by zero.
  if (found > 0) {
    row.Percent = float(std::round((found + missing) * 1000.0 / found) / 10.0);
  }
  return true;
}

bool readSizeCell(const QString &cell, TNZBClubResult &row) {
  const QString marker = QStringLiteral("sizecolumnlabel\">");
  const qsizetype at = cell.indexOf(marker);
  if (at < 0) {
    return false;
  }
  const qsizetype br = cell.indexOf(QLatin1String("<br"), at);
  if (br < 0) {
    return false;
  }
  row.SizeText =
      removeAll(cell.mid(at + marker.size(), br - at - marker.size()), {"<b>", "</b>", ","});
  if (!sizeBytes(row.SizeText, row.Size)) {
    return false;
  }
  QString files = StripHtmlTags(cell.mid(br)).trimmed();
  const qsizetype close = files.indexOf(QLatin1Char(']'));
  if (close < 0) {
    return true;
  }
  files.truncate(close + 1);
  const qsizetype slash = files.indexOf(QLatin1Char('/'));
  // Takes the number behind the "[", up to the "/" if there is one: "[12/15]" and "[12]" both give
  // 12. Text that is no number gives 0.
  row.Files = slash < 0 ? files.mid(1, files.size() - 2).toInt() : files.mid(1, slash - 1).toInt();
  return true;
}

// The first word is the number. The letters h, d and m are tested in that order for the unit: "3
// days" has no h, so it is 3 * 1440 = 4320 minutes. The blanks are removed only at the end,
// because the number is split off at the first one.
bool readAgeCell(const QString &cell, TNZBClubResult &row) {
  row.AgeText = StripHtmlTags(cell).trimmed();
  const qint64 n = row.AgeText.section(QLatin1Char(' '), 0, 0).toLongLong();
  qint64 minutesPerUnit = 1;
  if (row.AgeText.contains(QLatin1Char('h'))) {
    minutesPerUnit = 60;
  } else if (row.AgeText.contains(QLatin1Char('d'))) {
    minutesPerUnit = 1440;
  } else if (!row.AgeText.contains(QLatin1Char('m'))) {
    return false;
  }
  // An age no posting can have (its minutes past 64 bits) is no age.
  if (__builtin_mul_overflow(n, minutesPerUnit, &row.AgeMinutes)) {
    return false;
  }
  row.AgeText.remove(QLatin1Char(' '));
  return true;
}

void readLinkCell(const QString &cell, TNZBClubResult &row) {
  const QString marker = QStringLiteral("<a href=\"");
  const qsizetype at = cell.indexOf(marker);
  if (at < 0) {
    return;
  }
  const qsizetype end = cell.indexOf(QLatin1String("\">"), at + marker.size());
  if (end >= 0) {
    row.NzbLink = cell.mid(at + marker.size(), end - at - marker.size());
  }
}

// Columns 2 to 5, counted from 0, are read and the others are skipped. Running out of cells is a
// success, so a short row is accepted with defaults in the fields it didn't reach.
bool readRow(const QString &rowText, TNZBClubResult &row) {
  qsizetype pos = 0;
  for (int index = 0;; ++index) {
    const QString cell = nextSpan(rowText, pos, QStringLiteral("<td"), QStringLiteral("</td>"));
    if (cell.isEmpty()) {
      return true;
    }
    switch (index) {
    case 2:
      if (!readSubjectCell(cell, row)) {
        return false;
      }
      break;
    case 3:
      if (!readSizeCell(cell, row)) {
        return false;
      }
      break;
    case 4:
      if (!readAgeCell(cell, row)) {
        return false;
      }
      break;
    case 5:
      if (cell.indexOf(QLatin1String("<a href=\"")) < 0) {
        return false;
      }
      readLinkCell(cell, row);
      break;
    default:
      break;
    }
  }
}

} // namespace

// Both markers are searched from pos, so a closing marker in front of the next opening one counts
// as no span. Then pos goes to the end of the text, and later calls with it return empty as well.
QString nextSpan(const QString &text, qsizetype &pos, const QString &open, const QString &close) {
  const qsizetype start = text.indexOf(open, pos);
  const qsizetype end = text.indexOf(close, pos);
  if (start < 0 || end < 0 || start >= end) {
    pos = text.size();
    return {};
  }
  pos = end + close.size();
  return text.mid(start, pos - start);
}

// "1.25 GB" is 1 * 1000000000 plus 25 * 1000000000 / 100, so 1250000000. bytes may already hold
// the whole part when a bad fraction makes this return false, so use it only on true.
bool sizeBytes(const QString &sizeText, qint64 &bytes) {
  const QString lower = sizeText.toLower();
  qint64 unit = 0;
  if (lower.contains(QLatin1String("mb"))) {
    unit = 1000000;
  } else if (lower.contains(QLatin1String("kb"))) {
    unit = 1000;
  } else if (lower.contains(QLatin1String("gb"))) {
    unit = 1000000000;
  }
  bool ok = false;
  if (unit == 0) {
    // No prefixed unit was found: a text without any "b" counts as 0 bytes, otherwise a blank must
    // stand before the b, as in "512 B".
    const qsizetype b = lower.indexOf(QLatin1String(" b"));
    if (!lower.contains(QLatin1Char('b'))) {
      bytes = 0;
      return true;
    }
    bytes = lower.left(b).trimmed().toLongLong(&ok);
    return ok && b >= 0;
  }
  const qsizetype blank = lower.indexOf(QLatin1Char(' '));
  if (blank < 0) {
    return false;
  }
  const QString number = lower.left(blank).trimmed();
  const qsizetype point = number.indexOf(QLatin1Char('.'));
  const qint64 whole = number.left(point < 0 ? number.size() : point).toLongLong(&ok);
  // The cap keeps the product in range: 1000000 times the gigabyte factor is 10^15, well inside 64
  // bits.
  if (!ok || whole < 0 || whole > 1000000) {
    return false;
  }
  bytes = whole * unit;
  if (point >= 0) {
    // The digits after the point are a decimal fraction of the unit.
    const QString fraction = number.mid(point + 1);
    const qint64 digits = fraction.toLongLong(&ok);
    if (!ok || fraction.size() > 9) {
      return false;
    }
    bytes += qint64(std::llround(double(digits) * double(unit) / std::pow(10.0, fraction.size())));
  }
  return true;
}

// A page's numbers may be anything: their sums stop at the ends of int.
int saturatedSum(int a, int b) {
  return int(std::clamp<qint64>(qint64(a) + b, std::numeric_limits<int>::min(),
                                std::numeric_limits<int>::max()));
}

// The number of words decides where a group's count stands: first of two words, second of three or
// four. A four-word group counts only when its third word is negative. A group with one word or
// with more than four throws away both sums and ends the scan.
void readPartCounts(const QString &stats, int &found, int &missing) {
  found = 0;
  missing = 0;
  const auto number = [](const QString &word, int &value) {
    bool ok = false;
    value = word.toInt(&ok);
    // 999999 is treated like an unreadable number: its group adds nothing.
    return ok && value != 999999;
  };
  qsizetype pos = 0;
  while (pos < stats.size()) {
    const qsizetype open = stats.indexOf(QLatin1Char('['), pos);
    const qsizetype close = stats.indexOf(QLatin1Char(']'), pos);
    if (open < 0 || close < 0 || open >= close) {
      return;
    }
    const QStringList words =
        stats.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    pos = close + 1;
    int a = 0;
    int b = 0;
    switch (words.size()) {
    case 4:
      if (number(words.at(1), a) && words.at(2).toInt() < 0) {
        found = saturatedSum(found, a);
        missing = saturatedSum(missing, words.at(2).toInt());
      }
      break;
    case 3:
      if (number(words.at(1), a)) {
        found = saturatedSum(found, a);
      }
      break;
    case 2:
      if (number(words.at(0), b)) {
        found = saturatedSum(found, b);
      }
      break;
    default:
      found = 0;
      missing = 0;
      return;
    }
  }
}

int resultCount(const QString &infoBlock) {
  const qsizetype of = infoBlock.indexOf(QLatin1String("of "));
  if (of < 0) {
    return -1;
  }
  const qsizetype end = infoBlock.indexOf(QLatin1String(" result"), of + 3);
  if (end < 0) {
    return -1;
  }
  bool ok = false;
  const int count = infoBlock.mid(of + 3, end - of - 3).trimmed().toInt(&ok);
  return ok && count >= 0 ? count : -1;
}

Parsed parse(const QByteArray &raw, bool pageRequest) {
  // Result starts as Unreadable, so an early return below reports that unless it sets something
  // else first.
  Parsed out;
  const QString body = QString::fromUtf8(raw);
  if (body.contains(QLatin1String("Page 1 of 0 results"))) {
    out.Result = Parsed::NoResults;
    return out;
  }
  const qsizetype info = body.indexOf(InfoMarker);
  if (info >= 0) {
    out.ResultCount = resultCount(body.mid(info));
    if (out.ResultCount < 0) {
      return out;
    }
  } else if (pageRequest) {
    return out;
  }
  const qsizetype tbody = body.indexOf(QLatin1String("<tbody>"));
  const qsizetype tbodyEnd = tbody < 0 ? -1 : body.indexOf(QLatin1String("</tbody>"), tbody);
  if (tbodyEnd < 0) {
    return out;
  }
  // From here on the page counts as Listed even when it has no rows or a broken one; RowError
  // tells the latter.
  out.Result = Parsed::Listed;
  const QString rows = body.mid(tbody + 7, tbodyEnd - tbody - 7);
  qsizetype pos = 0;
  while (out.Rows.size() < MaxRows) {
    const QString rowText =
        nextSpan(rows, pos, QStringLiteral("<tr class=\"rg"), QStringLiteral("</tr>"));
    if (rowText.isEmpty()) {
      break;
    }
    TNZBClubResult row;
    if (!readRow(rowText, row)) {
      out.RowError = true;
      break;
    }
    out.Rows << row;
  }
  return out;
}

} // namespace NzbClubPage
