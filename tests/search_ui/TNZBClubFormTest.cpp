// The NZBClub and NZBSearch tabs against a loopback server that serves pages
// shaped like the services'; pictures of the tabs go to <build>/screenshots.
#include "search/ui/TNZBClubForm.h"

#include "SearchTabFixture.h"
#include "search/ui/TNZBSearchForm.h"
#include "shell/ui/TNFOform.h"
#include "support/Screenshots.h"
#include "support/SearchServicePages.h"
#include "support/TestWaits.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

using SearchServicePages::NzbClubRow;
using SearchServicePages::NzbSearchRow;

namespace {

// This is the address a new form must request for "foo bar" with its filters untouched, with the
// space sent as "+". Later pages append "&page=N" to it, and each of those addresses gets a route
// of its own in the tests.
const QByteArray ClubQuery = "/search.aspx?q=foo+bar&st=1&rpp=25";

// Record 0 keeps the defaults of NzbClubRow, and record 1 overrides most of them. The tests rely
// on the difference: the stats of record 1 contain "NFO]", which enables the menu item for viewing
// an NFO, while record 0 has none. Record 1 leaves the poster at its default, so browsing by
// poster from it asks for the default pid 77.
QList<NzbClubRow> clubRows() {
  NzbClubRow b;
  b.Subject = QStringLiteral("Locked.Release");
  b.ViewLink = QStringLiteral("/nzb_view/901");
  b.Stats = QStringLiteral("[2 NFO]  [x 10 -1 y]");
  b.Icons = QStringLiteral("<img src=\"/i/password.png\">");
  b.NzbLink = QStringLiteral("/nzb_get/901/Locked.nzb");
  b.Age = QStringLiteral("45 m");
  return {NzbClubRow(), b};
}

// Holds the steps that the NZBClub and NZBSearch tests share. The two forms name their widgets
// alike except for a prefix, so a subclass supplies the prefix and the helpers take the rest of
// the name. A test sets a route first, then clicks, then reads the status line, the rows and the
// button states.
template <typename Form> class PagedTab : public SearchTabFixture {
protected:
  void SetUp() override {
    SearchTabFixture::SetUp();
    form = std::make_unique<Form>(host);
    form->setServiceHost(QString::fromLatin1(server.baseUrl().mid(7)));
    form->resize(1100, 420);
  }
  void TearDown() override {
    // The form goes first, while the host and the server it was set up with still stand.
    form.reset();
    SearchTabFixture::TearDown();
  }
  QString name(const char *suffix) const { return prefix() + QLatin1String(suffix); }
  virtual QString prefix() const = 0;
  // Clicks an enabled button and returns after the request it starts has ended, so a test can
  // check the result on the next line. The ASSERT macros leave this helper alone, not the test
  // that called it, so a failed click is followed by the checks after it.
  void click(const char *suffix) {
    auto *b = form->template findChild<QToolButton *>(name(suffix));
    ASSERT_TRUE(b && b->isEnabled()) << suffix;
    ASSERT_TRUE(runRequest(form.get(), [b] { b->click(); })) << suffix;
  }
  void search(const QString &text = QStringLiteral("foo bar")) {
    form->searchBox()->setEditText(text);
    click("search_button");
  }
  // Does not wait for a request, so it suits input that must start none. For a page number that is
  // accepted, call directPageEnter() inside runRequest instead.
  void typePage(const char *text) {
    form->pageEdit()->setText(QString::fromLatin1(text));
    form->directPageEnter();
  }
  QString status() const { return form->statusLabel()->text(); }
  bool enabled(const char *suffix) const {
    return form->template findChild<QWidget *>(name(suffix))->isEnabled();
  }
  int rows() const { return form->tree()->model()->rowCount(); }

  std::unique_ptr<Form> form;
};

class NzbClubTab : public PagedTab<TNZBClubForm> {
protected:
  QString prefix() const override { return QStringLiteral("NZBclub_"); }
};

TEST_F(NzbClubTab, SearchPagesTypedPagesAndBrowse) {
  // The count is what sets the number of pages, not the rows sent: 51 results at 25 a page need 3
  // pages, although each answer here carries two rows.
  server.setRoute(ClubQuery, 200, SearchServicePages::nzbClubPage(clubRows(), 51));
  search();
  ASSERT_EQ(server.requestsFor(ClubQuery).size(), 1);
  EXPECT_FALSE(server.requestsFor(ClubQuery).first().contains("Referer:"));
  EXPECT_EQ(rows(), 2);
  EXPECT_EQ(status(), "Page 1 of 3");
  EXPECT_EQ(columnAlignments(form->tree()->model()), (QList<int>{0, 1, 2, 1, 0, 0, 0, 0}));
  EXPECT_TRUE(enabled("next_button"));
  EXPECT_FALSE(enabled("prev_button"));
  EXPECT_EQ(form->searchBox()->itemText(0), "foo bar");

  server.setRoute(ClubQuery + "&page=2", 200, SearchServicePages::nzbClubPage(clubRows(), 51));
  click("next_button");
  EXPECT_EQ(status(), "Page 2 of 3");
  EXPECT_TRUE(enabled("prev_button"));
  EXPECT_TRUE(enabled("next_button"));
  // Going back to the first page asks for "&page=1", which is a different address from the plain
  // one the search used, so it needs a route too.
  server.setRoute(ClubQuery + "&page=1", 200, SearchServicePages::nzbClubPage(clubRows(), 51));
  click("prev_button");
  EXPECT_EQ(status(), "Page 1 of 3");

  // A typed page outside 1 .. page count, or no number, starts nothing.
  const qsizetype before = server.requests().size();
  // With 3 pages, "0" lies just below the range and "4" just above it.
  for (const char *text : {"0", "4", "x"}) {
    typePage(text);
  }
  EXPECT_EQ(server.requests().size(), before);
  // A refused entry stays in the box, while an accepted one is cleared, as the check after page 3
  // shows.
  EXPECT_EQ(form->pageEdit()->text(), "x");
  server.setRoute(ClubQuery + "&page=3", 200, SearchServicePages::nzbClubPage(clubRows(), 51));
  form->pageEdit()->setText(QStringLiteral("3"));
  ASSERT_TRUE(runRequest(form.get(), [this] { form->directPageEnter(); }));
  EXPECT_EQ(status(), "Page 3 of 3");
  EXPECT_TRUE(form->pageEdit()->text().isEmpty());
  EXPECT_FALSE(enabled("next_button"));

  // Browse by group from page 3: page 1 of the group's list, paged on.
  const QByteArray groupQuery = "/search.aspx?gid=44&rpp=25";
  // 30 results at 25 a page make 2 pages. The address carries the gid in place of the search text,
  // and paging must go on from this address, not from the earlier search.
  server.setRoute(groupQuery, 200, SearchServicePages::nzbClubPage(clubRows(), 30));
  form->selectRecords({0});
  ASSERT_TRUE(runRequest(form.get(), [this] { form->browseClick(false); }));
  EXPECT_EQ(server.requestsFor(groupQuery).size(), 1);
  EXPECT_EQ(status(), "Page 1 of 2");
  server.setRoute(groupQuery + "&page=2", 200, SearchServicePages::nzbClubPage(clubRows(), 30));
  click("next_button");
  EXPECT_EQ(server.requestsFor(groupQuery + "&page=2").size(), 1);
  const QByteArray posterQuery = "/search.aspx?pid=77&rpp=25";
  // A count of -1 yields a page without the info block. As the first answer to a browse this is
  // accepted and taken as a single page. The same page in answer to the next button is an error,
  // which the next test checks.
  server.setRoute(posterQuery, 200, SearchServicePages::nzbClubPage(clubRows(), -1));
  form->selectRecords({1});
  ASSERT_TRUE(runRequest(form.get(), [this] { form->browseClick(true); }));
  EXPECT_EQ(status(), "Page 1 of 1");
  EXPECT_FALSE(enabled("next_button"));

  // A text search after two browses must go back to the text address. Its empty answer also has to
  // clear the rows the poster list left behind.
  server.setRoute(ClubQuery, 200, SearchServicePages::nzbClubNoResultsPage());
  search();
  EXPECT_EQ(status(), LangText(LangConst::str_noresults));
  EXPECT_EQ(rows(), 0);
  EXPECT_FALSE(enabled("next_button"));
}

TEST_F(NzbClubTab, FailuresAbortAndBrokenPages) {
  // 125 results make 5 pages, so page 2 has a neighbour on both sides. That is why both paging
  // buttons must be enabled again after the abort.
  server.setRoute(ClubQuery, 200, SearchServicePages::nzbClubPage(clubRows(), 125));
  search();
  server.setRoute(ClubQuery + "&page=2", 200, SearchServicePages::nzbClubPage(clubRows(), 125));
  click("next_button");
  // An aborted page request: the buttons come back, the page box stays off.
  server.setSilent(ClubQuery + "&page=3");
  // Clicked directly, because click() waits for the request to end and the silent route gives no
  // answer.
  form->findChild<QToolButton *>(name("next_button"))->click();
  ASSERT_TRUE(form->busy());
  QSignalSpy done(form.get(), &TNZBClubForm::requestFinished);
  form->abortButtonClick();
  // The form is free as soon as abortButtonClick() returns, before the finished signal is waited
  // for.
  EXPECT_FALSE(form->busy());
  EXPECT_EQ(form->requestKind(), PagedSearchTab::None);
  EXPECT_TRUE(enabled("prev_button"));
  EXPECT_TRUE(enabled("next_button"));
  // The signal may have come during the abort itself, and wait() sees just the signals sent after
  // it starts, so the count is looked at first.
  ASSERT_TRUE(done.count() > 0 || done.wait(testWaitMs(5000)));
  EXPECT_EQ(status(), LangText(LangConst::str_aborted));
  EXPECT_FALSE(enabled("directpage_edit"));

  // Each case pairs an answer with the message it must give. A 404 reads as aborted, not as a
  // transfer error. The last case is a real page cut off after 300 bytes, so it begins correctly
  // but cannot be read to its end.
  const struct {
    int status;
    QByteArray body;
    QString text;
  } cases[] = {
      {404, "gone", LangText(LangConst::str_aborted)},
      {500, "oops", LangText(LangConst::str_errorduringtransfer)},
      {200, "<html>maintenance</html>", LangText(LangConst::str_errorparsingresults)},
      {200, SearchServicePages::nzbClubPage(clubRows(), 125).left(300),
       LangText(LangConst::str_errorparsingresults)},
  };
  for (const auto &c : cases) {
    // Empties the log, so that the line found after the search belongs to this case and not to an
    // earlier one.
    takeLog();
    server.setRoute(ClubQuery, c.status, c.body);
    search();
    EXPECT_TRUE(showsStatus(status(), c.text)) << c.status << " " << qPrintable(status());
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(form->busy());
    EXPECT_TRUE(enabled("search_button"));
    EXPECT_FALSE(takeLog().isEmpty()) << c.status;
  }
  // A row that cannot be read ends the list there; the rows before stay.
  NzbClubRow broken;
  broken.Age = QStringLiteral("2 w");
  // The broken row stands between two good ones. One row in the list afterwards proves that
  // reading stopped there and did not skip ahead to the third.
  server.setRoute(ClubQuery, 200,
                  SearchServicePages::nzbClubPage({clubRows().first(), broken, NzbClubRow()}, 3));
  search();
  EXPECT_EQ(status(), LangText(LangConst::str_errorparsingresults));
  EXPECT_EQ(rows(), 1);
  EXPECT_TRUE(enabled("directpage_edit"));
  // A following page without the info block is unreadable.
  server.setRoute(ClubQuery, 200, SearchServicePages::nzbClubPage(clubRows(), 50));
  search();
  // The first answer announced 50 results, which is 2 pages, so the next button is enabled and
  // this page can be asked for at all.
  server.setRoute(ClubQuery + "&page=2", 200, SearchServicePages::nzbClubPage(clubRows(), -1));
  click("next_button");
  EXPECT_EQ(status(), LangText(LangConst::str_errorparsingresults));
  EXPECT_TRUE(enabled("search_button"));
  EXPECT_TRUE(enabled("directpage_edit"));
}

TEST_F(NzbClubTab, QueueingNfoAndSettings) {
  server.setRoute(ClubQuery, 200, SearchServicePages::nzbClubPage(clubRows(), 2));
  search();
  form->selectRecords({0});
  form->popupPopup();
  EXPECT_FALSE(form->popupAction("NZBClub_viewnfomenuitem")->isEnabled()); // no "NFO]"
  EXPECT_TRUE(form->popupAction("NZBClub_addtoqueuemenuitem")->isEnabled());
  server.setRoute("/nzb_get/900/Some.Show.nzb", 200, SearchServicePages::nzbDocument());
  // The argument picks how the job is queued: 3 gives a job that is both paused and marked as
  // first.
  ASSERT_TRUE(runRequest(form.get(), [this] { form->addToQueueClick(3); }));
  ASSERT_EQ(jobs.size(), 1) << qPrintable(status());
  EXPECT_TRUE(jobs.first().Paused);
  EXPECT_TRUE(jobs.first().First);
  EXPECT_EQ(jobs.first().Name, "Some.Show.S01E01 [19]");
  EXPECT_TRUE(QFile::exists(jobs.first().NzbPath));
  EXPECT_EQ(status(), "Page 1 of 1");

  // A login page in place of the NZB is refused, logged and not queued.
  server.setRoute("/nzb_get/900/Some.Show.nzb", 200, "<html>please log in</html>");
  takeLog();
  ASSERT_TRUE(runRequest(form.get(), [this] { form->addToQueueClick(0); }));
  EXPECT_EQ(jobs.size(), 1);
  EXPECT_FALSE(takeLog().isEmpty());

  form->selectRecords({1});
  form->popupPopup();
  ASSERT_TRUE(form->popupAction("NZBClub_viewnfomenuitem")->isEnabled());
  // The markup goes, the entity is decoded and the blanks and line breaks at both ends are
  // trimmed, which leaves "notes x & more". The file on disk is named after the subject of the
  // row.
  server.setRoute("/nzb_view/901", 200,
                  "<html><pre class=\"nfo\">\r\nnotes <a href=\"http://x\">x</a> &amp; more\r\n"
                  "      </pre></html>");
  ASSERT_TRUE(runRequest(form.get(), [this] { form->viewNfoClick(); }));
  ASSERT_EQ(nfoWindows->windows().size(), 1);
  EXPECT_EQ(nfoWindows->windows().first()->text(), "notes x & more");
  EXPECT_TRUE(QFile::exists(host.NfoFolder + QStringLiteral("/Locked.Release.nfo")));

  form->findChild<QComboBox *>("NZBclub_minage_combo")->setCurrentIndex(8);
  // The name of this box is in lower case, unlike its neighbours. Qt compares object names with
  // case, so name() with the usual prefix would not find it.
  form->findChild<QComboBox *>("nzbclub_nrresults_combo")->setCurrentIndex(2);
  form->findChild<QToolButton *>("NZBclub_spam_button")->setChecked(true);
  form->SaveSettings(true);
  TNZBClubForm again(host);
  again.LoadSettings(true);
  EXPECT_EQ(again.searchBox()->itemText(0), "foo bar");
  EXPECT_EQ(again.serviceHost(), form->serviceHost());
  // Checks the restored filters through the address they build: index 8 of the age box gives
  // "ds=8", the spam button gives "ns=1" and index 2 of the results box gives "rpp=100".
  EXPECT_EQ(NzbClubQuery::search(QStringLiteral("a"), again.filters()),
            "/search.aspx?q=a&st=1&ds=8&ns=1&rpp=100");
}

class NzbSearchTab : public PagedTab<TNZBSearchForm> {
protected:
  QString prefix() const override { return QStringLiteral("NZBSrch_"); }
};

// The address a new NZBSearch form builds for "foo bar". It names no page size, unlike the NZBClub
// one.
const QByteArray SearchQuery = "/search.aspx?q=foo+bar&st=1&sp=1&ns=1";

TEST_F(NzbSearchTab, SearchPagesAndQueueing) {
  NzbSearchRow locked;
  locked.Password = true;
  locked.Subject = QStringLiteral("Locked");
  locked.NzbLink = QStringLiteral("/nzb.aspx?id=32");
  server.setRoute(SearchQuery, 200,
                  SearchServicePages::nzbSearchPage({NzbSearchRow(), locked}, 35));
  search();
  EXPECT_EQ(columnAlignments(form->tree()->model()), (QList<int>{0, 1, 2, 1, 0, 0}));
  EXPECT_EQ(server.requestsFor(SearchQuery).size(), 1);
  EXPECT_EQ(status(), "Page 1 of 4");
  EXPECT_EQ(rows(), 2);
  // This tab has no such menu action at all, so the lookup gives null instead of a disabled
  // action.
  EXPECT_EQ(form->popupAction("NZBSrch_viewnfomenuitem"), nullptr);
  server.setRoute(SearchQuery + "&page=2", 200, SearchServicePages::nzbSearchPage({locked}, 35));
  click("next_button");
  EXPECT_EQ(status(), "Page 2 of 4");
  EXPECT_EQ(rows(), 1);
  // A page answer without the result count: no results.
  server.setRoute(SearchQuery + "&page=3", 200, SearchServicePages::nzbSearchPage({locked}, -1));
  click("next_button");
  EXPECT_EQ(status(), LangText(LangConst::str_noresults));
  EXPECT_EQ(rows(), 0);

  // A search answer without it is one page.
  server.setRoute(SearchQuery, 200, SearchServicePages::nzbSearchPage({NzbSearchRow()}, -1));
  search();
  EXPECT_EQ(status(), "Page 1 of 1");
  EXPECT_FALSE(enabled("next_button"));
  EXPECT_FALSE(enabled("prev_button"));

  // A file count that is no number empties the whole list.
  NzbSearchRow bad;
  bad.Files = QStringLiteral("? files");
  // The good row ahead of the bad one is dropped as well. The NZBClub list, by contrast, keeps the
  // rows it read before the broken one.
  server.setRoute(SearchQuery, 200, SearchServicePages::nzbSearchPage({NzbSearchRow(), bad}, 20));
  takeLog();
  search();
  EXPECT_EQ(status(), LangText(LangConst::str_errorparsingresults));
  EXPECT_EQ(rows(), 0);
  EXPECT_FALSE(takeLog().isEmpty());

  // The failed search left the list empty, so it is filled again to have a record to browse from.
  server.setRoute(SearchQuery, 200, SearchServicePages::nzbSearchPage({NzbSearchRow(), locked}, 2));
  search();
  const QByteArray browse = "/search.aspx?gid=6&st=1&sp=1&ns=1";
  server.setRoute(browse, 200, SearchServicePages::nzbSearchPage({NzbSearchRow()}, 1));
  form->selectRecords({0});
  ASSERT_TRUE(runRequest(form.get(), [this] { form->browseClick(false); }));
  EXPECT_EQ(server.requestsFor(browse).size(), 1);
  form->selectRecords({0});
  server.setRoute("/nzb.aspx?id=31", 200, SearchServicePages::nzbDocument());
  form->popupPopup();
  ASSERT_TRUE(form->popupAction("NZBSrch_addtoqueuefirstmenuitem")->isEnabled());
  form->popupAction("NZBSrch_addtoqueuefirstmenuitem")->trigger();
  // The spy is made after trigger(), so it counts on the request ending later, from the event loop
  // that wait() runs.
  ASSERT_TRUE(QSignalSpy(form.get(), &TNZBSearchForm::requestFinished).wait(testWaitMs(10000)));
  ASSERT_EQ(jobs.size(), 1);
  EXPECT_TRUE(jobs.first().First);
  EXPECT_FALSE(jobs.first().Paused);
  EXPECT_EQ(jobs.first().Name, "Other.Film.2020");
}

// Runs each picture test once per language, which is the parameter.
class PagedPictures : public SearchTabFixture, public ::testing::WithParamInterface<const char *> {
protected:
  template <typename Form>
  void takePicture(const char *file, const QByteArray &query, const QByteArray &page,
                   const char *german) {
    // The language is set before the tab is built, so that the captions are made in it.
    useLanguage(GetParam());
    Form tab(host);
    tab.setServiceHost(QString::fromLatin1(server.baseUrl().mid(7)));
    tab.resize(1100, 380);
    EXPECT_TRUE(languageErrors(&tab).isEmpty()) << qPrintable(languageErrors(&tab));
    server.setRoute(query, 200, page);
    tab.show();
    tab.searchBox()->setEditText(QStringLiteral("foo bar"));
    ASSERT_TRUE(runRequest(&tab, [&tab] { tab.searchButtonClick(); }));
    // Lets the event loop run, so that pending layout and painting are done before the tab is
    // grabbed.
    QTest::qWait(50);
    const QImage image = tab.grab().toImage();
    ASSERT_TRUE(image.save(
        screenshots::screenshotPath(QString::fromLatin1(file) + QString::fromLatin1(GetParam()))));
    // An empty or unpainted tab would have few colours, so this catches a picture that was saved
    // but shows nothing.
    EXPECT_GT(screenshots::colourCount(image), 40);
    if (QByteArray(GetParam()) == "de") {
      EXPECT_EQ(tab.statusLabel()->text(), QString::fromUtf8(german));
    }
    useLanguage("en");
  }
};

TEST_P(PagedPictures, NzbClubResultList) {
  // 80 results at 25 a page are 3.2 pages, rounded up to the 4 in the German text.
  takePicture<TNZBClubForm>("nzbclub_tab_", ClubQuery,
                            SearchServicePages::nzbClubPage(clubRows(), 80), "Seite 1 von 4");
}

TEST_P(PagedPictures, NzbSearchResultList) {
  NzbSearchRow locked;
  locked.Password = true;
  locked.Files = QStringLiteral("3 files");
  takePicture<TNZBSearchForm>("nzbsearch_tab_", SearchQuery,
                              SearchServicePages::nzbSearchPage({NzbSearchRow(), locked}, 35),
                              "Seite 1 von 4");
}

INSTANTIATE_TEST_SUITE_P(Languages, PagedPictures, ::testing::Values("en", "de"));

} // namespace
