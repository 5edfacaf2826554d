/*
 * Builds the paths and the form body of requests to the index service. queryText turns the toolbar
 * state into the part that stays the same for a search, and the path functions put a slash in
 * front and further keys behind it. The p key counts pages from 0, while the page numbers passed
 * in count from 1.
 */
#include "search/NzbIndexQuery.h"

#include "foundation/UrlCoding.h"

namespace NzbIndexQuery {

QString queryText(const NzbIndexQueryInput &in) {
  QString q = QStringLiteral("search/?q=") + UrlEncode(in.Text);
  q += QStringLiteral("&age=") +
       (in.AgeAll ? QString() : in.AgeText.section(QLatin1Char(' '), 0, 0));
  q += QStringLiteral("&max=") + in.ResultsPerPage;
  static const char *const sorts[] = {"age_desc", "age", "sizedesc", "size"};
  q += QStringLiteral("&sort=") +
       QLatin1String(sorts[in.SortIndex >= 0 && in.SortIndex <= 3 ? in.SortIndex : 0]);
  // An empty or zero limit is sent as an empty value; the key itself stays in the query.
  const auto size = [](const QString &s) {
    return s.isEmpty() || s == QLatin1String("0") ? QString() : s;
  };
  q += QStringLiteral("&minsize=") + size(in.MinSize);
  q += QStringLiteral("&maxsize=") + size(in.MaxSize);
  q += QStringLiteral("&poster=");
  if (in.Complete) {
    q += QStringLiteral("&complete=1");
  }
  q += in.HideSpam ? QStringLiteral("&hidespam=1") : QStringLiteral("&hidespam=0");
  if (!in.GroupId.isEmpty()) {
    q += QStringLiteral("&g[]=") + in.GroupId;
  }
  return q;
}

QString searchPath(const QString &queryText) {
  return QLatin1Char('/') + queryText + QStringLiteral("&more=1");
}

// Page 1 is p=0, so the number of the current page is already the p of the next one.
QString nextPagePath(const QString &queryText, int pageNumber) {
  return QLatin1Char('/') + queryText + QStringLiteral("&p=") + QString::number(pageNumber);
}

// From page 5 the way back is page 4, which is p=3; from page 2 the key is left out.
QString previousPagePath(const QString &queryText, int pageNumber) {
  QString p = QLatin1Char('/') + queryText;
  if (pageNumber != 2) {
    p += QStringLiteral("&p=") + QString::number(qMax(0, pageNumber - 2));
  }
  return p;
}

QString directPagePath(const QString &queryText, int page) {
  return QLatin1Char('/') + queryText + QStringLiteral("&p=") + QString::number(page - 1);
}

QString nzbBody(const QStringList &ids) {
  QString body = QStringLiteral("n=zendrik");
  for (const QString &id : ids) {
    body += QStringLiteral("&r%5B%5D=") + id;
  }
  return body;
}

} // namespace NzbIndexQuery
