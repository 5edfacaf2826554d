// The NZBIndex tab against a loopback server that serves pages shaped like
// the service's; pictures of the tab go to <build>/screenshots.
#include "search/ui/TNZBIndexform.h"

#include "SearchTabFixture.h"
#include "shell/ui/TNFOform.h"
#include "support/Screenshots.h"
#include "support/SearchServicePages.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

using SearchServicePages::NzbIndexRow;

namespace {

// The part that the addresses for "a b" share. A new search adds "&more=1", a chosen group puts
// "&g[]=" and its id ahead of that, and a move to another page adds "&p=" with a number counted
// from 0.
const QByteArray Query =
    "/search/?q=a+b&age=&max=250&sort=size&minsize=&maxsize=10000&poster=&hidespam=0";

// The records carry the ids 555, 556 and 557 in this order, the first from the defaults of
// NzbIndexRow. The download test recognises the chosen rows by these ids, and record 0 is the one
// used to view an NFO.
QList<NzbIndexRow> rows() {
  NzbIndexRow a;
  a.Nfo = QStringLiteral("/nfo/555/");
  NzbIndexRow b;
  b.Id = QStringLiteral("556");
  b.Subject = QStringLiteral("Locked.Release");
  b.Counts = QStringLiteral("1 file (40 parts)");
  b.Size = QStringLiteral("512 B");
  b.Age = QStringLiteral("5 hours");
  NzbIndexRow c;
  c.Id = QStringLiteral("557");
  c.Subject = QStringLiteral("Third");
  return {a, b, c};
}

class NzbIndexTab : public SearchTabFixture {
protected:
  void SetUp() override {
    SearchTabFixture::SetUp();
    form = std::make_unique<TNZBIndexform>(host);
    form->setServiceHost(QString::fromLatin1(server.baseUrl().mid(7)));
    form->resize(1100, 420);
  }
  void TearDown() override {
    form.reset();
    SearchTabFixture::TearDown();
  }
  // Takes the whole object name and returns when the request started by the click has ended. It
  // fails on a disabled button, so each use also checks that the button was enabled.
  void click(const char *name) {
    auto *b = form->findChild<QToolButton *>(QString::fromLatin1(name));
    ASSERT_TRUE(b && b->isEnabled()) << name;
    ASSERT_TRUE(runRequest(form.get(), [b] { b->click(); })) << name;
  }
  void search() {
    form->searchBox()->setEditText(QStringLiteral("a b"));
    click("NZBidx_search_button");
  }
  QString status() const { return form->statusLabel()->text(); }
  bool enabled(const char *name) const {
    return form->findChild<QWidget *>(QString::fromLatin1(name))->isEnabled();
  }

