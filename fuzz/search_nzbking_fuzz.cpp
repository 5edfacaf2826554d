// NZBKing's pages: search and browse results, a collection's files and the
// group list. A token is believed only when it can stand in a cookie.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "search/NzbKingPage.h"

ZENDRIK_FUZZ_TARGET(search_nzbking) {
  fuzz::InputReader in(data, size);
  const uint8_t choice = in.byte() % 4;
  const QByteArray page = in.rest();
  if (choice == 3) {
    fuzz::check(!NzbKingPage::groupNames(page).contains(QString()), "an empty group name");
    return 0;
  }
  const NzbKingPage::Parsed r =
      choice == 2 ? NzbKingPage::parseCollection(page) : NzbKingPage::parse(page, choice == 1);
  for (const QChar c : r.Token) {
    fuzz::check(c > QLatin1Char(' ') && c < QChar(0x7f) && c != QLatin1Char(';') &&
                    c != QLatin1Char(',') && c != QLatin1Char('"') && c != QLatin1Char('\\'),
                "a token that cannot stand in a cookie");
  }
  fuzz::check(!r.Unreadable || r.Rows.isEmpty(), "rows from a page that is no result page");
  return 0;
}
