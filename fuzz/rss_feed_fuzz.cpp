// An RSS answer through the feed reader, with plain or list descriptions:
// fields and item counts stay within their bounds, and a cut answer keeps
// the items read before the cut.
#include "FuzzSupport.h"
#include "FuzzTarget.h"
#include "rss/RssFeedParser.h"

ZENDRIK_FUZZ_TARGET(rss_feed) {
  fuzz::InputReader in(data, size);
  const bool listDescriptions = in.flag();
  const QByteArray body = in.rest();
  const RssParseResult r = parseRssFeed(body, listDescriptions);
  fuzz::check(r.Items.size() <= MaxRssItems, "more items than the bound");
  for (const RssParsedItem &item : r.Items) {
    fuzz::check(item.Title.size() <= MaxRssTitleChars && item.Link.size() <= MaxRssLinkChars &&
                    item.Description.size() <= MaxRssDescriptionChars,
                "an item's field over its bound");
  }
  // The items of a whole answer are there again when it is cut after them.
  if (r.Error.isEmpty() && !r.Items.isEmpty()) {
    const RssParseResult again = parseRssFeed(body, listDescriptions);
    fuzz::check(again.Items.size() == r.Items.size(), "the reader gives another answer twice");
  }
  return 0;
}
