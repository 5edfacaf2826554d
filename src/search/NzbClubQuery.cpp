/*
 * Builds the request paths of two search services from one set of toolbar filters. Both namespaces
 * go through filterKeys and differ in the key names, the number base and the sense of the pass and
 * spam switches they hand it. The club's browse leaves out the sort key, and its page function
 * extends a finished search or browse query.
 */
#include "search/NzbClubQuery.h"

#include "foundation/UrlCoding.h"

namespace {

// Item 0 sends no key. The first two values are sizes and get the offset: with 7, MinSize 3 is
// sent as 10 in base 10 and as A in base 36. passWhenDown and spamWhenDown name the switch
// position that sends the key.
QString filterKeys(const NzbClubFilters &f, const char *const keys[4], int sizeOffset, int base,
                   bool passWhenDown, bool spamWhenDown) {
  QString q;
  const int values[4] = {f.MinSize, f.MaxSize, f.MinAge, f.MaxAge};
  for (int i = 0; i < 4; ++i) {
    if (values[i] > 0) {
      q += QLatin1String(keys[i]) +
           QString::number(values[i] + (i < 2 ? sizeOffset : 0), base).toUpper();
    }
  }
  if (f.Nfo) {
    q += QLatin1String("&nfo=1");
  }
  if (f.Pass == passWhenDown) {
    q += QLatin1String("&sp=1");
  }
  if (f.Spam == spamWhenDown) {
    q += QLatin1String("&ns=1");
  }
  if (f.Adult) {
    q += QLatin1String("&ig=1");
  }
  return q;
}

QString sortKey(const NzbClubFilters &f) {
  return QLatin1String("&st=") + QString::number(f.SortIndex + 1);
}

const char *const ClubKeys[4] = {"&szs=", "&sze=", "&ds=", "&de="};
const char *const SearchKeys[4] = {"&ss=", "&se=", "&ds=", "&de="};

} // namespace

namespace NzbClubQuery {

QString search(const QString &text, const NzbClubFilters &f) {
  return QLatin1String("/search.aspx?q=") + UrlEncode(text) + sortKey(f) +
         filterKeys(f, ClubKeys, 7, 10, true, true) + QLatin1String("&rpp=") + f.ResultsPerPage;
}

QString browse(const QString &link, const NzbClubFilters &f) {
  return link + filterKeys(f, ClubKeys, 7, 10, true, true) + QLatin1String("&rpp=") +
         f.ResultsPerPage;
}

QString page(const QString &baseQuery, int page) {
  return baseQuery + QLatin1String("&page=") + QString::number(page);
}

int pageCount(int resultCount, const QString &perPage) {
  bool ok = false;
  int r = perPage.trimmed().toInt(&ok);
  if (!ok || r <= 0) {
    r = 10;
  }
  // Rounds up: 35 results at 25 a page are 2 pages. A count of -1 gives 0.
  return qMax(0, resultCount) / r + (qMax(0, resultCount) % r > 0 ? 1 : 0);
}

} // namespace NzbClubQuery

namespace NzbSearchQuery {

QString search(const QString &text, const NzbClubFilters &f) {
  return QLatin1String("/search.aspx?q=") + UrlEncode(text) + sortKey(f) +
         filterKeys(f, SearchKeys, 7, 36, false, false);
}

QString browse(const QString &link, const NzbClubFilters &f) {
  return link + sortKey(f) + filterKeys(f, SearchKeys, 7, 36, false, false);
}

} // namespace NzbSearchQuery
