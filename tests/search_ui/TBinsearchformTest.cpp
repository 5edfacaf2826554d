// The Binsearch tab against a loopback server that serves pages shaped like
// the service's; pictures of the tab go to <build>/screenshots.
#include "search/ui/TBinsearchform.h"

#include "SearchTabFixture.h"
#include "engine/nzb/NzbNames.h"
#include "foundation/FileNames.h"
#include "foundation/IniFile.h"
#include "foundation/Options.h"
#include "shell/ui/TNFOform.h"
#include "support/MicrosocksProcess.h"
#include "support/Screenshots.h"
#include "support/SearchServicePages.h"
#include "support/TestWaits.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using SearchServicePages::BinsearchRow;

namespace {

// Drives a real TBinsearchform against the loopback server of SearchTabFixture and checks what the
// user would see and what the server was asked. A test first registers a page under the exact path
// and query the tab will request, then presses a button or menu action by its object name and lets
// the event loop run until requestFinished or the awaited state. After that it compares the
// recorded requests, the tree model, the status text and the import jobs collected by the fixture.
// Options and the folders of host are shared between test and form, so a test that needs a
// particular setting changes it before the step that uses it.
const QByteArray BinsearchQueryPath =
    "/index.php/?server=1&max=25&adv_age=14&q=a+b&m=&adv_sort=date&xminsize=&xmaxsize=";

// Three rows that differ in what the tests look at. Row a keeps the default id, which shows up as
// 100 in the posted forms, and is the one given an NFO and a collection link; b is marked as
// needing a password; c is a single post without a file count. Subjects, sizes and links carry
// HTML entities, so the tests also see whether the tab decodes them.
QList<BinsearchRow> sampleBinsearchRows() {
  BinsearchRow a;
  a.Subject = QStringLiteral("Movie &amp; Sound [1/5]");
  a.Parts = QStringLiteral("45 / 50");
  a.NfoLink = QStringLiteral("/viewnfo.php?id=100&amp;server=");
  a.CollectionLink = QStringLiteral("/?b=Movie&amp;g=alt.binaries.test");
  BinsearchRow b;
  b.Id = QStringLiteral("200");
  b.Subject = QStringLiteral("Locked.Release");
  b.Extra = QStringLiteral(" requires password");
  b.Size = QStringLiteral("700&nbsp;MB");
  BinsearchRow c;
  c.Id = QStringLiteral("300");
  c.Subject = QStringLiteral("Single.Post.nfo");
  c.Files = QString();
  c.Size = QStringLiteral("12&nbsp;kB");
  c.Age = QStringLiteral("5h");
  return {a, b, c};
}

class BinsearchTab : public SearchTabFixture {
protected:
  // The base class comes first because the form is built on its host and pointed at its server.
  void SetUp() override {
    SearchTabFixture::SetUp();
    form = std::make_unique<TBinsearchform>(host);
    form->setServiceUrl(QString::fromLatin1(server.baseUrl()));
    form->resize(1100, 420);
  }
  // The form goes before the base fixture, whose host it was built on.
  void TearDown() override {
    form.reset();
    SearchTabFixture::TearDown();
  }

