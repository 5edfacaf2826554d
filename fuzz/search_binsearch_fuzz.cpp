// Binsearch's pages as the tab reads them: a search, browse or collection
// list (with or without filter words) and the newsgroup lists.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "search/BinsearchPage.h"

ZENDRIK_FUZZ_TARGET(search_binsearch) {
  fuzz::InputReader in(data, size);
  const uint8_t choice = in.byte();
  const QByteArray page = in.rest();
  if (choice & 0x80) {
    const QStringList groups = BinsearchPage::groupNames(page, 1 + (choice & 1));
    fuzz::check(!groups.contains(QString()), "an empty group name");
    return 0;
  }
  const auto kind = BinsearchPage::ListKind(choice % 3);
  const QStringList words =
      choice & 4 ? QStringList{QStringLiteral("x264"), QStringLiteral("part")} : QStringList{};
  const BinsearchPage::Parsed r =
      BinsearchPage::parse(page, kind, QStringLiteral("alt.binaries.test"), words, choice & 8);
  fuzz::check(r.Visible.size() == r.Rows.size() && r.FilteredOut >= 0 &&
                  r.FilteredOut <= r.Rows.size() && r.FilteredOut == r.Visible.count(false),
              "the filter's count disagrees with its rows");
  return 0;
}
