// An RSS feed as the user meets it in the real program: a feed whose timer is
// pressed at start-up is read from a loopback web server, its accepted item's
// zipped NZB is fetched from another host (without the feed's cookie),
// unpacked, imported into the filter line's folder and downloaded from the
// loopback news server with every byte right; after a restart the feed's
// items are still known, so nothing is fetched twice, and no query of a feed
// or NZB address reaches the log.
#include "BuildPaths.h"
#include "ProgramFixture.h"
#include "ProgramProcess.h"
#include "RssFeedFiles.h"
#include "foundation/LangConsts.h"
#include "foundation/Options.h"
#include "rss/RssDatabase.h"
#include "rss/RssFeed.h"
#include "rss/RssSetupEdit.h"
#include "rss/ui/RssPages.h"
#include "rss/ui/RssWiring.h"
#include "rss/ui/TRSSForm.h"
#include "stats/SqliteDatabase.h"
#include "support/ArchiveFixtures.h"
#include "support/LoopbackHttpServer.h"
#include "support/NewsServerProcess.h"
#include "support/SamplePosting.h"
#include "support/TestWaits.h"

#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>

#include <csignal>
#include <memory>

namespace {

QByteArray rssItem(const QByteArray &title, const QByteArray &link) {
  return "<item><title>" + title + "</title><link>" + link +
         "</link><description>a test item</description></item>";
}

class RssFeedProgram : public ProgramFixture {
protected:
  // rssdb.zdk with one enabled feed whose timer is pressed at start-up, as
  // the setup dialog saves it, and its filter lines.
  // The program started over the feeds of an older version whose item list
  // holds those bytes, with the feed tab's wiring (rss); the texts of the
  // boxes it shows.
  QStringList startOverOldItemList(const QByteArray &items) {
    writeServers(1, {1});
    writeSettings("[RSS]\r\nFavorites=Old feed!#!http://127.0.0.1:1/rss\r\nURL=Old feed\r\n");
    QFile list(misc() + "/rsstree.zdk");
    EXPECT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(items);
    list.close();
    start();
    rss = std::make_unique<RssWiring>(*window, misc(), [](const TNZBImportJob &) {});
    QTest::qWait(50);
    QStringList boxes;
    for (QMessageBox *box : window->findChildren<QMessageBox *>()) {
      boxes << box->text();
    }
    return boxes;
  }

  void writeFeed(const QString &urlLine, const QString &filter) {
    QString error;
    feedId = WriteRssFeed(misc(), QStringLiteral("Loopback feed"), urlLine, true, &error);
    ASSERT_GE(feedId, 0) << qPrintable(error);
    RssFeed stored(misc() + QLatin1Char('/') + RssDatabase::fileName(), feedId);
    stored.LoadFeedState();
    stored.setFilterText(filter);
    ASSERT_TRUE(stored.SaveFeedState());
  }

  QList<TRSSItemData> storedItems() const {
    return RssDatabase(misc() + QLatin1Char('/') + RssDatabase::fileName()).items(feedId);
  }

  // Runs until done() holds, keeping the web servers of this process served.
  bool waitFor(const std::function<bool()> &done, int timeoutMs) {
    return spinUntil([&] { return done() || !program.running(); }, timeoutMs) && done();
  }