  // Presses a button and returns once its request has finished. The spy's wait() looks for an
  // emission that comes after the call, so this suits only requests that end through the event
  // loop, not ones that finish inside click(). A failed ASSERT leaves just this helper; the
  // calling test goes on.
  void click(const char *name) {
    auto *b = form->findChild<QToolButton *>(QString::fromLatin1(name));
    ASSERT_TRUE(b) << name;
    ASSERT_TRUE(b->isEnabled()) << name;
    QSignalSpy done(form.get(), &TBinsearchform::requestFinished);
    b->click();
    ASSERT_TRUE(done.wait(testWaitMs(10000))) << name;
  }
  // The same for an action of the popup menu. BS_popupPopup runs first so that the enabled check
  // reads the action as that handler leaves it.
  void trigger(const char *action) {
    form->BS_popupPopup();
    QAction *a = form->popupAction(QString::fromLatin1(action));
    ASSERT_TRUE(a && a->isEnabled()) << action;
    QSignalSpy done(form.get(), &TBinsearchform::requestFinished);
    a->trigger();
    ASSERT_TRUE(done.wait(testWaitMs(10000))) << action;
  }
  void search(const QString &text) {
    form->searchBox()->setEditText(text);
    click("BS_searchbutton");
  }
  QString status() const { return form->statusLabel()->text(); }
  // The name must belong to an existing child, as the result of findChild is used directly.
  bool enabled(const char *name) const {
    return form->findChild<QWidget *>(QString::fromLatin1(name))->isEnabled();
  }
  std::unique_ptr<TBinsearchform> form;
};

TEST_F(BinsearchTab, SearchPagesForwardAndBack) {
  // The two flags decide which paging buttons the page offers: false and true here give a disabled
  // Previous and an enabled Next.
  server.setRoute(BinsearchQueryPath, 200,
                  SearchServicePages::binsearchSearchPage(sampleBinsearchRows(), false, true));
  // A page holds 25 results (max=25), so the second one is the same query with min=25 added. It is
  // a route of its own, which lets the test count its requests apart from the first page's.
  server.setRoute(
      BinsearchQueryPath + "&min=25", 200,
      SearchServicePages::binsearchSearchPage({sampleBinsearchRows().first()}, true, false));
  search(QStringLiteral("a b"));
  ASSERT_EQ(server.requestsFor(BinsearchQueryPath).size(), 1);
  // The Referer follows the way a browser would go: the site's root for the first search, then the
  // address of the first result page for Next.
  EXPECT_TRUE(server.requestsFor(BinsearchQueryPath)
                  .first()
                  .contains("Referer: " + server.baseUrl() + "/\r\n"));
  EXPECT_EQ(form->tree()->model()->rowCount(), 3);
  EXPECT_EQ(status(), "1/???");
  EXPECT_FALSE(enabled("BS_prevbutton"));
  EXPECT_TRUE(enabled("BS_nextbutton"));
  EXPECT_EQ(form->findChild<QToolButton *>("BS_searchbutton")->text(), "Search");
  EXPECT_EQ(form->searchBox()->itemText(0), "a b"); // the history

  const QModelIndex files = form->tree()->model()->index(0, 2);
  EXPECT_EQ(files.data().toString(), "7");
  // The completeness in percent, worked out from the parts of the first row: 45 of 50 gives 90.0.
  EXPECT_EQ(form->tree()->model()->index(0, 6).data().toString(), "90.0");

  click("BS_nextbutton");
  ASSERT_EQ(server.requestsFor(BinsearchQueryPath + "&min=25").size(), 1);
  EXPECT_TRUE(server.requestsFor(BinsearchQueryPath + "&min=25")
                  .first()
                  .contains("Referer: " + server.baseUrl() + BinsearchQueryPath + "\r\n"));
  EXPECT_EQ(status(), "2/???");
  EXPECT_EQ(form->tree()->model()->rowCount(), 1);
  EXPECT_TRUE(enabled("BS_prevbutton"));
  EXPECT_FALSE(enabled("BS_nextbutton"));

  // Going back from page two asks for min=0 explicitly and not for the first address without min,
  // so this path needs its own route.
  server.setRoute(BinsearchQueryPath + "&min=0", 200,
                  SearchServicePages::binsearchSearchPage(sampleBinsearchRows()));
  click("BS_prevbutton");
  EXPECT_EQ(server.requestsFor(BinsearchQueryPath + "&min=0").size(), 1);
  EXPECT_EQ(status(), "1/???");
}

TEST_F(BinsearchTab, FailuresAndBrokenPages) {
  // Each case pairs an answer with the status text it must lead to. A 404 is shown as aborted and
  // a 500 as a transfer error, while a 200 whose body holds no result list counts as no results,
  // even when that body is 5 MiB of one letter.
  struct {
    int status;
    QByteArray body;
    QString text;
  } cases[] = {
      {404, "gone", LangText(LangConst::str_aborted)},
      {500, "oops", LangText(LangConst::str_errorduringtransfer)},
      {200, "<html>maintenance</html>", LangText(LangConst::str_noresults)},
      {200, QByteArray(5 * 1024 * 1024, 'x'), LangText(LangConst::str_noresults)},
  };
  // One form goes through all the cases, so each search also proves that the failure before it
  // left the tab usable.
  for (const auto &c : cases) {
    server.setRoute(BinsearchQueryPath, c.status, c.body);
    search(QStringLiteral("a b"));
    EXPECT_TRUE(showsStatus(status(), c.text)) << c.status << " " << qPrintable(status());
    EXPECT_TRUE(enabled("BS_searchbutton"));
    EXPECT_FALSE(enabled("BS_abortbutton"));
    EXPECT_FALSE(form->busy());
    EXPECT_EQ(form->tree()->model()->rowCount(), 0);
    EXPECT_FALSE(takeLog().isEmpty()) << c.status; // every failure leaves a line in the log
  }
  // Abort ends a request that gets no answer.
  server.setSilent(BinsearchQueryPath);
  form->searchBox()->setEditText(QStringLiteral("a b"));
  QSignalSpy done(form.get(), &TBinsearchform::requestFinished);
  form->findChild<QToolButton *>("BS_searchbutton")->click();
  EXPECT_TRUE(form->busy());
  EXPECT_EQ(form->findChild<QToolButton *>("BS_searchbutton")->text(), "--");
  form->findChild<QToolButton *>("BS_abortbutton")->click();
  // Abort may emit requestFinished while click() is still running. The spy has counted it by then,
  // but wait() would only see a later one, so the count is looked at first.
  ASSERT_TRUE(done.count() > 0 || done.wait(testWaitMs(5000)));
  EXPECT_EQ(status(), LangText(LangConst::str_aborted));
  EXPECT_FALSE(form->busy());
}

TEST_F(BinsearchTab, ChosenRowsBecomeImportJobs) {
  server.setRoute(BinsearchQueryPath, 200,
                  SearchServicePages::binsearchSearchPage(sampleBinsearchRows()));
  search(QStringLiteral("a b"));
  form->selectRecords({0, 2});
  // The chosen ids travel in the body of the POST, so one route serves any selection.
  server.setRoute("/fcgi/nzb.fcgi?server=", 200, SearchServicePages::nzbDocument());
  trigger("BS_addasfirstpausedmenuitem");
  ASSERT_EQ(jobs.size(), 1);
  const QList<QByteArray> posts = server.requestsFor("/fcgi/nzb.fcgi?server=");
  ASSERT_EQ(posts.size(), 1);
  EXPECT_TRUE(posts.first().startsWith("POST "));
  // Records 0 and 2 have the ids 100 and 300. Both go into one form, in one request, and so give a
  // single job.
  EXPECT_TRUE(posts.first().endsWith("\r\n\r\naction=nzb&100=on&300=on"));
  const TNZBImportJob &job = jobs.first();
  // The job is named after the first chosen row, with &amp; already decoded. The expected name is
  // built with the same two functions and the current Options, so the test holds for whatever
  // those settings make of spaces and special characters.
  const QString name = SafeFileName(Newzbinunderscore(QStringLiteral("Movie & Sound [1/5]"),
                                                      TImportSettings::fromOptions(Options)));
  EXPECT_EQ(job.Name, name);
  EXPECT_TRUE(job.First);
  EXPECT_TRUE(job.Paused);
  EXPECT_FALSE(job.Play);
  EXPECT_FALSE(job.NoRefund);
  EXPECT_EQ(job.NzbPath, host.NzbFolder + QLatin1Char('/') + name + QStringLiteral(".nzb"));
  EXPECT_TRUE(QFile::exists(job.NzbPath));
  EXPECT_TRUE(job.DownloadDir.startsWith(Options.DownloadDir));

  // Play: "fn".
  form->selectRecords({2});
  // Play is expected to put the job at the front of the queue as well, so both flags are checked.
  trigger("BS_playnzbmenuitem");
  ASSERT_EQ(jobs.size(), 2);
  EXPECT_TRUE(jobs.last().First);
  EXPECT_TRUE(jobs.last().Play);
}

TEST_F(BinsearchTab, AnErrorPageSavedAsNzbIsRefusedWithAMessage) {
  server.setRoute(BinsearchQueryPath, 200,
                  SearchServicePages::binsearchSearchPage(sampleBinsearchRows()));
  search(QStringLiteral("a b"));
  form->selectRecords({2});
  // The status is 200, so only the content can tell that this is no NZB. The tab must look at the
  // body before it queues a job or leaves a file in the folder.
  server.setRoute("/fcgi/nzb.fcgi?server=", 200,
                  "<html><body>You reached the daily limit</body></html>");
  trigger("BS_addtoqueuemenuitem");
  EXPECT_TRUE(jobs.isEmpty());
  EXPECT_TRUE(QDir(host.NzbFolder).entryList(QDir::Files).isEmpty());
  // The message has a placeholder that is filled in at run time, so only the part in front of the
  // first % is compared.
  EXPECT_TRUE(
      status().contains(LangText(LangConst::rss_not_an_nzb).section(QLatin1Char('%'), 0, 0)))
      << status().toStdString();
  const QStringList log = takeLog();
  ASSERT_FALSE(log.isEmpty());
  EXPECT_TRUE(log.last().contains(QStringLiteral("not queued")));
  EXPECT_FALSE(log.last().contains(QStringLiteral("server="))); // no query in the log
}

TEST_F(BinsearchTab, SeparateDownloadsGetNumberedNamesAndFolders) {
  server.setRoute(BinsearchQueryPath, 200,
                  SearchServicePages::binsearchSearchPage(sampleBinsearchRows()));
  search(QStringLiteral("a b"));
  server.setRoute("/fcgi/nzb.fcgi?server=", 200, SearchServicePages::nzbDocument());
  form->popupAction("bs_separatedownload_menuitem")->setChecked(true);
  // setChecked() changes the state without emitting triggered, so the menu handler is called by
  // hand. It is what puts the text checked next into the status line.
  form->bs_separatedownload_menuitemClick();
  EXPECT_EQ(status(), LangText(LangConst::str_separate_dwnlds_on));
  form->selectRecords({0, 2});
  form->BS_popupPopup();
  // Triggered directly and not through trigger(), which returns after the first requestFinished,
  // while this run makes one request for each chosen row.
  form->popupAction("BS_addtoqueuemenuitem")->trigger();
  QTRY_COMPARE_WITH_TIMEOUT(jobs.size(), 2, testWaitMs(10000));
  // Leaves time for a surplus third job to turn up before the count is checked again.
  QTest::qWait(50);
  EXPECT_EQ(jobs.size(), 2);
  // The second job takes the first one's name with (2) added and not the subject of its own row;
  // its folder is numbered in the same way.
  EXPECT_EQ(jobs[1].Name, jobs[0].Name + QStringLiteral("(2)"));
  EXPECT_TRUE(jobs[1].DownloadDir.endsWith(QStringLiteral("(2)/")));
  const QList<QByteArray> posts = server.requestsFor("/fcgi/nzb.fcgi?server=");
  ASSERT_EQ(posts.size(), 2);
  EXPECT_TRUE(posts[0].endsWith("action=nzb&100=on"));
  EXPECT_TRUE(posts[1].endsWith("action=nzb&300=on"));
}

// Abort during a run of separate downloads ends the run: the id in flight
// is not queued, no further id is asked for, and the tab is idle, so the
// next Search lists its results.
TEST_F(BinsearchTab, AbortEndsARunOfSeparateDownloads) {
  server.setRoute(BinsearchQueryPath, 200,
                  SearchServicePages::binsearchSearchPage(sampleBinsearchRows()));
  search(QStringLiteral("a b"));
  const QByteArray nzbPath = "/fcgi/nzb.fcgi?server=";
  server.setRoute(nzbPath, 200, SearchServicePages::nzbDocument());
  // The server keeps its answer back until release(), which leaves the first of the three ids in
  // flight when Abort is pressed.
  server.hold(nzbPath);
  form->popupAction("bs_separatedownload_menuitem")->setChecked(true);
  form->selectRecords({0, 1, 2});
  form->BS_popupPopup();
  form->popupAction("BS_addtoqueuemenuitem")->trigger();
  // Abort is pressed only after the first request has reached the server; pressed earlier, it
  // would not test an id in flight.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return server.requestsFor(nzbPath).size() == 1; }, testWaitMs(5000)));
  ASSERT_TRUE(form->busy());
  form->findChild<QToolButton *>("BS_abortbutton")->click();
  // Checked right after the click, with no event loop in between: Abort has to leave the tab idle
  // before it returns.
  EXPECT_FALSE(form->busy());
  EXPECT_FALSE(form->http().busy()) << "no request of the run is left in flight";
  server.release();
  // Gives the late answer and a possible request for the next id time to show up, since the checks
  // below expect that nothing more happens.
  QTest::qWait(300);
  EXPECT_EQ(server.requestsFor(nzbPath).size(), 1);
  EXPECT_TRUE(jobs.isEmpty());
  EXPECT_EQ(status(), LangText(LangConst::str_aborted));
  server.setRoute(BinsearchQueryPath, 200,
                  SearchServicePages::binsearchSearchPage(sampleBinsearchRows()));
  search(QStringLiteral("a b"));
  EXPECT_EQ(form->tree()->model()->rowCount(), 3);
  EXPECT_EQ(status(), "1/???");
  EXPECT_TRUE(jobs.isEmpty());
}

// Browse stays offered for the chosen group after a request that failed or
// was aborted.
TEST_F(BinsearchTab, BrowseComesBackAfterAFailedOrAbortedRequest) {
  server.setRoute("/groups.php", 200,
                  SearchServicePages::binsearchGroupList({"alt.binaries.test", "a.b.x"}, 1));
  click("bs_fetchbutton");
  // Entry 0 stands for all groups, which cannot be browsed; entry 1 is the first group of the
  // list.
  form->findChild<QComboBox *>("BS_groupscombo")->setCurrentIndex(1);
  ASSERT_TRUE(enabled("BS_browsebutton"));
  server.setAnswer(500, "oops");
  search(QStringLiteral("a b"));
  EXPECT_TRUE(showsStatus(status(), LangText(LangConst::str_errorduringtransfer)))
      << qPrintable(status());
  EXPECT_TRUE(enabled("BS_browsebutton"));
  // The second word of a request line is its path, as in "GET /path HTTP/1.1". Taking it from the
  // last request spares the test from spelling out the address of a search within a group.
  server.setSilent(server.requests().last().split(' ').value(1)); // the same search
  form->searchBox()->setEditText(QStringLiteral("a b"));
  QSignalSpy done(form.get(), &TBinsearchform::requestFinished);
  form->findChild<QToolButton *>("BS_searchbutton")->click();
  EXPECT_TRUE(enabled("BS_browsebutton")); // a search does not hold it
  form->findChild<QToolButton *>("BS_abortbutton")->click();
  ASSERT_TRUE(done.count() > 0 || done.wait(testWaitMs(5000)));
  EXPECT_TRUE(enabled("BS_browsebutton"));
}

// While a request runs, Browse and Fetch are held only by a group list,
// and Fetch also by Previous, also when another group is chosen meanwhile;
// pressed during a search, Browse replaces it.
TEST_F(BinsearchTab, OnlyAGroupListHoldsBrowseAndFetch) {
  server.setRoute("/groups.php", 200,
                  SearchServicePages::binsearchGroupList({"alt.binaries.test", "a.b.x"}, 1));
  click("bs_fetchbutton");
  form->findChild<QComboBox *>("BS_groupscombo")->setCurrentIndex(1);
  // The search's address for the chosen group, as the tab asks for it.
  search(QStringLiteral("a b"));
  const QByteArray query = server.requests().last().split(' ').value(1);
  // Both flags are set so that every answer keeps Previous and Next enabled, and the cases below
  // can press them one after the other.
  const QByteArray paged =
      SearchServicePages::binsearchSearchPage(sampleBinsearchRows(), true, true);
  for (const QByteArray &path : {query, query + "&min=25", query + "&min=0"}) {
    server.setRoute(path, 200, paged);
  }
  // Returns a function that presses the button later, so that the table can be filled before any
  // request starts.
  const auto press = [this](const char *name) {
    return [this, name] { form->findChild<QToolButton *>(QString::fromLatin1(name))->click(); };
  };
  // The order of the cases matters: the search opens page one, Next leads to min=25, and Previous
  // from there asks for min=0.
  const struct {
    const char *name;
    std::function<void()> start;
    QByteArray path; // its request, held by the server while the buttons are read
    bool browse;
    bool fetch;
  } cases[] = {
      {"search", press("BS_searchbutton"), query, true, true},
      {"next", press("BS_nextbutton"), query + "&min=25", true, true},
      {"previous", press("BS_prevbutton"), query + "&min=0", true, false},
      {"group list", press("bs_fetchbutton"), "/groups.php", false, false},
  };
  form->searchBox()->setEditText(QStringLiteral("a b"));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // The hold is set before the press, so the request cannot finish while the buttons are being
    // read.
    server.hold(c.path);
    c.start();
    ASSERT_TRUE(form->busy());
    EXPECT_EQ(enabled("BS_browsebutton"), c.browse);
    EXPECT_EQ(enabled("bs_fetchbutton"), c.fetch);
    // Another group chosen while the request runs: all groups, then one.
    auto *groups = form->findChild<QComboBox *>("BS_groupscombo");
    // Choosing a group sets the state of Browse anew. Going to entry 0 and back to 1 shows that
    // this neither offers Browse during a group list nor takes it away during the other requests.
    groups->setCurrentIndex(0);
    EXPECT_FALSE(enabled("BS_browsebutton")) << "all groups cannot be browsed";
    groups->setCurrentIndex(1);
    EXPECT_EQ(enabled("BS_browsebutton"), c.browse) << "after choosing another group";
    // The answer is let go only once the request has arrived, so the hold is sure to have covered
    // it.
    ASSERT_TRUE(spinUntil([&] { return !server.requestsFor(c.path).isEmpty(); }, 10000));
    server.release();
    ASSERT_TRUE(spinUntil([&] { return !form->busy(); }, 10000));
  }
  // Browse during a search: the search ends as aborted, the browse runs.
  form->findChild<QComboBox *>("BS_groupscombo")->setCurrentIndex(1);
  const QByteArray browse = "/browse.php?bg=alt.binaries.test&adv_sort=date&max=25";
  server.setRoute(browse, 200,
                  SearchServicePages::binsearchBrowsePage(sampleBinsearchRows(),
                                                          "alt.binaries.test", {}, "80"));
  // A search that gets no answer cannot end by itself, so if the tab becomes idle with three rows,
  // they come from the browse page.
  server.setSilent(query);
  form->findChild<QToolButton *>("BS_searchbutton")->click();
  ASSERT_TRUE(form->busy());
  form->findChild<QToolButton *>("BS_browsebutton")->click();
  ASSERT_TRUE(spinUntil([&] { return !form->busy(); }, 10000));
  EXPECT_EQ(server.requestsFor(browse).size(), 1);
  EXPECT_EQ(form->tree()->model()->rowCount(), 3);
}

