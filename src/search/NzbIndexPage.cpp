/*
 * Reads result and group pages by searching for fixed markers. parse cuts the table body into rows
 * and each row into five cells, which it hands on by position; a row enters the result only when
 * all five were read, and the first failure ends the loop. The helpers after and numberBefore do
 * the text cutting: the former tells a missing value (null) from an empty one, and the readers
 * rely on that to decide whether a cell failed.
 */
#include "search/NzbIndexPage.h"

#include "foundation/SubjectUtils.h"
#include "foundation/TextUtils.h"
#include "search/HtmlEntities.h"

#include <cmath>

namespace NzbIndexPage {

namespace {

// The text after `start` (from `from` on) up to the next `end`; null when
// either is missing.
QString after(const QString &text, const QString &start, const QString &end, qsizetype from = 0,
              qsizetype *stop = nullptr) {
  const qsizetype a = text.indexOf(start, from);
  if (a < 0) {
    return {};
  }
  const qsizetype b = text.indexOf(end, a + start.size());
  if (b < 0) {
    return {};
  }
  if (stop) {
    *stop = b + end.size();
  }
  const QString out = text.mid(a + start.size(), b - a - start.size());
  // A value that is present but empty must not be null, because callers take null for a missing
  // marker.
  return out.isNull() ? QString(QLatin1String("")) : out;
}

// The last blank-separated word before `marker`, or empty.
QString numberBefore(const QString &text, const QString &marker) {
  // "3 files" with the marker " file" gives "3"; only the last word counts, so other words in
  // front of the number do no harm.
  const qsizetype at = text.indexOf(marker);
  if (at < 0) {
    return {};
  }
  const QStringList words = text.left(at).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
  return words.isEmpty() ? QString() : words.last();
}

QString withoutMarkup(QString text) {
  text.remove(QLatin1String("<wbr/>"));
  text.remove(QLatin1String("<span class=\"highlight\">"));
  text.remove(QLatin1String("</span>"));
  return text;
}

bool readInt(const QString &text, int &value) {
  bool ok = false;
  const qlonglong v = text.trimmed().toLongLong(&ok);
  // The limit lets the value fit an int; on failure value keeps what it had.
  if (!ok || v < 0 || v > 1000000000) {
    return false;
  }
  value = int(v);
  return true;
}

} // namespace

// Expects the label with the subject, then the info div, whose first span holds the counts. "3
// files (120 parts, 4 missing)" gives 3 files and (120 - 4) / 120, about 96.7 percent. Poster and
// NFO link are optional and don't fail the row.
bool readSubjectCell(const QString &cell, TNZBIndexResult &row) {
  const qsizetype label = cell.indexOf(QLatin1String("<label for"));
  if (label < 0) {
    return false;
  }
  const qsizetype open = cell.indexOf(QLatin1Char('>'), label);
  const qsizetype close = open < 0 ? -1 : cell.indexOf(QLatin1String("</label>"), open);
  if (close < 0) {
    return false;
  }
  // Tags are removed before entities are decoded, so markup that a subject spells with entities
  // stays as text.
  row.Subject = DecodeHtmlEntities(withoutMarkup(cell.mid(open + 1, close - open - 1))).trimmed();
  row.PasswordProtected = cell.contains(QLatin1String("Password protected</span>"));
  const qsizetype info = cell.indexOf(QLatin1String("<div class=\"info\">"), close);
  if (info < 0) {
    return false;
  }
  qsizetype spanEnd = 0;
  const qsizetype span = cell.indexOf(QLatin1String("<span"), info);
  const QString counts =
      span < 0 ? QString()
               : after(cell, QStringLiteral(">"), QStringLiteral("</span>"), span, &spanEnd);
  if (counts.isNull()) {
    return false;
  }
  int total = 0;
  // The part count must stand free of its bracket, since "(120" is no number. Without a bracket
  // indexOf gives -1 and the whole text is used.
  if (!readInt(numberBefore(counts, QStringLiteral(" file")), row.Files) ||
      !readInt(
          numberBefore(counts.mid(counts.indexOf(QLatin1Char('(')) + 1), QStringLiteral(" part")),
          total)) {
    return false;
  }
  const qsizetype comma = counts.indexOf(QLatin1String(", "));
  if (comma < 0) {
    row.Percent = 100.0f;
    row.Incomplete = false;
  } else {
    int missing = 0;
    if (!readInt(numberBefore(counts.mid(comma + 2), QStringLiteral(" missi")), missing)) {
      return false;
    }
    row.Percent = total > 0 ? float(double(total - missing) / total * 100.0) : 0.0f;
    row.Incomplete = true;
  }
  // spanEnd lies behind the counts, so this finds the next span and not the same one again.
  const qsizetype second = cell.indexOf(QLatin1String("<span"), spanEnd);
  if (second >= 0) {
    const qsizetype link = cell.indexOf(QLatin1String("<a href"), second);
    const qsizetype gt = link < 0 ? -1 : cell.indexOf(QLatin1Char('>'), link);
    const qsizetype end = gt < 0 ? -1 : cell.indexOf(QLatin1String("</a>"), gt);
    if (end >= 0) {
      row.Poster = withoutMarkup(XmlUnescape(cell.mid(gt + 1, end - gt - 1))).trimmed();
    }
  }
  const QString nfo = after(cell, QStringLiteral("javascript:nfo('"), QStringLiteral("');"));
  row.NfoLink = nfo.isNull() ? QString() : nfo;
  return true;
}

// Units are decimal and only the first digit after the point counts: "1,234.56 MB" loses its comma
// and becomes 1234 * 1000000 + 5 * 1000000 / 10 = 1234500000 bytes. The prefixed units are tested
// first, because their names contain the plain "b" too.
bool readSizeCell(const QString &raw, TNZBIndexResult &row) {
  const QString cell = QString(raw).remove(QLatin1Char(','));
  const QString text = after(cell, QStringLiteral("<div>"), QStringLiteral("</div>"));
  if (text.isNull()) {
    return false;
  }
  row.SizeText = text.trimmed();
  const QString lower = row.SizeText.toLower();
  static const struct {
    const char *unit;
    qint64 factor;
  } units[] = {{"mb", 1000000}, {"kb", 1000}, {"gb", 1000000000}};
  for (const auto &u : units) {
    const qsizetype at = lower.indexOf(QLatin1String(u.unit));
    if (at < 0) {
      continue;
    }
    const QString number = lower.left(at).trimmed();
    const qsizetype dot = number.indexOf(QLatin1Char('.'));
    bool ok = false;
    const qlonglong whole = (dot < 0 ? number : number.left(dot)).toLongLong(&ok);
    if (!ok || whole < 0 || whole > 9000000) {
      return false;
    }
    const int tenth = dot >= 0 && dot + 1 < number.size() && number.at(dot + 1).isDigit()
                          ? number.at(dot + 1).digitValue()
                          : 0;
    row.Size = whole * u.factor + tenth * u.factor / 10;
    return true;
  }
  if (lower.contains(QLatin1Char('b'))) {
    bool ok = false;
    const qlonglong bytes = numberBefore(lower, QStringLiteral(" b")).toLongLong(&ok);
    if (!ok || bytes < 0) {
      return false;
    }
    row.Size = bytes;
    return true;
  }
  return false;
}

// "1.5 days" becomes 36 hours. An age with neither "day" nor "hour" is accepted as 0 hours, while
// an unreadable number in front of either word fails the cell.
bool readAgeCell(const QString &cell, TNZBIndexResult &row) {
  const qsizetype gt = cell.indexOf(QLatin1Char('>'));
  const qsizetype end = cell.indexOf(QLatin1String("</td>"), gt + 1);
  if (gt < 0 || end < 0) {
    return false;
  }
  row.AgeText = cell.mid(gt + 1, end - gt - 1).trimmed();
  const QString lower = row.AgeText.toLower();
  bool ok = true;
  if (lower.contains(QLatin1String("day"))) {
    const double days =
        numberBefore(lower, QStringLiteral("day")).remove(QLatin1Char(',')).toDouble(&ok);
    // Below 10^7 days the hours stay under 240000000 and fit an int.
    ok = ok && std::isfinite(days) && days >= 0 && days < 1e7;
    row.AgeHours = ok ? int(std::lround(days * 24)) : 0;
  } else if (lower.contains(QLatin1String("hour"))) {
    const double hours = numberBefore(lower, QStringLiteral("hour")).toDouble(&ok);
    ok = ok && std::isfinite(hours) && hours >= 0 && hours < 1e8;
    row.AgeHours = ok ? int(std::lround(hours)) : 0;
  } else {
    row.AgeHours = 0;
  }
  return ok;
}

Parsed parse(const QByteArray &bytes, const QStringList &filterWords, bool include,
             bool caseInsensitive) {
  Parsed out;
  const QString page = decodeUtf8OrLatin1(bytes.left(8 * 1024 * 1024));
  const qsizetype body = page.indexOf(QLatin1String("<tbody>"));
  if (body < 0) {
    return out;
  }
  // Set before the rows are read, so a page whose table is cut off has HasResults and ParseError
  // together.
  out.HasResults = true;
  const QString count =
      after(page, QStringLiteral("<td align=\"right\" class=\"nowrap\" colspan=\"3\">"),
            QStringLiteral("</td>"));
  out.PageCount = 1;
  // Without a readable "on 12 pages" the count stays at one page; larger numbers are cut to
  // MaxPageCount.
  if (count.contains(QLatin1String("pages"))) {
    bool ok = false;
    const int n =
        after(count, QStringLiteral("on "), QStringLiteral(" pages")).trimmed().toInt(&ok);
    out.PageCount = ok && n > 0 ? qMin(n, MaxPageCount) : 1;
  }
  const qsizetype bodyEnd = page.indexOf(QLatin1String("</tbody>"), body);
  if (bodyEnd < 0) {
    out.ParseError = true;
    return out;
  }
  const QString rows = page.mid(body + 7, bodyEnd - body - 7);
  qsizetype pos = 0;
  const auto nextRow = [&rows, &pos](QString &row) {
    const qsizetype start = rows.indexOf(QLatin1String("<tr"), pos);
    const qsizetype end = start < 0 ? -1 : rows.indexOf(QLatin1String("</tr>"), start);
    if (end < 0) {
      return false;
    }
    row = rows.mid(start, end + 5 - start);
    pos = end + 5;
    return true;
  };
  QString row;
  while (nextRow(row)) {
    // Rows with these marks are passed over. Each check replaces the row by the one after it, so
    // one old-results row and then one script row can be skipped; running out of rows here is a
    // normal end, not a parse error.
    if (row.contains(QLatin1String("class=\"oldresults\"")) && !nextRow(row)) {
      break;
    }
    if (row.contains(QLatin1String("<script>")) && !nextRow(row)) {
      break;
    }
    TNZBIndexResult r;
    qsizetype cellPos = 0;
    bool ok = true;
    for (int c = 0; c < 5 && ok; ++c) {
      const qsizetype start = row.indexOf(QLatin1String("<td"), cellPos);
      const qsizetype end = start < 0 ? -1 : row.indexOf(QLatin1String("</td>"), start);
      if (end < 0) {
        ok = false;
        break;
      }
      QString cell = row.mid(start, end + 5 - start);
      cellPos = end + 5;
      // Line breaks and tabs would otherwise stay in the texts and stick to the words that
      // numberBefore splits at blanks.
      cell.remove(QLatin1Char('\r'));
      cell.remove(QLatin1Char('\n'));
      cell.remove(QLatin1Char('\t'));
      switch (c) {
      case 0: {
        const QString id = after(cell, QStringLiteral("value=\""), QStringLiteral("\""));
        ok = !id.isNull();
        r.Id = id;
        break;
      }
      case 1:
        ok = readSubjectCell(cell, r);
        break;
      case 2:
        ok = readSizeCell(cell, r);
        break;
      case 3: {
        const QString group = after(cell, QStringLiteral("class=\"group\">"), QStringLiteral("<"));
        ok = !group.isNull();
        r.Group = group;
        break;
      }
      case 4:
        ok = readAgeCell(cell, r);
        break;
      }
    }
    if (!ok) {
      out.ParseError = true;
      break;
    }
    // Rows and Visible grow together, so an index means the same row in both; a filtered row is
    // only marked, not dropped.
    out.Visible << (filterWords.isEmpty() ||
                    MatchSubjectFilter(filterWords, r.Subject, include, caseInsensitive));
    out.Rows << r;
  }
  return out;
}

QList<QPair<QString, QString>> groups(const QByteArray &bytes) {
  QList<QPair<QString, QString>> out;
  if (bytes.size() <= 1000) {
    return out;
  }
  const QString page = decodeUtf8OrLatin1(bytes.left(8 * 1024 * 1024));
  qsizetype pos = 0;
  for (;;) {
    const qsizetype start = page.indexOf(QLatin1String("<li>"), pos);
    const qsizetype end = start < 0 ? -1 : page.indexOf(QLatin1String("</li>"), start);
    if (end < 0) {
      break;
    }
    const QString item = page.mid(start, end - start);
    // Moves on before the checks below, since a continue would otherwise look at the same item
    // forever.
    pos = end + 5;
    const qsizetype value = item.indexOf(QLatin1String("value=\""));
    if (value < 0) {
      continue;
    }
    const qsizetype quote = item.indexOf(QLatin1Char('"'), value + 7);
    const qsizetype label = quote < 0 ? -1 : item.indexOf(QLatin1String("</label>"), quote);
    if (label < 0) {
      continue;
    }
    const QString id = item.mid(value + 7, quote - value - 7);
    // The 2 steps over the quote and the ">" expected right behind it: value="12">a.b.c</label>
    // gives the id 12 and the name a.b.c.
    const QString name = item.mid(quote + 2, label - quote - 2).trimmed();
    if (!id.isEmpty() && !name.isEmpty() && out.size() < 100000) {
      out.append({name, id});
    }
  }
  return out;
}

} // namespace NzbIndexPage