  qint64 feedId = -1;
  ProgramProcess program;
  std::unique_ptr<RssWiring> rss; // set by startOverOldItemList
};

// The posting: two files and their PAR2 set, in parts of 100 kB.
TSampleLayout showLayout() {
  TSampleLayout layout;
  layout.Sizes = {300'000, 200'000};
  layout.PartSize = 100'000;
  layout.FirstSeed = 25;
  layout.BaseName = QStringLiteral("rss-show");
  layout.Par2Options = {QStringLiteral("-r10"), QStringLiteral("-n1"), QStringLiteral("-s32768")};
  return layout;
}

TEST_F(RssFeedProgram, AcceptedItemIsDownloadedOnceAndItsStateSurvivesARestart) {
  SamplePosting posting(home.filePath(QStringLiteral("posting")), showLayout());
  QString error;
  ASSERT_TRUE(posting.build(&error)) << qPrintable(error);
  if (!posting.hasPar2()) {
    GTEST_SKIP() << "par2 is not installed";
  }
  NewsServerProcess news;
  news.addSpool(posting.spoolFolder());
  for (const auto &p : posting.postings()) {
    news.addPosting(p, SamplePosting::Group);
  }
  ASSERT_TRUE(news.start()) << qPrintable(news.errorString());

  // The feed on 127.0.0.1 carries a key in its query and a login cookie; the
  // NZB, zipped, lies on 127.0.0.2, another host.
  LoopbackHttpServer feedHost;
  ASSERT_TRUE(feedHost.start());
  LoopbackHttpServer nzbHost;
  ASSERT_TRUE(nzbHost.start(QHostAddress(QStringLiteral("127.0.0.2"))));
  const QByteArray nzbPath = "/get/show.zip?apikey=NZBSECRET";
  const QByteArray feedPath = "/feed.xml?apikey=FEEDSECRET";
  QFile nzb(posting.nzbPath());
  ASSERT_TRUE(nzb.open(QIODevice::ReadOnly));
  const QString zip = home.filePath(QStringLiteral("show.zip"));
  ASSERT_TRUE(writeZipFixture(zip, {{"Wanted.Show.nzb", nzb.readAll()}}));
  QFile zipped(zip);
  ASSERT_TRUE(zipped.open(QIODevice::ReadOnly));
  nzbHost.setRoute(nzbPath, 200, zipped.readAll());
  feedHost.setRoute(feedPath, 200,
                    "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>t</title>" +
                        rssItem("Wanted.Show.S01E01", nzbHost.baseUrl() + nzbPath) +
                        rssItem("Other.Thing.S01E01", nzbHost.baseUrl() + "/get/other.nzb") +
                        "</channel></rss>");

  writeServers(news.port(), {2});
  writeSettings();
  const QString folder = downloads() + QStringLiteral("/rss");
  writeFeed(QString::fromLatin1(feedHost.baseUrl() + feedPath) +
                QStringLiteral(":COOKIE:login=abc"),
            QStringLiteral("; the wanted show only\r\nwanted.show* | A | ") + folder +
                QStringLiteral("/%NZBSUBJECT\r\n"));

  ASSERT_TRUE(program.start({QStringLiteral("/connect")}));
  const QString show = folder + QStringLiteral("/Wanted.Show.S01E01");
  const auto downloaded = [&] {
    for (const TSampleFile &f : posting.files()) {
      const QString path = show + QLatin1Char('/') + f.name;
      if (!f.name.endsWith(QLatin1String(".par2")) &&
          (QFileInfo(path).size() != f.size || fileCrc(path) != f.crc32)) {
        return false;
      }
    }
    return true;
  };
  ASSERT_TRUE(waitFor(downloaded, 60000))
      << "files: " << qPrintable(filesBelow(downloads()).join(' ')) << "\n"
      << qPrintable(program.output()) << qPrintable(todaysLog(home.dataFolder()));
  ASSERT_EQ(feedHost.requestsFor(feedPath).size(), 1);
  ASSERT_EQ(nzbHost.requestsFor(nzbPath).size(), 1);
  EXPECT_TRUE(feedHost.requestsFor(feedPath)[0].contains("Cookie: login=abc"));
  EXPECT_FALSE(nzbHost.requestsFor(nzbPath)[0].contains("Cookie:"))
      << nzbHost.requestsFor(nzbPath)[0].constData();
  EXPECT_TRUE(nzbHost.requestsFor("/get/other.nzb").isEmpty()) << "the denied item is not fetched";
  ASSERT_TRUE(program.terminate(30000));

  // What the feed tab wrote on its way out: both items, judged.
  QList<TRSSItemData> items = storedItems();
  ASSERT_EQ(items.size(), 2);
  EXPECT_EQ(items[0].Name, QStringLiteral("Wanted.Show.S01E01"));
  EXPECT_EQ(items[0].RowState, TRSSItemData::Accepted);
  EXPECT_EQ(items[1].RowState, TRSSItemData::Denied);

  // The restart reads the feed again and finds nothing new.
  ASSERT_TRUE(program.start({QStringLiteral("/connect")}));
  ASSERT_TRUE(waitFor([&] { return feedHost.requestsFor(feedPath).size() == 2; }, 30000))
      << qPrintable(program.output());
  spinFor(3000); // time for a wrong fetch to show
  EXPECT_EQ(nzbHost.requestsFor(nzbPath).size(), 1);
  ASSERT_TRUE(program.terminate(30000));
  EXPECT_EQ(storedItems().size(), 2);
  EXPECT_EQ(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("Wanted.Show.S01E01")});
  EXPECT_TRUE(downloaded());