TEST_F(BinsearchTab, NfoOpensInAViewer) {
  Options.SaveViewedNFOFile = false;
  server.setRoute(BinsearchQueryPath, 200,
                  SearchServicePages::binsearchSearchPage(sampleBinsearchRows()));
  search(QStringLiteral("a b"));
  // The link in row a is written with &amp;server=, and the request must arrive with a plain & to
  // match this route.
  server.setRoute("/viewnfo.php?id=100&server=", 200,
                  SearchServicePages::nfoPage(QStringLiteral("movie.nfo"),
                                              QStringLiteral("Release &amp; notes")));
  form->selectRecords({0});
  trigger("BS_viewnfomenuitem");
  ASSERT_EQ(nfoWindows->windows().size(), 1);
  EXPECT_EQ(nfoWindows->windows().first()->text(), "Release & notes");
  // With SaveViewedNFOFile off the text is only shown, and no file may appear in the NFO folder.
  // The status keeps the page number of the search, so looking at an NFO does not disturb the
  // paging.
  EXPECT_FALSE(QFile::exists(host.NfoFolder + QStringLiteral("/movie.nfo")));
  EXPECT_EQ(status(), "1/???");
}

TEST_F(BinsearchTab, GroupListsBrowseAndCollections) {
  server.setRoute("/groups.php", 200,
                  SearchServicePages::binsearchGroupList({"alt.binaries.test", "a.b.x"}, 1));
  click("bs_fetchbutton");
  auto *groups = form->findChild<QComboBox *>("BS_groupscombo");
  // Two groups and the entry for all of them.
  EXPECT_EQ(groups->count(), 3);
  EXPECT_EQ(status(), "2 groups");
  EXPECT_TRUE(QFile::exists(host.MiscFolder + QStringLiteral("/bsglist1.zdk")));
  groups->setCurrentIndex(1);
  EXPECT_TRUE(enabled("BS_browsebutton"));

  const QByteArray browse = "/browse.php?bg=alt.binaries.test&adv_sort=date&max=25";
  server.setRoute(browse, 200,
                  SearchServicePages::binsearchBrowsePage(sampleBinsearchRows(),
                                                          "alt.binaries.test", {}, "80"));
  click("BS_browsebutton");
  EXPECT_TRUE(server.requestsFor(browse).first().contains("Referer: " + server.baseUrl() +
                                                          "/groups.php\r\n"));
  EXPECT_EQ(form->tree()->model()->rowCount(), 3);
  EXPECT_TRUE(enabled("BS_nextbutton"));
  // Browse pages are addressed by a position that the page itself names, not by a multiple of 25:
  // the first page gives 80, so Next must ask for s=80.
  server.setRoute(browse + "&s=80", 200,
                  SearchServicePages::binsearchBrowsePage(sampleBinsearchRows(),
                                                          "alt.binaries.test", "40", {}));
  click("BS_nextbutton");
  EXPECT_EQ(server.requestsFor(browse + "&s=80").size(), 1);
  EXPECT_EQ(status(), "2/???");
  EXPECT_TRUE(enabled("BS_prevbutton"));
  // Back from page two the tab is expected to ask for s=0, the start of the first page, and not
  // for the 40 that the second page was built with.
  server.setRoute(browse + "&s=0", 200,
                  SearchServicePages::binsearchBrowsePage(sampleBinsearchRows(),
                                                          "alt.binaries.test", {}, "80"));
  click("BS_prevbutton");
  EXPECT_EQ(server.requestsFor(browse + "&s=0").size(), 1);

  // The files of a collection come under its row.
  BinsearchRow file;
  file.Parts = QStringLiteral("9 / 10");
  // Both files are identical, yet the row must get two children: equal entries are not merged.
  server.setRoute("/?b=Movie&g=alt.binaries.test", 200,
                  SearchServicePages::binsearchCollectionPage({file, file}));
  // selectRecords() takes record numbers, not rows of the view, so the number is read from the
  // data of the top row.
  form->selectRecords({form->tree()->model()->index(0, 0).data(Qt::UserRole + 2).toInt()});
  trigger("BS_fetchcollmenuitem");
  const QModelIndex top = form->tree()->model()->index(0, 0);
  EXPECT_EQ(form->tree()->model()->rowCount(top), 2);
  EXPECT_TRUE(form->tree()->isExpanded(top));
  EXPECT_TRUE(enabled("BS_nextbutton")); // the paging came back
}

