// The toolbars of every web search tab stand in a dock the user arranges:
// they can be moved, and the rows and positions their settings file keeps
// place them again at the next start, in the order of rows and, within a
// row, of positions.
#include "SearchTabFixture.h"
#include "foundation/IniFile.h"
#include "search/ui/TBinsearchform.h"
#include "search/ui/TNZBClubForm.h"
#include "search/ui/TNZBIndexform.h"
#include "search/ui/TNZBKingform.h"
#include "search/ui/TNZBSearchForm.h"

#include <QTest>
#include <QToolBar>

#include <functional>
#include <gtest/gtest.h>

namespace {

using SearchToolbarDock = SearchTabFixture;

TEST_F(SearchToolbarDock, EveryTabPlacesItsToolbarsWhereTheSettingsKeepThem) {
  struct Case {
    const char *file;
    const char *prefix;
    int bars;
    std::function<std::unique_ptr<WebSearchTab>()> make;
  };
  const Case cases[] = {
      {"binsearch_tab.zdk", "BSTB", 4, [this] { return std::make_unique<TBinsearchform>(host); }},
      {"NZBKing_tab.zdk", "NZBKingTB", 3, [this] { return std::make_unique<TNZBKingform>(host); }},
      {"nzbclub_tab.zdk", "nzbclubTB", 4, [this] { return std::make_unique<TNZBClubForm>(host); }},
      {"nzbindex_tab.zdk", "NZBidxTB", 4, [this] { return std::make_unique<TNZBIndexform>(host); }},
      {"nzbsearch_tab.zdk", "NZBSrchTB", 4,
       [this] { return std::make_unique<TNZBSearchForm>(host); }},
  };
  QDir().mkpath(host.MiscFolder);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    const QString prefix = QString::fromLatin1(c.prefix);
    const QString file = QDir(host.MiscFolder).filePath(QString::fromLatin1(c.file));
    // The last bar first in the top row, then the first bar; the others in
    // a row below, in reverse order.
    {
      IniFile ini;
      const auto place = [&](int n, int row, int pos) {
        ini.writeInteger(prefix, prefix + QStringLiteral("%1DockRow").arg(n), row);
        ini.writeInteger(prefix, prefix + QStringLiteral("%1DockPos").arg(n), pos);
      };
      place(c.bars, 0, 0);
      place(1, 0, 900);
      for (int n = 2; n < c.bars; ++n) {
        place(n, 40, 1000 - n);
      }
      ASSERT_TRUE(ini.save(file));
    }
    const auto bar = [](WebSearchTab &tab, const QString &name) {
      return tab.findChild<QToolBar *>(name);
    };
    const auto check = [&](WebSearchTab &tab) {
      QToolBar *first = bar(tab, prefix + QStringLiteral("1"));
      QToolBar *last = bar(tab, prefix + QString::number(c.bars));
      ASSERT_TRUE(first && last);
      EXPECT_TRUE(first->isMovable());
      EXPECT_EQ(first->y(), last->y());
      EXPECT_LT(last->x(), first->x());
      for (int n = 2; n < c.bars; ++n) {
        QToolBar *middle = bar(tab, prefix + QString::number(n));
        EXPECT_GT(middle->y(), first->y()) << n;
        if (n > 2) {
          EXPECT_LT(middle->x(), bar(tab, prefix + QString::number(n - 1))->x()) << n;
        }
      }
    };
    {
      const std::unique_ptr<WebSearchTab> tab = c.make();
      tab->resize(1400, 400);
      tab->LoadSettings(true);
      tab->show();
      QTest::qWait(30);
      check(*tab);
      tab->SaveSettings(true);
    }
    const std::unique_ptr<WebSearchTab> again = c.make();
    again->resize(1400, 400);
    again->LoadSettings(true);
    again->show();
    QTest::qWait(30);
    check(*again);
  }
}

} // namespace