  const QString log = todaysLog(home.dataFolder());
  EXPECT_TRUE(log.contains(QStringLiteral("[RSS]"))) << qPrintable(log);
  EXPECT_FALSE(log.contains(QStringLiteral("SECRET"))) << qPrintable(log);
}

// A kill right after a refresh accepted an item: the item is already in the
// database, so the next start knows it and does not fetch its NZB again.
TEST_F(RssFeedProgram, KilledAfterAnAcceptedItemDoesNotFetchItAgain) {
  NewsServerProcess news;
  ASSERT_TRUE(news.start()) << qPrintable(news.errorString());
  LoopbackHttpServer feedHost;
  ASSERT_TRUE(feedHost.start());
  const QByteArray nzbPath = "/get/wanted.nzb";
  feedHost.setRoute(nzbPath, 200,
                    "<nzb><file poster=\"p\" date=\"1700000000\" subject=\"w.bin (1/1)\">"
                    "<groups><group>a.b</group></groups><segments><segment bytes=\"10\" "
                    "number=\"1\">w@h</segment></segments></file></nzb>");
  const QByteArray feedPath = "/feed.xml";
  feedHost.setRoute(feedPath, 200,
                    "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>t</title>" +
                        rssItem("Wanted.Show.S01E02", feedHost.baseUrl() + nzbPath) +
                        "</channel></rss>");
  writeServers(news.port(), {1});
  writeSettings();
  writeFeed(QString::fromLatin1(feedHost.baseUrl() + feedPath),
            QStringLiteral("wanted.show* | A\r\n"));

  ASSERT_TRUE(program.start({}));
  ASSERT_TRUE(waitFor([&] { return feedHost.requestsFor(nzbPath).size() == 1; }, 30000))
      << qPrintable(program.output());
  program.kill();
  const QList<TRSSItemData> items = storedItems();
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items[0].RowState, TRSSItemData::Accepted);

  ASSERT_TRUE(program.start({}));
  ASSERT_TRUE(waitFor([&] { return feedHost.requestsFor(feedPath).size() == 2; }, 30000))
      << qPrintable(program.output());
  spinFor(3000); // time for a wrong fetch to show
  EXPECT_EQ(feedHost.requestsFor(nzbPath).size(), 1);
  ASSERT_TRUE(program.terminate(30000));
}

// In the running program a feed row queued by hand, with the name prompt on,
// is named in the program's "Enter name" window; Cancel queues nothing.
// The feeds of an older version whose item list is an empty file: the first
// start converts them without an error box, the feed tab opens, and the old
// files go, so the next start has nothing to convert.
TEST_F(RssFeedProgram, AnEmptyOldItemListConvertsWithoutAWord) {
  const QStringList boxes = startOverOldItemList(QByteArray());
  EXPECT_TRUE(boxes.isEmpty()) << qPrintable(boxes.join(" | "));
  ASSERT_EQ(rss->pages()->RSSForms().size(), 1);
  EXPECT_EQ(rss->pages()->RSSForms()[0]->FeedName(), QStringLiteral("Old feed"));
  EXPECT_TRUE(QFile::exists(misc() + QLatin1Char('/') + RssDatabase::fileName()));
  EXPECT_FALSE(QFile::exists(misc() + "/rsstree.zdk"));
  runtime->terminate();
}

// The window of the program built in this process, over the same files.
class RssFeedWindow : public RssFeedProgram {};

// A damaged old item list (too short for its first record) is named in one
// box, both lines of main_errormsg5, in the language of the moment; the feeds
// then start empty and the old files stay.
TEST_F(RssFeedWindow, ADamagedOldItemListIsNamedInOneBoxOfTwoLines) {
  const QStringList boxes = startOverOldItemList(QByteArray("\x01\x02", 2));
  ASSERT_EQ(boxes, QStringList{LangText(LangConst::main_errormsg5)});
  const QStringList lines = boxes.first().split(QRegularExpression(QStringLiteral("\\r?\\n")));
  ASSERT_EQ(lines.size(), 2) << qPrintable(boxes.first());
  EXPECT_FALSE(lines[0].trimmed().isEmpty());
  EXPECT_FALSE(lines[1].trimmed().isEmpty());
  EXPECT_TRUE(rss->pages()->RSSForms().isEmpty());
  EXPECT_TRUE(QFile::exists(misc() + "/rsstree.zdk"));
  runtime->terminate();
}

