// The NZBKing tab against a loopback server that serves pages built from the
// service's markers; pictures of the tab go to <build>/screenshots.
#include "search/ui/TNZBKingform.h"

#include "SearchTabFixture.h"
#include "engine/nzb/NzbNames.h"
#include "foundation/FileNames.h"
#include "foundation/IniFile.h"
#include "shell/ui/TNFOform.h"
#include "support/Screenshots.h"
#include "support/SearchServicePages.h"
#include "support/TestWaits.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using SearchServicePages::NzbKingRow;

namespace {

// The address of the first page for "king size". The address of a further page is this one with a
// position taken from the current page and an offset added.
const QByteArray NzbKingQueryPath = "/search/?q=king+size";

// The first row keeps the defaults of NzbKingRow, among them the id k100, an NFO and a collection
// to fetch. The second has no NFO and is incomplete: 3 of 4 parts, which the list shows as 75.0.
QList<NzbKingRow> sampleNzbKingRows() {
  NzbKingRow plain;
  plain.Id = QStringLiteral("k200");
  plain.Subject = QStringLiteral("Plain.Post");
  plain.Details = QStringLiteral("size: 12 KB\nparts: 3/4\n");
  plain.Age = QStringLiteral("5h");
  return {NzbKingRow(), plain};
}

// Gives each test a new tab that talks to the loopback server. A test sets the routes, starts
// requests with search(), click() or trigger(), and then reads the list, the status line, the
// requests the server received and the jobs that were queued.
class NzbKingTab : public SearchTabFixture {
protected:
  void SetUp() override {
    SearchTabFixture::SetUp();
    form = std::make_unique<TNZBKingform>(host);
    form->setServiceHost(QString::fromLatin1(server.baseUrl().mid(7)));
    form->resize(1100, 420);
  }
  void TearDown() override {
    form.reset();
    SearchTabFixture::TearDown();
  }

