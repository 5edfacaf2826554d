// NZBClub's result pages, first or later page.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "search/NzbClubPage.h"

ZENDRIK_FUZZ_TARGET(search_nzbclub) {
  fuzz::InputReader in(data, size);
  // The flag comes off before rest(), so the seeds' leading 0 or 1 never reaches the parser as
  // page text.
  const bool pageRequest = in.flag();
  const NzbClubPage::Parsed r = NzbClubPage::parse(in.rest(), pageRequest);
  fuzz::check(r.Rows.size() <= NzbClubPage::MaxRows, "more rows than the bound");
  // A listed page may still have no rows.
  fuzz::check(r.Result == NzbClubPage::Parsed::Listed || r.Rows.isEmpty(),
              "rows from a page that listed nothing");
  return 0;
}
