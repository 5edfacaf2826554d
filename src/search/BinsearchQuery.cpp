/*
 * Builds the request paths and the form body for Binsearch from the toolbar values. The functions
 * only join strings: searchPath() and browsePath() ask for lists, and nzbBody() and nzbPath()
 * together form the request for an NZB. Any server number other than 2 counts as the first server.
 */
#include "search/BinsearchQuery.h"

#include "foundation/UrlCoding.h"

#include <QStringList>

namespace BinsearchQuery {

QString searchPath(const BinsearchQueryInput &in) {
  QString q = in.Server == 2 ? QStringLiteral("server=2") : QStringLiteral("server=1");
  if (!in.Group.isEmpty()) {
    q += QStringLiteral("&adv_g=") + in.Group;
  }
  q += QStringLiteral("&max=") + QString::number(in.ResultsPerPage);
  q += QStringLiteral("&adv_age=");
  if (!in.AgeAll) {
    // Keeps the first word only: "14 days" gives "14". For "All" the parameter stays in place with
    // no value.
    q += in.AgeText.section(QLatin1Char(' '), 0, 0);
  }
  // Typed text can hold "&" or "=", which would break up the query if it were not encoded.
  q += QStringLiteral("&q=") + UrlEncode(in.Text);
  q += in.SearchNfo ? QStringLiteral("&m=n") : QStringLiteral("&m=");
  static const char *const sorts[] = {"date", "asc_date", "poster", "subject"};
  // An index outside the table falls back to "date", so the array is never read out of bounds.
  q += QStringLiteral("&adv_sort=") +
       QLatin1String(in.SortIndex >= 1 && in.SortIndex <= 3 ? sorts[in.SortIndex] : sorts[0]);
  q += QStringLiteral("&xminsize=") + (in.MinSize == QLatin1String("0") ? QString() : in.MinSize);
  q += QStringLiteral("&xmaxsize=") + (in.MaxSize == QLatin1String("0") ? QString() : in.MaxSize);
  if (in.Collections) {
    q += QStringLiteral("&adv_col=on");
  }
  if (in.NfoOnly) {
    q += QStringLiteral("&adv_nfo=on");
  }
  return QStringLiteral("/index.php/?") + q;
}

QString browsePath(const BinsearchQueryInput &in) {
  QString p = QStringLiteral("/browse.php?bg=") + in.Group;
  if (in.Server == 2) {
    p += QStringLiteral("&server=2");
  }
  p += QStringLiteral("&adv_sort=date&max=") + QString::number(in.ResultsPerPage);
  if (in.Collections) {
    p += QStringLiteral("&adv_col=on");
  }
  return p;
}

// Ids "7" and "9" give "action=nzb&7=on&9=on"; an empty list gives just "action=nzb".
QString nzbBody(const QStringList &ids) {
  QString body = QStringLiteral("action=nzb");
  for (const QString &id : ids) {
    body += QLatin1Char('&') + id + QStringLiteral("=on");
  }
  return body;
}

QString nzbPath(const QString &collectionLink, int server) {
  if (!collectionLink.isEmpty()) {
    // The link was taken from raw HTML, so its "&amp;" must become "&" before it can serve as a
    // request path. The action is appended with "&", which relies on the link already having a
    // query.
    return QString(collectionLink).replace(QStringLiteral("&amp;"), QStringLiteral("&")) +
           QStringLiteral("&action=nzb");
  }
  return QStringLiteral("/fcgi/nzb.fcgi?server=") + (server == 2 ? QStringLiteral("2") : QString());
}

} // namespace BinsearchQuery