// The real program, started twice over the feeds of an older version whose
// item list is damaged: the first start says in its log that they were not
// carried over and starts with an empty feed database, keeping the old
// files; the second start does not try again.
TEST_F(RssFeedProgram, ADamagedOldItemListIsTriedOnlyAtTheFirstStart) {
  writeServers(1, {1});
  writeSettings("[RSS]\r\nFavorites=Old feed!#!http://127.0.0.1:1/rss\r\nURL=Old feed\r\n");
  QFile list(misc() + "/rsstree.zdk");
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  list.write(QByteArray("\x01\x02", 2));
  list.close();
  const auto answers = [] {
    QProcess client;
    client.start(QStringLiteral(ZENDRIK_BINARY_DIR "/tools/zendrik-remote/zendrik-remote"),
                 {QStringLiteral("MINF")});
    return client.waitForFinished(testWaitMs(10000)) &&
           client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
  };
  const QString notCarried = QStringLiteral("The older RSS settings were not carried over");
  for (int run = 1; run <= 2; ++run) {
    ProgramProcess program;
    ASSERT_TRUE(program.start({}));
    ASSERT_TRUE(spinUntil([&] { return !program.running() || answers(); }, 30000))
        << qPrintable(program.output());
    ASSERT_TRUE(program.terminate(30000, SIGTERM)) << qPrintable(program.output());
    EXPECT_EQ(program.exitCode(), 0) << qPrintable(program.output());
    const QString log = todaysLog(home.dataFolder());
    EXPECT_EQ(log.count(notCarried), 1) << "run " << run << '\n' << qPrintable(log);
    EXPECT_TRUE(QFile::exists(misc() + "/rsstree.zdk"));
    const RssDatabase feeds(misc() + QLatin1Char('/') + RssDatabase::fileName());
    EXPECT_TRUE(feeds.feeds(false).isEmpty());
  }
}

TEST_F(RssFeedProgram, RowQueuedByHandIsNamedInTheEnterNameWindow) {
  writeServers(1, {1});
  writeSettings();
  writeFeed(QStringLiteral("http://127.0.0.1:1/rss"), QString());
  {
    RssFeed stored(misc() + QLatin1Char('/') + RssDatabase::fileName(), feedId);
    stored.LoadFeedState();
    TRSSItemData row;
    row.Name = QStringLiteral("Plain.Listed.Item.2026");
    row.Link = QStringLiteral("http://127.0.0.1:1/item.nzb");
    row.Date = QDateTime::currentDateTime();
    stored.appendRow(row);
    ASSERT_TRUE(stored.SaveFeedState());
  }
  start();
  RssWiring rss(*window, misc(), [](const TNZBImportJob &) {});
  ASSERT_EQ(rss.pages()->RSSForms().size(), 1);
  TRSSForm &tab = *rss.pages()->RSSForms()[0];
  QTreeView *list = tab.list();
  list->selectionModel()->select(list->model()->index(0, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  const bool prompt = Options.PromptForName;
  Options.PromptForName = true;
  QString shown;
  QTimer closer;
  closer.setInterval(30);
  QObject::connect(&closer, &QTimer::timeout, [&shown] {
    if (QWidget *modal = QApplication::activeModalWidget()) {
      shown = QString::fromLatin1(modal->metaObject()->className());
      modal->close();
    }
  });
  closer.start();
  tab.Addtoqueue1Click(0);
  closer.stop();
  Options.PromptForName = prompt;
  EXPECT_EQ(shown, QStringLiteral("EnterNameDialog"));
  // Cancelled: no NZB fetch waits (the feed's own refresh may).
  for (const TRSSRecord &r : tab.fetcher().workQueue()) {
    EXPECT_NE(r.Kind, TRSSRecord::NzbFetch) << qPrintable(r.Url);
  }
  runtime->terminate();
}

} // namespace