TEST_F(BinsearchTab, FilterAndSorting) {
  // Rows in an order that is neither sorting of the sizes.
  QList<BinsearchRow> rows = sampleBinsearchRows();
  // After the swap the sizes arrive as 700 MB, 1.5 GB, 12 kB, so the order of arrival can be told
  // from both sorted ones.
  rows.swapItemsAt(0, 1);
  server.setRoute(BinsearchQueryPath, 200, SearchServicePages::binsearchSearchPage(rows));
  search(QStringLiteral("a b"));
  QAbstractItemModel *m = form->tree()->model();
  EXPECT_EQ(columnAlignments(m), (QList<int>{0, 1, 2, 1, 0, 0, 2, 2}));
  auto *filter = form->findChild<QLineEdit *>("bs_filteredit");
  // Spaces around the filter are ignored and case does not matter: "release" finds only
  // "Locked.Release". The timer's handler is called directly so that the test need not wait for
  // its delay.
  filter->setText(QStringLiteral("  release  "));
  form->onfiltertimerTimer();
  EXPECT_EQ(m->rowCount(), 1);
  // The toggle turns the filter round, which leaves the two rows that do not match.
  form->findChild<QToolButton *>("BS_filtertoggle")->setChecked(true);
  form->onfiltertimerTimer();
  EXPECT_EQ(m->rowCount(), 2);
  // A filter of spaces alone counts as none. The toggle is still on here, and must not turn "no
  // filter" into an empty list.
  filter->setText(QStringLiteral("   "));
  form->onfiltertimerTimer();
  EXPECT_EQ(m->rowCount(), 3);

  QHeaderView *header = form->tree()->header();
  const auto sizes = [m] {
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) {
      out << m->index(r, 1).data().toString();
    }
    return out;
  };
  // Clicks on one header go through ascending, descending and unsorted. Sizes are compared by
  // amount and not as text, where "1.5 GB" would come before "12 kB".
  emit header->sectionClicked(1);
  EXPECT_EQ(sizes(), (QStringList{"12 kB", "700 MB", "1.5 GB"}));
  emit header->sectionClicked(1);
  EXPECT_EQ(sizes(), (QStringList{"1.5 GB", "700 MB", "12 kB"}));
  emit header->sectionClicked(1);
  EXPECT_EQ(sizes(), (QStringList{"700 MB", "1.5 GB", "12 kB"})); // the order they came in
}

