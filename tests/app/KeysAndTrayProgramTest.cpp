// The main window's tray click, window icon and tab change in the running
// program with its web search tabs: a single click on the tray icon brings
// the window back only when the settings say so, the window icon is the one
// the post-processing's busy indication chose, and a change to the queue's
// tab refreshes stale ages and shows the connections panel.
#include "../engine/QueueTestSupport.h"
#include "ProgramFixture.h"
#include "engine/queue/QueueModel.h"
#include "engine/ui/DownTree.h"
#include "engine/ui/DownloadQueueView.h"
#include "postprocess/PostProcessIndication.h"
#include "search/ui/SearchTabsWiring.h"
#include "shell/ui/LogTab.h"
#include "shell/ui/TrayIconImages.h"
#include "support/TestWaits.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTest>

namespace {

class KeysAndTray : public ProgramFixture {
protected:
  void startProgram(const QByteArray &settings = {}) {
    writeSettings(settings);
    start();
    host.Settings = &Options;
    host.MiscFolder = misc();
    host.NfoFolder = DataDir + QStringLiteral("NFO");
    host.NfoWindows = window->nfoWindows();
    search = std::make_unique<SearchTabsWiring>(*window, host);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, testWaitMs(5000)));
  }
  ~KeysAndTray() override {
    shutDown();
    search.reset();
  }

  SearchTabHost host;
  std::unique_ptr<SearchTabsWiring> search;
};

TEST_F(KeysAndTray, SingleTrayClickBringsTheWindowBackOnlyWhenSetSo) {
  struct Case {
    bool singleClick;
    QSystemTrayIcon::ActivationReason reason;
    bool shown;
  };
  const Case cases[] = {{false, QSystemTrayIcon::Trigger, false},
                        {true, QSystemTrayIcon::Trigger, true},
                        {false, QSystemTrayIcon::DoubleClick, true},
                        {true, QSystemTrayIcon::Context, false}};
  startProgram();
  QSystemTrayIcon *tray = window->trayicon();
  ASSERT_NE(tray, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.singleClick << " " << int(c.reason));
    Options.TraySingleClick = c.singleClick;
    window->hide(); // where the tray keeps it
    emit tray->activated(c.reason);
    QTest::qWait(20);
    EXPECT_EQ(window->isVisible(), c.shown);
  }
}

TEST_F(KeysAndTray, WindowIconFollowsThePostProcessingIndication) {
  startProgram();
  const auto picture = [](const QIcon &icon) {
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
  };
  const QImage own = picture(window->windowIcon());
  TPostProcessIndication indication(runtime.get());
  indication.ShowRepairing(false);
  EXPECT_EQ(picture(window->windowIcon()), picture(TrayIconImage("OrangeZ16", 0)));
  indication.ShowIdle();
  EXPECT_EQ(picture(window->windowIcon()), own);
  indication.ShowUnraring(true); // the setting keeps the task icon
  EXPECT_EQ(picture(window->windowIcon()), own);
  indication.ShowUnraring(false);
  EXPECT_EQ(picture(window->windowIcon()), picture(TrayIconImage("PurpleZ16", 0)));
  indication.ShowIdle();
  EXPECT_EQ(picture(window->windowIcon()), own);
}

TEST_F(KeysAndTray, TabChangeRefreshesStaleQueueAgesAndMovesTheConnectionsPanel) {
  startProgram();
  Options.Ageing = true;
  Options.Ageingtime = 60;
  Options.AutoShowHideConnectionPanel = true;
  QueueModel &queue = runtime->engine().queue();
  QueueTreeNode *c = queuetest::addCollection(queue, "Holiday", 1, 2);
  struct Case {
    int minutesSinceRefresh;
    bool refreshed;
  };
  for (const Case &k : {Case{120, true}, Case{59, false}, Case{60, true}}) {
    SCOPED_TRACE(k.minutesSinceRefresh);
    showTab(QStringLiteral("log_tabsheet"));
    EXPECT_FALSE(window->connectionPanel()->isVisible());
    c->AgeText = QStringLiteral("stale");
    queue.LastAgeRefresh = QDateTime::currentDateTime().addSecs(-60 * k.minutesSinceRefresh - 5);
    showTab(QStringLiteral("download_queue_tabsheet"));
    EXPECT_TRUE(window->connectionPanel()->isVisible());
    EXPECT_EQ(c->AgeText != QLatin1String("stale"), k.refreshed) << qPrintable(c->AgeText);
  }
}

} // namespace
