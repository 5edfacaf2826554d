// Every web search tab offers "Play NZB" only while no collection plays;
// its hint then names the reason, and goes when the playing ends.
#include "SearchTabFixture.h"
#include "search/ui/TBinsearchform.h"
#include "search/ui/TNZBClubForm.h"
#include "search/ui/TNZBIndexform.h"
#include "search/ui/TNZBKingform.h"
#include "search/ui/TNZBSearchForm.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

using PlayNzbOffer = SearchTabFixture;

TEST_F(PlayNzbOffer, EveryTabNamesWhyPlayWaits) {
  bool playing = true;
  // The host asks this each time, so changing the local variable is enough to start or end the
  // playing.
  host.Playing = [&playing] { return playing; };
  struct Case {
    const char *entry;
    std::function<std::unique_ptr<WebSearchTab>()> make;
    // Calls the tab's popup handler directly, with no menu shown. Each cast relies on the make
    // function in the same row creating that very class.
    std::function<void(WebSearchTab *)> openPopup;
  };
  const Case cases[] = {
      {"BS_playnzbmenuitem", [this] { return std::make_unique<TBinsearchform>(host); },
       [](WebSearchTab *t) { static_cast<TBinsearchform *>(t)->BS_popupPopup(); }},
      {"NZBidx_playnzb_menuItem", [this] { return std::make_unique<TNZBIndexform>(host); },
       [](WebSearchTab *t) { static_cast<TNZBIndexform *>(t)->NZBidx_popupPopup(); }},
      {"NZBClub_playNZB_menuitem", [this] { return std::make_unique<TNZBClubForm>(host); },
       [](WebSearchTab *t) { static_cast<TNZBClubForm *>(t)->popupPopup(); }},
      {"NZBSrch_playNZB_menuitem", [this] { return std::make_unique<TNZBSearchForm>(host); },
       [](WebSearchTab *t) { static_cast<TNZBSearchForm *>(t)->popupPopup(); }},
      {"NZBKing_playnzb_menuItem", [this] { return std::make_unique<TNZBKingform>(host); },
       [](WebSearchTab *t) { static_cast<TNZBKingform *>(t)->NZBKing_popupPopup(); }},
  };
  const QString hint = LangText(LangConst::search_play_while_playing);
  for (const Case &c : cases) {
    const std::unique_ptr<WebSearchTab> tab = c.make();
    QAction *play = tab->popupAction(QString::fromLatin1(c.entry));
    ASSERT_TRUE(play) << c.entry;
    // Set again for each tab, because the previous round ended with false.
    playing = true;
    c.openPopup(tab.get());
    EXPECT_FALSE(play->isEnabled()) << c.entry;
    EXPECT_EQ(play->toolTip(), hint) << c.entry;
    playing = false;
    // The same tab is asked a second time: the entry is brought up to date when the popup opens,
    // so without this call the old hint would still stand. Only the hint is compared here, not
    // whether the entry is enabled, as no result has been loaded.
    c.openPopup(tab.get());
    EXPECT_NE(play->toolTip(), hint) << c.entry;
  }
}

} // namespace
