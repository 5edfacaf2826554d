// NZBSearch's result pages, first or later page.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "search/NzbSearchPage.h"

ZENDRIK_FUZZ_TARGET(search_nzbsearch) {
  fuzz::InputReader in(data, size);
  const bool pageRequest = in.flag();
  const NzbSearchPage::Parsed r = NzbSearchPage::parse(in.rest(), pageRequest);
  // Rows may come only with Listed, which may also have none; any other result with a row fails
  // the run.
  fuzz::check(r.Result == NzbSearchPage::Parsed::Listed || r.Rows.isEmpty(),
              "rows from a page that listed nothing");
  return 0;
}