TEST_F(BinsearchTab, SettingsFileKeepsOptionsAndHistory) {
  IniFile config;
  config.writeInteger(QStringLiteral("UIMisc"), QStringLiteral("BSret"), 2);
  // The empty pieces after the last words are dropped, so the history has two entries and not
  // four.
  config.writeString(QStringLiteral("UIMisc"), QStringLiteral("BSsearchstrings"),
                     QStringLiteral("one|two||"));
  QDir().mkpath(host.MiscFolder);
  ASSERT_TRUE(config.save(host.MiscFolder + QStringLiteral("/config.zdk")));
  form->LoadSettings(true); // no tab file yet: config.zdk
  EXPECT_EQ(form->findChild<QComboBox *>("BS_agecombo")->currentIndex(), 2);
  EXPECT_EQ(form->searchBox()->count(), 2);
  EXPECT_EQ(form->serviceUrl(), TBinsearchform::defaultServiceUrl());
  // Loading put the default address back, as config.zdk names none, so the server's address is set
  // again to be saved below.
  form->setServiceUrl(QString::fromLatin1(server.baseUrl()));
  form->findChild<QToolButton *>("bs_collectionsbutton")->setChecked(true);
  form->searchBox()->addItem(QStringLiteral("three\tfour"));
  form->SaveSettings(true);

  // A second tab on the same host can know these values only from the saved file. The tab
  // character typed into the history is gone when it comes back.
  TBinsearchform again(host);
  again.LoadSettings(true);
  EXPECT_TRUE(again.findChild<QToolButton *>("bs_collectionsbutton")->isChecked());
  EXPECT_EQ(again.findChild<QComboBox *>("BS_agecombo")->currentIndex(), 2);
  EXPECT_EQ(again.searchBox()->itemText(2), "threefour");
  EXPECT_EQ(again.serviceUrl(), QString::fromLatin1(server.baseUrl()));
}