  std::unique_ptr<TNZBIndexform> form;
};

TEST_F(NzbIndexTab, SearchPagesAndDirectPage) {
  // The number passed here is the count of pages itself, not of results: 3 gives "Page 1 of 3".
  server.setRoute(Query + "&more=1", 200, SearchServicePages::nzbIndexPage(rows(), 3, true));
  search();
  ASSERT_EQ(server.requestsFor(Query + "&more=1").size(), 1);
  // The cookie has to go out with the very first search, before the server has sent the form
  // anything.
  EXPECT_TRUE(
      server.requestsFor(Query + "&more=1").first().contains("Cookie: agreed=true;lang=2\r\n"));
  EXPECT_EQ(form->tree()->model()->rowCount(), 3);
  EXPECT_EQ(columnAlignments(form->tree()->model()), (QList<int>{0, 1, 2, 1, 0, 2, 0, 2}));
  EXPECT_EQ(status(), "Page 1 of 3");
  EXPECT_TRUE(enabled("NZBidx_next_button"));
  EXPECT_FALSE(enabled("NZBidx_prev_button"));

  // The address counts pages from 0 and the status line from 1, so page 2 is "&p=1" and page 3 is
  // "&p=2".
  server.setRoute(Query + "&p=1", 200, SearchServicePages::nzbIndexPage(rows(), 3));
  click("NZBidx_next_button");
  EXPECT_EQ(status(), "Page 2 of 3");
  server.setRoute(Query + "&p=2", 200, SearchServicePages::nzbIndexPage(rows(), 3));
  click("NZBidx_next_button");
  EXPECT_EQ(status(), "Page 3 of 3");
  EXPECT_FALSE(enabled("NZBidx_next_button"));
  click("NZBidx_prev_button"); // from page 3: "&p=1"
  // The address was asked for once on the way forward and once on the way back, which makes two.
  EXPECT_EQ(server.requestsFor(Query + "&p=1").size(), 2);
  EXPECT_EQ(status(), "Page 2 of 3");
  server.setRoute(Query, 200, SearchServicePages::nzbIndexPage(rows(), 3));
  click("NZBidx_prev_button"); // from page 2: no "&p="
  EXPECT_EQ(server.requestsFor(Query).size(), 1);
  EXPECT_EQ(status(), "Page 1 of 3");

  // Typing 1 sends "&p=0", while the previous button reaches the same page with no "&p=" at all.
  // The two addresses need separate routes.
  server.setRoute(Query + "&p=0", 200, SearchServicePages::nzbIndexPage(rows(), 3));
  form->pageEdit()->setText(QStringLiteral("1"));
  ASSERT_TRUE(runRequest(form.get(), [this] { form->NZBidx_pageeditEnter(); }));
  EXPECT_EQ(server.requestsFor(Query + "&p=0").size(), 1);
  EXPECT_TRUE(form->pageEdit()->text().isEmpty());
  const int before = int(server.requests().size());
  for (const char *text : {"0", "-2", "x"}) {
    form->pageEdit()->setText(QString::fromLatin1(text));
    form->NZBidx_pageeditEnter();
  }
  EXPECT_EQ(server.requests().size(), before);
  EXPECT_EQ(form->pageEdit()->text(), "x"); // text is left, numbers are taken
}

TEST_F(NzbIndexTab, FailuresAndBrokenPages) {
  server.setRoute(Query + "&more=1", 404, "gone");
  search();
  EXPECT_EQ(status(), LangText(LangConst::str_aborted));
  server.setRoute(Query + "&more=1", 500, "oops");
  search();
  EXPECT_TRUE(showsStatus(status(), LangText(LangConst::str_errorduringtransfer)))
      << qPrintable(status());
  EXPECT_FALSE(enabled("NZBidx_pageedit"));
  // A page without any of the expected parts counts here as an empty result, where the NZBClub and
  // NZBKing tabs report a parsing error.
  server.setRoute(Query + "&more=1", 200, "<html>maintenance</html>");
  search();
  EXPECT_EQ(status(), LangText(LangConst::str_noresults));
  NzbIndexRow broken;
  broken.Size = QStringLiteral("lots");
  // Reading stops at the size that is no number: the row before it stays, and the good row after
  // it is not listed.
  server.setRoute(Query + "&more=1", 200,
                  SearchServicePages::nzbIndexPage({rows().first(), broken, rows().last()}, 1));
  search();
  EXPECT_EQ(status(), LangText(LangConst::str_errorparsingresults));
  EXPECT_EQ(form->tree()->model()->rowCount(), 1);
  EXPECT_FALSE(form->busy());
  // The log is not emptied between the searches, so it must hold at least one line for each of the
  // four failures.
  EXPECT_GE(takeLog().size(), 4);
}

TEST_F(NzbIndexTab, ChosenRowsBecomeOneImportJob) {
  server.setRoute(Query + "&more=1", 200, SearchServicePages::nzbIndexPage(rows(), 1));
  search();
  // Record 2 is named first on purpose. The ids must still be sent as 555 and then 557, in the
  // order of the list.
  form->selectRecords({2, 0});
  server.setRoute("/download/", 200, SearchServicePages::nzbDocument());
  form->NZBidx_popupPopup();
  ASSERT_TRUE(runRequest(form.get(), [this] { form->NZBidx_addtoqueuemenuitemClick(1); }));
  ASSERT_EQ(jobs.size(), 1) << server.requests().last().constData() << qPrintable(status());
  const QList<QByteArray> posts = server.requestsFor("/download/");
  ASSERT_EQ(posts.size(), 1);
  // The body repeats the field "r[]", percent-encoded, once for each chosen row. The id 556 is
  // missing because its row was not selected, and the whole selection goes out in one request and
  // makes one job.
  EXPECT_TRUE(posts.first().endsWith("\r\n\r\nn=zendrik&r%5B%5D=555&r%5B%5D=557"));
  EXPECT_TRUE(jobs.first().Paused);
  EXPECT_FALSE(jobs.first().First);
  EXPECT_TRUE(QFile::exists(jobs.first().NzbPath));

  // The ids go in the order the list shows the rows, sorted as it is.
  QAbstractItemModel *shown = form->tree()->model();
  // The column is looked up by its caption. If none matches, the value stays -1 and the check
  // after the loop stops the test before it sorts.
  int subject = -1;
  for (int c = 0; c < shown->columnCount(); ++c) {
    if (shown->headerData(c, Qt::Horizontal).toString() == QStringLiteral("Subject")) {
      subject = c;
    }
  }
  ASSERT_GE(subject, 0);
  shown->sort(subject, Qt::DescendingOrder); // "Third" above "Some Show..."
  // The numbers mean records, not lines on the screen. Sorted downwards by subject the list shows
  // 557, 555, 556, yet records 0 and 2 are still 555 and 557. The order on screen then puts 557
  // first in the body.
  form->selectRecords({0, 2});
  ASSERT_TRUE(runRequest(form.get(), [this] { form->NZBidx_addtoqueuemenuitemClick(0); }));
  ASSERT_EQ(server.requestsFor("/download/").size(), 2);
  EXPECT_TRUE(server.requestsFor("/download/")
                  .last()
                  .endsWith("\r\n\r\nn=zendrik&r%5B%5D=557&r%5B%5D=555"));
  ASSERT_EQ(jobs.size(), 2);
  // By Qt's convention column -1 takes the sorting off, which brings back the original order.
  shown->sort(-1);

  server.setRoute("/download/", 200, "<html>please log in</html>");
  ASSERT_TRUE(runRequest(form.get(), [this] { form->NZBidx_addtoqueuemenuitemClick(0); }));
  EXPECT_EQ(jobs.size(), 2);
  EXPECT_FALSE(takeLog().isEmpty());
}

TEST_F(NzbIndexTab, NfoGroupListAndSettings) {
  server.setRoute(Query + "&more=1", 200, SearchServicePages::nzbIndexPage(rows(), 1));
  search();
  // The file is named after the page's heading, "show.nfo", and not after the subject. The viewer
  // shows the text of the block without the link's markup.
  server.setRoute(
      "/nfo/555/", 200,
      "<html><h1>show.nfo</h1><pre id=\"nfo0\">notes <a href=\"http://x\">x</a></pre></html>");
  form->selectRecords({0});
  ASSERT_TRUE(runRequest(form.get(), [this] { form->NZBidx_viewnfomenuitemClick(); }));
  ASSERT_EQ(nfoWindows->windows().size(), 1);
  EXPECT_EQ(nfoWindows->windows().first()->text(), "notes x");
  EXPECT_TRUE(QFile::exists(host.NfoFolder + QStringLiteral("/show.nfo")));

  server.setRoute(
      "/?go=grouplist", 200,
      SearchServicePages::nzbIndexGroupList({{"alt.binaries.a", "11"}, {"alt.binaries.b", "12"}}));
  click("NZBidx_fetch_button");
  auto *groups = form->findChild<QComboBox *>("NZBidx_groups_combo");
  // The two fetched groups come after one entry that stands for no group, so index 2 is the second
  // group and its id 12 must show up in the next search.
  ASSERT_EQ(groups->count(), 3);
  groups->setCurrentIndex(2);
  server.setRoute(Query + "&g[]=12&more=1", 200, SearchServicePages::nzbIndexPage(rows(), 1));
  search();
  EXPECT_EQ(server.requestsFor(Query + "&g[]=12&more=1").size(), 1);

  form->SaveSettings(true);
  TNZBIndexform again(host); // the group list is read back at creation
  again.LoadSettings(true);
  EXPECT_EQ(again.findChild<QComboBox *>("NZBidx_groups_combo")->count(), 3);
  EXPECT_EQ(again.searchBox()->itemText(0), "a b");
  EXPECT_EQ(again.serviceHost(), form->serviceHost());
}

// Inherits the ready form of NzbIndexTab, but the picture is taken of a second tab that is built
// after the language has been set.
class NzbIndexPictures : public NzbIndexTab, public ::testing::WithParamInterface<const char *> {};

TEST_P(NzbIndexPictures, ResultList) {
  useLanguage(GetParam());
  TNZBIndexform tab(host);
  tab.setServiceHost(QString::fromLatin1(server.baseUrl().mid(7)));
  tab.resize(1100, 380);
  EXPECT_TRUE(languageErrors(&tab).isEmpty()) << qPrintable(languageErrors(&tab));
  server.setRoute(Query + "&more=1", 200, SearchServicePages::nzbIndexPage(rows(), 4));
  tab.show();
  tab.searchBox()->setEditText(QStringLiteral("a b"));
  ASSERT_TRUE(runRequest(&tab, [&tab] { tab.NZBidx_search_buttonClick(); }));
  QTest::qWait(50);
  const QImage image = tab.grab().toImage();
  ASSERT_TRUE(image.save(screenshots::screenshotPath(QStringLiteral("nzbindex_tab_") +
                                                     QString::fromLatin1(GetParam()))));
  // Guards against a picture that was saved from a blank tab.
  EXPECT_GT(screenshots::colourCount(image), 40);
  if (QByteArray(GetParam()) == "de") {
    EXPECT_EQ(tab.statusLabel()->text(), QStringLiteral("Seite 1 von 4"));
  }
  useLanguage("en");
}

INSTANTIATE_TEST_SUITE_P(Languages, NzbIndexPictures, ::testing::Values("en", "de"));

} // namespace