  void click(const char *name) {
    auto *b = form->findChild<QToolButton *>(QString::fromLatin1(name));
    ASSERT_TRUE(b) << name;
    ASSERT_TRUE(b->isEnabled()) << name;
    ASSERT_TRUE(runRequest(form.get(), [b] { b->click(); })) << name;
  }
  // Opens the popup handler first, because that is where the actions are enabled or disabled for
  // the current selection. Select the row before calling this. Like click(), it returns when the
  // request has ended.
  void trigger(const char *action) {
    form->NZBKing_popupPopup();
    QAction *a = form->popupAction(QString::fromLatin1(action));
    ASSERT_TRUE(a && a->isEnabled()) << action;
    ASSERT_TRUE(runRequest(form.get(), [a] { a->trigger(); })) << action;
  }
  void search(const QString &text) {
    form->searchBox()->setEditText(text);
    click("NZBKing_searchbutton");
  }
  QString status() const { return form->statusLabel()->text(); }
  bool enabled(const char *name) const {
    return form->findChild<QWidget *>(QString::fromLatin1(name))->isEnabled();
  }
  // Builds the whole header line with its line end, so that a search for the root address does not
  // also match a longer one such as "/groups/".
  QByteArray referer(const QByteArray &path) const {
    return "Referer: " + server.baseUrl() + path + "\r\n";
  }
  std::unique_ptr<TNZBKingform> form;
};

TEST_F(NzbKingTab, SearchListsThePageAndPagesForwardAndBack) {
  // The last argument is the link to the next page and the one before it the link to the previous
  // page. With no previous link given, the previous button must stay disabled.
  server.setRoute(NzbKingQueryPath, 200,
                  SearchServicePages::nzbKingPage(sampleNzbKingRows(), false,
                                                  QStringLiteral("tok1"), {},
                                                  QStringLiteral("dl=NEXT")));
  search(QStringLiteral("king size"));
  ASSERT_EQ(server.requestsFor(NzbKingQueryPath).size(), 1);
  EXPECT_TRUE(server.requestsFor(NzbKingQueryPath).first().contains(referer("/")));
  QAbstractItemModel *m = form->tree()->model();
  ASSERT_EQ(m->rowCount(), 2);
  EXPECT_EQ(columnAlignments(m), (QList<int>{0, 1, 1, 0, 0, 2, 2}));
  EXPECT_EQ(m->index(0, 0).data().toString(), "King.Release [01/20] - \"a.rar\"");
  EXPECT_EQ(m->index(0, 1).data().toString(), "700 MB");
  EXPECT_EQ(m->index(0, 2).data().toString(), "2d");
  EXPECT_EQ(m->index(0, 3).data().toString(), "king&co@example.invalid");
  EXPECT_EQ(m->index(0, 4).data().toString(), "alt.binaries.king");
  EXPECT_EQ(m->index(1, 5).data().toString(), "75.0");
  // The service's page gives no total, so the status line has question marks in place of a page
  // count.
  EXPECT_EQ(status(), "1/???");
  EXPECT_EQ(form->csrfToken(), "tok1");
  EXPECT_FALSE(enabled("NZBKing_prevbutton"));
  EXPECT_TRUE(enabled("NZBKing_nextbutton"));
  EXPECT_EQ(form->findChild<QToolButton *>("NZBKing_searchbutton")->text(), "Search");
  EXPECT_EQ(form->searchBox()->itemText(0), "king size"); // the history

  // The link's text is carried over as it stands and the offset is added by the form: 50 results a
  // page, so page 2 starts at 50 and page 1 at 0.
  const QByteArray second = NzbKingQueryPath + "&dl=NEXT&o=50";
  server.setRoute(
      second, 200,
      SearchServicePages::nzbKingPage({NzbKingRow()}, false, {}, QStringLiteral("dg=PREV"), {}));
  click("NZBKing_nextbutton");
  ASSERT_EQ(server.requestsFor(second).size(), 1);
  // Each move names the page it came from: the second page names the search, and the way back
  // names the second page.
  EXPECT_TRUE(server.requestsFor(second).first().contains(referer(NzbKingQueryPath)));
  EXPECT_EQ(status(), "2/???");
  EXPECT_EQ(m->rowCount(), 1);
  EXPECT_EQ(form->csrfToken(), "tok1"); // a page without a token keeps the last one
  EXPECT_TRUE(enabled("NZBKing_prevbutton"));
  EXPECT_FALSE(enabled("NZBKing_nextbutton"));

  const QByteArray first = NzbKingQueryPath + "&dg=PREV&o=0";
  server.setRoute(first, 200, SearchServicePages::nzbKingPage(sampleNzbKingRows(), false, {}));
  click("NZBKing_prevbutton");
  ASSERT_EQ(server.requestsFor(first).size(), 1);
  EXPECT_TRUE(server.requestsFor(first).first().contains(referer(second)));
  EXPECT_EQ(status(), "1/???");

  // An empty search asks for nothing after the "=".
  server.setRoute("/search/?q=", 200, SearchServicePages::nzbKingNothingFoundPage());
  // The empty text still sends a request, and its empty answer must clear the row that the
  // previous page left.
  search(QString());
  EXPECT_EQ(server.requestsFor("/search/?q=").size(), 1);
  EXPECT_EQ(status(), LangText(LangConst::str_noresults));
  EXPECT_EQ(m->rowCount(), 0);
}

TEST_F(NzbKingTab, GroupListBrowseAndFavourites) {
  auto *groups = form->groupsBox();
  EXPECT_FALSE(enabled("NZBKing_browsebutton")); // "all groups"
  // The fetch walks the list in steps of 500, so the eight routes cover the offsets 0 to 3500.
  // Each answers with one group, which makes nine entries together with "all groups".
  for (int page = 0; page < 8; ++page) {
    server.setRoute(
        "/groups/?o=" + QByteArray::number(page * 500), 200,
        SearchServicePages::nzbKingGroupList({QStringLiteral("alt.binaries.g%1").arg(page)}));
  }
  // A longer list than the fetch brings is reset by its first page.
  groups->addItems({QStringLiteral("old.a"), QStringLiteral("old.b"), QStringLiteral("old.c"),
                    QStringLiteral("old.d"), QStringLiteral("old.e"), QStringLiteral("old.f"),
                    QStringLiteral("old.g"), QStringLiteral("old.h"), QStringLiteral("old.i")});
  click("NZBKing_fetchbutton");
  EXPECT_EQ(server.requestsFor("/groups/?o=0").size(), 1);
  EXPECT_TRUE(server.requestsFor("/groups/?o=0").first().contains(referer("/groups/")));
  // Within the fetch each page names the one before it, and the first one names the plain group
  // address.
  EXPECT_TRUE(server.requestsFor("/groups/?o=500").first().contains(referer("/groups/?o=0")));
  ASSERT_EQ(groups->count(), 9);
  EXPECT_EQ(groups->itemText(8), "alt.binaries.g7");
  EXPECT_EQ(status(), "8 groups");
  const QString listFile = host.MiscFolder + QStringLiteral("/NZBKinggrouplist.zdk");
  ASSERT_TRUE(QFile::exists(listFile));
  // The saved list includes the "all groups" line, not just the fetched names.
  EXPECT_EQ(SearchTabControls::readListFile(listFile).first(), LangText(LangConst::str_allgroup));

  // A page that fails ends the fetch; the file is not written again.
  QFile::remove(listFile);
  // Offset 1500 is the fourth page. The three pages before it have already filled the box, so it
  // holds "all groups" and three names, 4 in all.
  server.setRoute("/groups/?o=1500", 500, "oops");
  click("NZBKing_fetchbutton");
  EXPECT_EQ(groups->count(), 4);
  EXPECT_TRUE(showsStatus(status(), LangText(LangConst::str_errorduringtransfer)))
      << qPrintable(status());
  EXPECT_FALSE(QFile::exists(listFile));
  EXPECT_TRUE(enabled("NZBKing_fetchbutton"));

  // Index 0 is "all groups" and index 1 is g0, so index 2 is g1, the group in the address below.
  groups->setCurrentIndex(2);
  EXPECT_TRUE(enabled("NZBKing_browsebutton"));
  const QByteArray browse = "/group/alt.binaries.g1/";
  server.setRoute(
      browse, 200,
      SearchServicePages::nzbKingPage(sampleNzbKingRows(), true, {}, {}, QStringLiteral("dl=B2")));
  click("NZBKing_browsebutton");
  ASSERT_EQ(server.requestsFor(browse).size(), 1);
  EXPECT_TRUE(server.requestsFor(browse).first().contains(referer("/groups/")));
  EXPECT_EQ(form->tree()->model()->rowCount(), 2);
  // After a browse the pager follows the address with "?".
  server.setRoute(browse + "?dl=B2&o=50", 200,
                  SearchServicePages::nzbKingPage({NzbKingRow()}, true, {}));
  click("NZBKing_nextbutton");
  EXPECT_EQ(server.requestsFor(browse + "?dl=B2&o=50").size(), 1);
  EXPECT_EQ(status(), "2/???");

  // Favourites: "all groups" is never one; removing the last deletes the file.
  const QString favFile = host.MiscFolder + QStringLiteral("/NZBKinggroupfav.zdk");
  groups->setCurrentIndex(0);
  form->NZBKing_addfavbuttonClick();
  EXPECT_FALSE(QFile::exists(favFile));
  auto *fav = form->findChild<QToolButton *>("NZBKing_favbutton");
  fav->click(); // no favourites yet: the button springs back
  EXPECT_FALSE(fav->isChecked());
  groups->setCurrentIndex(2);
  form->NZBKing_addfavbuttonClick();
  ASSERT_TRUE(QFile::exists(favFile));
  fav->click();
  EXPECT_TRUE(fav->isChecked());
  // The list of favourites has no "all groups" entry, so its one group stands at index 0 and is
  // the current one.
  ASSERT_EQ(groups->count(), 1);
  EXPECT_EQ(groups->currentText(), "alt.binaries.g1");
  EXPECT_TRUE(enabled("NZBKing_remfavbutton"));
  EXPECT_FALSE(enabled("NZBKing_addfavbutton"));
  form->NZBKing_remfavbuttonClick();
  EXPECT_FALSE(QFile::exists(favFile));
  fav->click();
  EXPECT_EQ(groups->itemText(0), LangText(LangConst::str_allgroup));
}

TEST_F(NzbKingTab, ChosenRowsPostTheTokenAndBecomeImportJobs) {
  server.setRoute(
      NzbKingQueryPath, 200,
      SearchServicePages::nzbKingPage(sampleNzbKingRows(), false, QStringLiteral("tok1")));
  search(QStringLiteral("king size"));
  server.setRoute("/nzb/", 200, SearchServicePages::nzbDocument());
  form->selectRecords({0});
  trigger("NZBKing_addtoqueuefirstpausedmenuitem");
  const QList<QByteArray> posts = server.requestsFor("/nzb/");
  ASSERT_EQ(posts.size(), 1);
  EXPECT_TRUE(posts.first().startsWith("POST "));
  // The token from the search page must go out twice, in the cookie and in the form body, and the
  // two must agree.
  EXPECT_TRUE(posts.first().contains("Cookie: csrftoken=tok1\r\n"));
  EXPECT_TRUE(posts.first().contains(referer(NzbKingQueryPath)));
  EXPECT_TRUE(posts.first().endsWith("\r\n\r\ncsrfmiddlewaretoken=tok1&nzb=k100"));
  ASSERT_EQ(jobs.size(), 1);
  // The expected name is worked out with the same two functions and the current options, because
  // the import settings can change how a subject is turned into a name. The NZB file must carry
  // that same name.
  const QString name = SafeFileName(Newzbinunderscore(
      QStringLiteral("King.Release [01/20] - \"a.rar\""), TImportSettings::fromOptions(Options)));
  EXPECT_EQ(jobs.first().Name, name);
  EXPECT_TRUE(jobs.first().First);
  EXPECT_TRUE(jobs.first().Paused);
  EXPECT_FALSE(jobs.first().NoRefund);
  EXPECT_EQ(jobs.first().NzbPath, host.NzbFolder + QLatin1Char('/') + name + ".nzb");
  EXPECT_TRUE(jobs.first().DownloadDir.startsWith(Options.DownloadDir));

  // A collection's files come under its row once; a file row is queued
  // under its posting's name through the collection's page.
  NzbKingRow file;
  file.Id = QStringLiteral("file7");
  file.Subject = QStringLiteral("King.Release.part07.rar");
  file.Details = QStringLiteral("(50/50)");
  const QByteArray collection = "/details:k100/?a=1&b=2";
  // The same file row is sent twice, and both copies must be listed under the collection.
  server.setRoute(collection, 200, SearchServicePages::nzbKingCollectionPage({file, file}));
  trigger("NZBKing_fetchcollmenuitem");
  const QModelIndex top = form->tree()->model()->index(0, 0);
  EXPECT_EQ(form->tree()->model()->rowCount(top), 2);
  EXPECT_TRUE(form->tree()->isExpanded(top));
  // The popup is opened again because the actions are brought up to date there. The collection has
  // its files now, so fetching them a second time is no longer offered.
  form->NZBKing_popupPopup();
  EXPECT_FALSE(form->popupAction("NZBKing_fetchcollmenuitem")->isEnabled());
  // Not in the menu: its key works on the list.
  EXPECT_FALSE(form->popup()->actions().contains(form->popupAction("NZBKing_fetchcollmenuitem")));

  // A file row is posted to the address of its collection with "&action=nzb" added, not to
  // "/nzb/".
  server.setRoute(collection + "&action=nzb", 200, SearchServicePages::nzbDocument());
  // Picks the second file below the collection, which is a child row, by its index in the tree.
  form->tree()->setCurrentIndex(form->tree()->model()->index(1, 0, top));
  trigger("NZBKing_playnzb_menuItem");
  const QList<QByteArray> filePosts = server.requestsFor(collection + "&action=nzb");
  ASSERT_EQ(filePosts.size(), 1);
  EXPECT_TRUE(filePosts.first().endsWith("csrfmiddlewaretoken=tok1&nzb=file7"));
  ASSERT_EQ(jobs.size(), 2);
  EXPECT_TRUE(jobs.last().Name.startsWith(name));
  EXPECT_TRUE(jobs.last().Play);

  // An error page in place of the NZB is refused with a message and a log line.
  server.setRoute("/nzb/", 200, "<html><body>Forbidden (CSRF token missing)</body></html>");
  form->selectRecords({1});
  takeLog();
  trigger("NZBKing_addtoqueuemenuitem");
  EXPECT_EQ(jobs.size(), 2);
  EXPECT_FALSE(takeLog().isEmpty());
}

TEST_F(NzbKingTab, BadAnswersGiveAMessageAndALogLine) {
  // The last case is 3 MB of "<" characters, which looks like the start of markup everywhere and
  // holds none of the service's markers. It must end in the ordinary parsing message, with the
  // form free again.
  const struct {
    int status;
    QByteArray body;
    QString text;
  } cases[] = {
      {404, "gone", LangText(LangConst::str_aborted)},
      {500, "oops", LangText(LangConst::str_errorduringtransfer)},
      {200, "<html>maintenance</html>", LangText(LangConst::str_errorparsingresults)},
      {200, QByteArray(3 * 1024 * 1024, '<'), LangText(LangConst::str_errorparsingresults)},
  };
  for (const auto &c : cases) {
    server.setRoute(NzbKingQueryPath, c.status, c.body);
    search(QStringLiteral("king size"));
    EXPECT_TRUE(showsStatus(status(), c.text)) << c.status << " " << qPrintable(status());
    EXPECT_TRUE(enabled("NZBKing_searchbutton"));
    EXPECT_FALSE(enabled("NZBKing_abortbutton"));
    EXPECT_FALSE(form->busy());
    EXPECT_EQ(form->tree()->model()->rowCount(), 0);
    // The log is emptied here at the end of each round, so the next case has to write a line of
    // its own.
    EXPECT_FALSE(takeLog().isEmpty()) << c.status;
  }
  // A broken row is logged; the rows around it stay.
  NzbKingRow broken;
  // Without an id and a subject the row cannot be listed. Unlike in the other two tabs tested with
  // a broken middle row, reading goes on after it, so 2 of the 3 rows remain.
  broken.Id.clear();
  broken.Subject.clear();
  server.setRoute(NzbKingQueryPath, 200,
                  SearchServicePages::nzbKingPage({NzbKingRow(), broken, NzbKingRow()}, false, {}));
  search(QStringLiteral("king size"));
  EXPECT_EQ(form->tree()->model()->rowCount(), 2);
  EXPECT_FALSE(takeLog().isEmpty());

  // Abort ends a request that gets no answer.
  server.setSilent(NzbKingQueryPath);
  form->searchBox()->setEditText(QStringLiteral("king size"));
  QSignalSpy done(form.get(), &TNZBKingform::requestFinished);
  // Clicked directly, since click() would wait for an answer that the silent route does not give.
  // The spy is already in place, so the end of the request cannot be missed.
  form->findChild<QToolButton *>("NZBKing_searchbutton")->click();
  EXPECT_TRUE(form->busy());
  // While a request runs the search button shows "--". The first test checks that its caption
  // comes back.
  EXPECT_EQ(form->findChild<QToolButton *>("NZBKing_searchbutton")->text(), "--");
  form->findChild<QToolButton *>("NZBKing_abortbutton")->click();
  ASSERT_TRUE(done.count() > 0 || done.wait(testWaitMs(5000)));
  EXPECT_EQ(status(), LangText(LangConst::str_aborted));
  EXPECT_FALSE(form->busy());
}

TEST_F(NzbKingTab, NfoOpensInAViewer) {
  Options.SaveViewedNFOFile = true;
  server.setRoute(NzbKingQueryPath, 200,
                  SearchServicePages::nzbKingPage(sampleNzbKingRows(), false, {}));
  search(QStringLiteral("king size"));
  server.setRoute("/nfo:k100/", 200,
                  SearchServicePages::nfoPage(QStringLiteral("king.nfo"),
                                              QStringLiteral("Release &amp; notes")));
  form->selectRecords({0});
  trigger("NZBKing_viewnfomenuitem");
  ASSERT_EQ(nfoWindows->windows().size(), 1);
  EXPECT_EQ(nfoWindows->windows().first()->text(), "Release & notes");
  EXPECT_TRUE(QFile::exists(host.NfoFolder + QStringLiteral("/king.nfo")));
  // Viewing an NFO is a request of its own, and the status line must return to the page that is
  // still listed.
  EXPECT_EQ(status(), "1/???");
  form->selectRecords({1}); // no NFO
  form->NZBKing_popupPopup();
  EXPECT_FALSE(form->popupAction("NZBKing_viewnfomenuitem")->isEnabled());
}

TEST_F(NzbKingTab, SettingsFileKeepsLayoutHistoryAndGroups) {
  // The page holds no rows, so this also shows that a search enters the history without any
  // result.
  server.setRoute(NzbKingQueryPath, 200, SearchServicePages::nzbKingPage({}, false, {}));
  search(QStringLiteral("king size"));
  QDir().mkpath(host.MiscFolder);
  // The first line is written in German while the tests run in English. The new tab must replace
  // that line and keep the group after it, so two entries remain.
  ASSERT_TRUE(SearchTabControls::writeListFile(host.MiscFolder + "/NZBKinggrouplist.zdk",
                                               {QStringLiteral("alle Gruppen"), "a.b.c"}));
  form->SaveSettings(true);
  IniFile ini;
  ASSERT_TRUE(ini.load(host.MiscFolder + QStringLiteral("/NZBKing_tab.zdk")));
  // The saved file is read directly, so these section and key names are part of what the test
  // fixes. A renamed key would lose the settings a user has already saved.
  EXPECT_EQ(ini.readString("UIMisc", "NZBKingsearchstrings", {}), "king size");
  EXPECT_EQ(ini.readInteger("NZBKing tree", "Column6Position", -1), 0); // the Nfo column first
  EXPECT_TRUE(ini.valueExists("NZBKingTB", "NZBKingTB3FilterWidth"));

  TNZBKingform again(host);
  again.LoadSettings(true);
  EXPECT_EQ(again.searchBox()->itemText(0), "king size");
  EXPECT_EQ(again.serviceHost(), form->serviceHost());
  // The list's first line is "all groups" in the language of now.
  ASSERT_EQ(again.groupsBox()->count(), 2);
  EXPECT_EQ(again.groupsBox()->itemText(0), LangText(LangConst::str_allgroup));

  // Undocked (not in full): the history, never the layout.
  QFile::remove(host.MiscFolder + QStringLiteral("/NZBKing_tab.zdk"));
  again.SaveSettings(false);
  IniFile part;
  ASSERT_TRUE(part.load(host.MiscFolder + QStringLiteral("/NZBKing_tab.zdk")));
  EXPECT_EQ(part.readString("UIMisc", "NZBKingsearchstrings", {}), "king size");
  EXPECT_FALSE(part.valueExists("NZBKing tree", "Column0Width"));
}

TEST_F(NzbKingTab, SeparateDownloadsToggleByItsKeyAndNeverPlay) {
  server.setRoute(NzbKingQueryPath, 200,
                  SearchServicePages::nzbKingPage(sampleNzbKingRows(), false, {}));
  search(QStringLiteral("king size"));
  QAction *separate = form->popupAction("NZBKing_separatedownload_menuitem");
  // The action is not listed in the menu, so its key is the way to reach it. It is still found by
  // name, and the state it keeps is read from its check mark.
  EXPECT_FALSE(form->popup()->actions().contains(separate));
  EXPECT_EQ(separate->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
  separate->trigger();
  EXPECT_TRUE(separate->isChecked());
  EXPECT_EQ(status(), LangText(LangConst::str_separate_dwnlds_on));
  server.setRoute("/nzb/", 200, SearchServicePages::nzbDocument());
  form->selectRecords({1});
  trigger("NZBKing_playnzb_menuItem");
  ASSERT_EQ(jobs.size(), 1);
  EXPECT_EQ(jobs.first().Name,
            SafeFileName(Newzbinunderscore(QStringLiteral("Plain.Post"),
                                           TImportSettings::fromOptions(Options))));
  // The play action was triggered, but with separate downloads switched on the job must be queued
  // without being played.
  EXPECT_FALSE(jobs.first().Play);
}

// Every web tab offers "Play NZB" only while no collection plays, and its
// hint then says why; its key does nothing meanwhile.
TEST_F(NzbKingTab, PlayNzbWaitsWhileACollectionPlays) {
  bool playing = true;
  // Refers to the local variable, so changing it later changes what the tab is told without
  // building a new one.
  host.Playing = [&playing] { return playing; };
  // A tab of its own is built after the callback has been set, because the fixture made its form
  // before the test began.
  TNZBKingform tab(host);
  tab.setServiceHost(QString::fromLatin1(server.baseUrl().mid(7)));
  server.setRoute(NzbKingQueryPath, 200,
                  SearchServicePages::nzbKingPage(sampleNzbKingRows(), false, {}));
  tab.searchBox()->setEditText(QStringLiteral("king size"));
  ASSERT_TRUE(runRequest(&tab, [&tab] { tab.NZBKing_searchbuttonClick(); }));
  tab.selectRecords({0});
  tab.NZBKing_popupPopup();
  QAction *play = tab.popupAction("NZBKing_playnzb_menuItem");
  EXPECT_FALSE(play->isEnabled());
  EXPECT_EQ(play->toolTip(), LangText(LangConst::search_play_while_playing));
  EXPECT_TRUE(tab.popupAction("NZBKing_addtoqueuemenuitem")->isEnabled());
  const int before = int(server.requests().size());
  // The key calls the handler without opening the menu, so the disabled action alone would not
  // stop it. The handler has to check for itself, and no request may reach the server.
  tab.NZBKing_addtoqueuemenuitemClick(4); // as its key would
  EXPECT_FALSE(tab.busy());
  EXPECT_EQ(server.requests().size(), before);
  playing = false;
  // The earlier state stays on the action until the menu is opened again, so the change shows
  // after this call.
  tab.NZBKing_popupPopup();
  EXPECT_TRUE(play->isEnabled());
  EXPECT_NE(play->toolTip(), LangText(LangConst::search_play_while_playing));
}

// Starts from the plain fixture and not from NzbKingTab, as the tab is built inside the test once
// the language is known.
class NzbKingPictures : public SearchTabFixture,
                        public ::testing::WithParamInterface<const char *> {};

TEST_P(NzbKingPictures, ResultListWithACollection) {
  useLanguage(GetParam());
  TNZBKingform tab(host);
  tab.setServiceHost(QString::fromLatin1(server.baseUrl().mid(7)));
  tab.resize(1100, 380);
  EXPECT_TRUE(languageErrors(&tab).isEmpty()) << qPrintable(languageErrors(&tab));
  NzbKingRow third;
  third.Id = QStringLiteral("k300");
  third.Subject = QStringLiteral("Another.Show.S02E03.720p");
  third.Details = QStringLiteral("size: 1.2 GB\nparts: 80/80\n");
  third.Age = QStringLiteral("40m");
  QList<NzbKingRow> rows = sampleNzbKingRows();
  rows << third;
  server.setRoute(NzbKingQueryPath, 200, SearchServicePages::nzbKingPage(rows, false, {}));
  NzbKingRow file;
  file.Subject = QStringLiteral("King.Release.part01.rar");
  file.Details = QStringLiteral("(50/50)");
  // This is the address of the collection with id k100, the first row, so that row must be
  // selected before its files are fetched.
  server.setRoute("/details:k100/?a=1&b=2", 200, SearchServicePages::nzbKingCollectionPage({file}));
  tab.show();
  tab.searchBox()->setEditText(QStringLiteral("king size"));
  ASSERT_TRUE(runRequest(&tab, [&tab] { tab.NZBKing_searchbuttonClick(); }));
  tab.selectRecords({0});
  ASSERT_TRUE(runRequest(&tab, [&tab] { tab.NZBKing_fetchcollmenuitemClick(); }));
  QTest::qWait(50);
  const QImage image = tab.grab().toImage();
  ASSERT_TRUE(image.save(screenshots::screenshotPath(QStringLiteral("nzbking_tab_") +
                                                     QString::fromLatin1(GetParam()))));
  EXPECT_GT(screenshots::colourCount(image), 40);
  // The caption of a button shows that the language took effect, since the status line of this tab
  // has no words to translate for a listed page.
  if (QByteArray(GetParam()) == "de") {
    EXPECT_EQ(tab.findChild<QToolButton *>("NZBKing_browsebutton")->text(), "Durchsehen");
  }
  // The language outlives the tab, so English is set again for the tests that follow.
  useLanguage("en");
}

INSTANTIATE_TEST_SUITE_P(Languages, NzbKingPictures, ::testing::Values("en", "de"));

} // namespace
