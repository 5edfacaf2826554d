// NZBIndex's result pages (with or without filter words) and its group list.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "search/NzbIndexPage.h"

ZENDRIK_FUZZ_TARGET(search_nzbindex) {
  fuzz::InputReader in(data, size);
  const uint8_t choice = in.byte();
  const QByteArray page = in.rest();
  // Bit 7 switches to the group list; the lower bits then have no effect.
  if (choice & 0x80) {
    for (const auto &group : NzbIndexPage::groups(page)) {
      fuzz::check(!group.first.isEmpty(), "a group without a name");
    }
    return 0;
  }
  // Bit 0 adds a filter word, bits 1 and 2 become parse's last two arguments: 7 sets all three, 0
  // none.
  const QStringList words = choice & 1 ? QStringList{QStringLiteral("x264")} : QStringList{};
  const NzbIndexPage::Parsed r = NzbIndexPage::parse(page, words, choice & 2, choice & 4);
  // Visible runs parallel to Rows, one mark each.
  fuzz::check(r.Visible.size() == r.Rows.size(), "the filter's marks disagree with the rows");
  fuzz::check(r.PageCount >= 0 && r.PageCount <= NzbIndexPage::MaxPageCount,
              "a page count out of bounds");
  return 0;
}