TEST_F(BinsearchTab, SearchThroughTheProxiesOfTheSettings) {
  server.setRoute(BinsearchQueryPath, 200,
                  SearchServicePages::binsearchSearchPage(sampleBinsearchRows()));
  // This part runs only where microsocks can be started; the HTTP proxy below is tested in any
  // case.
  if (MicrosocksProcess::available()) {
    MicrosocksProcess socks;
    ASSERT_TRUE(socks.start());
    Options.HTTPProxy_enabled = true;
    Options.HTTPProxy_level = 3;
    Options.HTTPProxy_address = QStringLiteral("127.0.0.1");
    Options.HTTPProxy_port = QString::number(socks.port());
    form->ApplyProxySettings();
    search(QStringLiteral("a b"));
    EXPECT_EQ(form->tree()->model()->rowCount(), 3);
  }
  // An HTTP proxy: the loopback server plays it and sees the whole address.
  LoopbackHttpServer proxy;
  ASSERT_TRUE(proxy.start());
  // Names under .invalid never resolve, so the results can only have come through the proxy.
  form->setServiceUrl(QStringLiteral("http://binsearch.example.invalid"));
  // A client sends an HTTP proxy the whole address in the request line, so the route is registered
  // under the full address and not just the path.
  proxy.setRoute("http://binsearch.example.invalid" + BinsearchQueryPath, 200,
                 SearchServicePages::binsearchSearchPage(sampleBinsearchRows()));
  Options.HTTPProxy_enabled = true;
  Options.HTTPProxy_level = 0;
  Options.HTTPProxy_address = QStringLiteral("127.0.0.1");
  Options.HTTPProxy_port = QString::number(proxy.port());
  // The form already exists when Options change, so it has to be told to take over the new proxy.
  form->ApplyProxySettings();
  search(QStringLiteral("a b"));
  EXPECT_EQ(form->tree()->model()->rowCount(), 3);
  EXPECT_EQ(proxy.requests().size(), 1);
}

