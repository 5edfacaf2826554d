// The tabs at the program's start, in main()'s order: a tab out of sight
// does its work a moment after the window's first paint, without being
// visited; a tab in sight from the start (here the RSS tab, undocked at the
// last exit) comes up whole at its first picture.
#include "RssFeedFiles.h"
#include "WiredProgram.h"
#include "rss/ui/RssPages.h"
#include "rss/ui/TRSSForm.h"

namespace {

class StartupTabs : public WiredProgram {
protected:
  // rssdb.zdk with one enabled feed that is never read (no timer).
  void writeQuietFeed() {
    QString error;
    ASSERT_GE(WriteRssFeed(misc(), QStringLiteral("Quiet feed"),
                           QStringLiteral("http://127.0.0.1:1/rss"), false, &error),
              0)
        << qPrintable(error);
  }

  int feedTabs() const { return int(tabs->rss->pages()->RSSForms().size()); }
};

struct FeedStart {
  const char *name;
  QByteArray settings;
  bool inSight; // the feed tab is there once the window has been shown
};

const FeedStart FeedStarts[] = {
    {"the RSS tab behind the queue", "", false},
    {"the RSS tab in a window of its own", "[Undocked tabs]\r\nrss=1\r\n", true},
};

TEST_F(StartupTabs, TheFeedsOpenAtOnceInSightAndAfterTheFirstPaintOutOfSight) {
  for (const FeedStart &c : FeedStarts) {
    SCOPED_TRACE(c.name);
    writeQuietFeed();
    writeSettings(c.settings);
    startShowing();
    ASSERT_FALSE(HasFatalFailure());
    // Shown, and not painted yet: only a tab in sight has built its feed.
    EXPECT_EQ(feedTabs(), c.inSight ? 1 : 0);
    QWidget *sheet = window->tabSheet(QStringLiteral("rss_tabsheet"));
    EXPECT_EQ(!sheet->isVisible() && window->undockedWindow(sheet->objectName()) != nullptr,
              c.inSight);
    // Without a visit the feed opens soon after the first paint.
    EXPECT_TRUE(spinUntil([&] { return feedTabs() == 1; }, 5000));
    EXPECT_EQ(feedTabs(), 1);
    // Visited, the tab shows that feed's page.
    if (!c.inSight) {
      window->mainpagecontrol()->setCurrentWidget(sheet);
    }
    EXPECT_TRUE(spinUntil(
        [&] {
          return tabs->rss->pages()->RSSForms().value(0) &&
                 tabs->rss->pages()->RSSForms().value(0)->isVisible();
        },
        5000));
    stop();
    QFile::remove(misc() + QLatin1Char('/') + RssDatabase::fileName());
  }
}

} // namespace