// Adds a language code as parameter to the fixture, so the picture test runs once for each
// language.
class BinsearchPictures : public BinsearchTab,
                          public ::testing::WithParamInterface<const char *> {};

TEST_P(BinsearchPictures, ResultList) {
  useLanguage(GetParam());
  TBinsearchform tab(host); // made after the language change, as the program does
  tab.setServiceUrl(QString::fromLatin1(server.baseUrl()));
  tab.resize(1100, 380);
  EXPECT_TRUE(languageErrors(&tab).isEmpty()) << qPrintable(languageErrors(&tab));
  server.setRoute(BinsearchQueryPath, 200,
                  SearchServicePages::binsearchSearchPage(sampleBinsearchRows(), false, true));
  tab.show();
  tab.searchBox()->setEditText(QStringLiteral("a b"));
  QSignalSpy done(&tab, &TBinsearchform::requestFinished);
  tab.findChild<QToolButton *>("BS_searchbutton")->click();
  ASSERT_TRUE(done.wait(testWaitMs(10000)));
  QTest::qWait(50);
  const QImage image = tab.grab().toImage();
  ASSERT_TRUE(image.save(screenshots::screenshotPath(QStringLiteral("binsearch_tab_") +
                                                     QString::fromLatin1(GetParam()))));
  // A blank or unpainted tab would have only a few colours.
  EXPECT_GT(screenshots::colourCount(image), 40);
  if (QByteArray(GetParam()) == "de") {
    EXPECT_EQ(tab.findChild<QToolButton *>("BS_browsebutton")->text(), QStringLiteral("Blättern"));
    EXPECT_EQ(tab.tree()->model()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("Betreff"));
  }
  // Goes back to English so that tests run later in the same process do not meet German texts.
  useLanguage("en");
}

INSTANTIATE_TEST_SUITE_P(Languages, BinsearchPictures, ::testing::Values("en", "de"));

} // namespace
