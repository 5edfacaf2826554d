// The toolbar's Search button and Ctrl+F open the global search of the
// running program; it fills and starts the ticked web search tabs, whose
// windows it makes when they were never visited. The setup dialog's "Clear
// history" empties every search history; its OK gives every tab's search and
// group boxes the new drop-down limit at once.
#include "MessageBoxes.h"
#include "ProgramFixture.h"
#include "foundation/AppPaths.h"
#include "foundation/IniFile.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/Options.h"
#include "foundation/SharedState.h"
#include "newsgroups/ui/NewsgroupTabsWiring.h"
#include "newsgroups/ui/XpatTab.h"
#include "search/ui/SearchTabsWiring.h"
#include "search/ui/TBinsearchform.h"
#include "search/ui/TGlobalsearch.h"
#include "search/ui/TNZBClubForm.h"
#include "search/ui/TNZBIndexform.h"
#include "search/ui/TNZBKingform.h"
#include "search/ui/TNZBSearchForm.h"
#include "setup/ui/SetupDialog.h"
#include "setup/ui/SetupWindows.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestWaits.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

namespace {

class GlobalSearch : public ProgramFixture {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.start());
    server.setAnswer(200, "<html>nothing</html>");
    // Every tab's service lies on the loopback server.
    const QString host = QString::fromLatin1(server.baseUrl().mid(7));
    const std::pair<const char *, QString> files[] = {
        {"binsearch_tab.zdk", QStringLiteral("BSServiceURL=") + server.baseUrl()},
        {"nzbindex_tab.zdk", QStringLiteral("NZBidxServiceHost=") + host},
        {"nzbclub_tab.zdk", QStringLiteral("nzbclubServiceHost=") + host},
        {"nzbsearch_tab.zdk", QStringLiteral("NZBSrchServiceHost=") + host},
        {"NZBKing_tab.zdk", QStringLiteral("NZBKingServiceHost=") + host}};
    for (const auto &[file, line] : files) {
      QFile f(misc() + QLatin1Char('/') + QLatin1String(file));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("[UIMisc]\r\n" + line.toUtf8() + "\r\n");
    }
    writeSettings();
    start();
    host_.Settings = &Options;
    host_.MiscFolder = misc();
    host_.NfoFolder = DataDir + QStringLiteral("NFO");
    host_.NfoWindows = window->nfoWindows();
    search = std::make_unique<SearchTabsWiring>(*window, host_);
  }
  void TearDown() override {
    shutDown();
    search.reset();
  }

  void showTab(const char *sheet, bool shown) {
    QTabWidget *pages = window->mainpagecontrol();
    pages->setTabVisible(pages->indexOf(window->tabSheet(QString::fromLatin1(sheet))), shown);
  }
  template <typename Form> Form *formOn(const char *sheet) {
    const auto forms = window->tabSheet(QString::fromLatin1(sheet))->findChildren<Form *>();
    return forms.isEmpty() ? nullptr : forms.first();
  }
  int requestsWith(const QByteArray &words) const {
    int n = 0;
    for (const QByteArray &head : server.requests()) {
      n += head.contains(words) ? 1 : 0;
    }
    return n;
  }

  // The text of the global search's failure box once it shows within ms;
  // empty when none shows.
  static QString failureBox(int ms) {
    const QString failed = LangText(LangConst::globalsearch_failed);
    QString found;
    spinFor(ms, [&] {
      for (const QString &text : shownMessageBoxTexts()) {
        if (text.startsWith(failed)) {
          found = text;
        }
      }
      return !found.isEmpty();
    });
    return found;
  }

  LoopbackHttpServer server;
  SearchTabHost host_;
  std::unique_ptr<SearchTabsWiring> search;
};

TEST_F(GlobalSearch, SearchButtonAndCtrlFOpenIt) {
  ASSERT_TRUE(action("mtb_search_button")->isEnabled());
  EXPECT_EQ(formOn<TBinsearchform>("binsearch_tabsheet"), nullptr); // not before it is needed
  action("mtb_search_button")->trigger();
  TGlobalsearch *dialog = search->globalSearch();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isVisible());
  QAction *ctrlF = window->action(QStringLiteral("GlobalSearchAction"));
  ASSERT_TRUE(ctrlF);
  EXPECT_EQ(ctrlF->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
  ctrlF->trigger();
  EXPECT_EQ(search->globalSearch(), dialog); // one at a time
  dialog->cancelbuttonClick();
  QTest::qWait(20);
  EXPECT_EQ(search->globalSearch(), nullptr);

  // The NZBClub tab's window comes with the first visit of its tab.
  QTabWidget *pages = window->mainpagecontrol();
  showTab("nzbclub_tabsheet", true);
  pages->setCurrentWidget(window->tabSheet(QStringLiteral("nzbclub_tabsheet")));
  EXPECT_NE(formOn<TNZBClubForm>("nzbclub_tabsheet"), nullptr);
  search->saveAll();
  EXPECT_TRUE(QFile::exists(misc() + "/" + TNZBClubForm::settingsFile()));
}

TEST_F(GlobalSearch, FillAndSearchTheTickedTabs) {
  for (const char *sheet : {"binsearch_tabsheet", "nzbindex_tabsheet", "nzbclub_tabsheet",
                            "nzbsrch_tabsheet", "NZBKing_tabsheet"}) {
    showTab(sheet, true);
  }
  showTab("nzbsrch_tabsheet", false); // hidden: no window, not filled
  Options.GlobalSearchSites[size_t(SearchTab::NzbIndex)] = false;
  Options.GSsearchstrings = QStringLiteral("older|Words");
  TGlobalsearch *dialog = search->openGlobalSearch();
  ASSERT_TRUE(dialog);
  EXPECT_FALSE(dialog->checkBox(QStringLiteral("nzbsearch"))->isEnabled());
  EXPECT_TRUE(dialog->checkBox(QStringLiteral("nzbsearch"))->isChecked());
  EXPECT_FALSE(dialog->checkBox(QStringLiteral("nzbindex"))->isChecked());
  EXPECT_EQ(dialog->queryBox()->count(), 2);

  // Fill: every shown tab gets its window, the ticked ones the words.
  dialog->queryBox()->setEditText(QStringLiteral("some words"));
  dialog->fillbuttonClick();
  QTest::qWait(20);
  auto *bs = formOn<TBinsearchform>("binsearch_tabsheet");
  auto *idx = formOn<TNZBIndexform>("nzbindex_tabsheet");
  auto *club = formOn<TNZBClubForm>("nzbclub_tabsheet");
  auto *king = formOn<TNZBKingform>("NZBKing_tabsheet");
  ASSERT_TRUE(bs && idx && club && king);
  EXPECT_EQ(king->searchBox()->currentText(), "some words");
  EXPECT_EQ(formOn<TNZBSearchForm>("nzbsrch_tabsheet"), nullptr);
  EXPECT_EQ(bs->searchBox()->currentText(), "some words");
  EXPECT_EQ(club->searchBox()->currentText(), "some words");
  EXPECT_TRUE(idx->searchBox()->currentText().isEmpty());
  EXPECT_EQ(club->searchBox()->count(), 0); // the tab's history is not touched
  EXPECT_TRUE(server.requests().isEmpty());
  EXPECT_TRUE(Options.GSsearchstrings.startsWith(QStringLiteral("some words|")));

  // Search: the ticked idle tabs start; a busy one keeps the words only.
  server.setSilent("/search.aspx?q=busy&st=1&rpp=25");
  club->searchBox()->setEditText(QStringLiteral("busy"));
  club->searchButtonClick();
  ASSERT_TRUE(club->busy());
  dialog = search->openGlobalSearch();
  dialog->queryBox()->setEditText(QStringLiteral("Some Words"));
  QSignalSpy bsDone(bs, &TBinsearchform::requestFinished);
  QSignalSpy kingDone(king, &TNZBKingform::requestFinished);
  dialog->searchbuttonClick();
  ASSERT_TRUE(bsDone.count() > 0 || bsDone.wait(testWaitMs(10000)));
  ASSERT_TRUE(kingDone.count() > 0 || kingDone.wait(testWaitMs(10000)));
  EXPECT_EQ(requestsWith("Some+Words"), 2) << server.requests().size();
  EXPECT_EQ(server.requestsFor("/search/?q=Some+Words").size(), 1); // NZBKing's
  EXPECT_EQ(club->searchBox()->currentText(), "Some Words");
  EXPECT_FALSE(Options.GlobalSearchSites[size_t(SearchTab::NzbIndex)]);
  EXPECT_EQ(Options.GSsearchstrings.split(QLatin1Char('|')).first(), "Some Words");
  EXPECT_FALSE(Options.GSsearchstrings.contains(QLatin1String("some words")));
  club->abortButtonClick();
  // Every started tab got its answer: no failure to tell.
  EXPECT_TRUE(failureBox(300).isEmpty());
}

// A global search whose services cannot be reached (a loopback port nobody
// listens on, as offline) says so in one box naming each tab with its
// reason, and each tab shows the reason beside its "Error during
// transfer!". (One whose services answer shows no box: FillAndSearch.)
// In German the reasons are Qt's own German texts, and the log keeps Qt's
// English ones.
TEST_F(GlobalSearch, FailuresAreShownInOneBoxAndEachTabGivesItsReason) {
  struct Case {
    const char *language;
    const char *reason; // what Qt says of a refused connection
  };
  for (const Case k : {Case{"en", "Connection refused"}, Case{"de", "Verbindung verweigert"}}) {
    SCOPED_TRACE(k.language);
    LanguageManager.setProgramFolder(QStringLiteral(ZENDRIK_SOURCE_DIR)); // its lang folder
    QString errors;
    ASSERT_TRUE(window->ChangeLanguage(QString::fromLatin1(k.language), &errors))
        << qPrintable(errors);
    // The tabs' windows read their files when they are made, at the search.
    const std::pair<const char *, const char *> files[] = {
        {"binsearch_tab.zdk", "BSServiceURL=http://127.0.0.1:1"},
        {"nzbindex_tab.zdk", "NZBidxServiceHost=127.0.0.1:1"},
        {"nzbclub_tab.zdk", "nzbclubServiceHost=127.0.0.1:1"},
        {"nzbsearch_tab.zdk", "NZBSrchServiceHost=127.0.0.1:1"},
        {"NZBKing_tab.zdk", "NZBKingServiceHost=127.0.0.1:1"}};
    for (const auto &[file, line] : files) {
      QFile f(misc() + QLatin1Char('/') + QLatin1String(file));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(QByteArray("[UIMisc]\r\n") + line + "\r\n");
    }
    for (const char *sheet : {"binsearch_tabsheet", "nzbindex_tabsheet", "nzbclub_tabsheet",
                              "nzbsrch_tabsheet", "NZBKing_tabsheet"}) {
      showTab(sheet, true);
    }
    Options.GlobalSearchSites.fill(true);
    TGlobalsearch *dialog = search->openGlobalSearch();
    ASSERT_TRUE(dialog);
    dialog->queryBox()->setEditText(QStringLiteral("offline words"));
    dialog->searchbuttonClick();
    const QList<WebSearchTab *> tabs{
        formOn<TNZBSearchForm>("nzbsrch_tabsheet"), formOn<TBinsearchform>("binsearch_tabsheet"),
        formOn<TNZBIndexform>("nzbindex_tabsheet"), formOn<TNZBClubForm>("nzbclub_tabsheet"),
        formOn<TNZBKingform>("NZBKing_tabsheet")};
    const QString box = failureBox(10000);
    ASSERT_FALSE(box.isEmpty());
    const QString error = LangText(LangConst::str_errorduringtransfer);
    for (const char *caption : {"NZBSearch", "Binsearch", "NZBIndex", "NZBClub", "NZBKing"}) {
      EXPECT_TRUE(box.contains(QString::fromLatin1(caption) + QStringLiteral(": ") + error + ' ' +
                               QString::fromUtf8(k.reason)))
          << caption << qPrintable(box);
    }
    for (WebSearchTab *tab : tabs) {
      ASSERT_NE(tab, nullptr);
      const QString shown = tab->statusLabel()->text();
      EXPECT_EQ(shown, error + QLatin1Char(' ') + QString::fromUtf8(k.reason));
      EXPECT_TRUE(box.contains(shown)) << qPrintable(shown);
    }
    closeMessageBoxes();
    EXPECT_TRUE(spinUntil([&] { return todaysLog().count("Connection refused") >= 5; }, 5000))
        << "the log keeps Qt's English reason\n"
        << qPrintable(todaysLog());
  }
  window->ChangeLanguage(QStringLiteral("en"), nullptr);
  LanguageManager.setProgramFolder(QString());
}

TEST_F(GlobalSearch, ClearHistoryEmptiesEverySearchHistory) {
  showTab("nzbclub_tabsheet", true);
  TNZBClubForm *club = search->nzbclub();
  club->searchBox()->addItems({QStringLiteral("one"), QStringLiteral("two")});
  AddToQueueHistory = QStringList{QStringLiteral("a name")};
  Options.GSsearchstrings = QStringLiteral("x|y");
  QFile old(misc() + "/binsearch_tab.zdk");
  ASSERT_TRUE(old.open(QIODevice::Append));
  old.write("BSsearchstrings=kept|for now\r\n");
  old.close();

  search->ClearSearchHistories();
  EXPECT_EQ(club->searchBox()->count(), 0);
  EXPECT_TRUE(AddToQueueHistory.isEmpty());
  EXPECT_TRUE(Options.GSsearchstrings.isEmpty());
  const std::pair<const char *, const char *> files[] = {
      {"binsearch_tab.zdk", "BSsearchstrings"},
      {"nzbclub_tab.zdk", "nzbclubsearchstrings"},
      {"nzbindex_tab.zdk", "NZBidxsearchstrings"},
      {"nzbsearch_tab.zdk", "NZBSrchsearchstrings"},
      {"NZBKing_tab.zdk", "NZBKingsearchstrings"}};
  for (const auto &[file, key] : files) {
    IniFile ini;
    ASSERT_TRUE(ini.load(misc() + QLatin1Char('/') + QLatin1String(file))) << file;
    EXPECT_TRUE(ini.valueExists(QStringLiteral("UIMisc"), QLatin1String(key))) << file;
    EXPECT_TRUE(ini.readString(QStringLiteral("UIMisc"), QLatin1String(key), "x").isEmpty());
  }
  // The tab's other settings stay.
  IniFile bsFile;
  bsFile.load(misc() + "/binsearch_tab.zdk");
  EXPECT_EQ(bsFile.readString(QStringLiteral("UIMisc"), QStringLiteral("BSServiceURL"), {}),
            QString::fromLatin1(server.baseUrl()));
}

TEST_F(GlobalSearch, OptionsOkGivesEveryBoxTheNewDropDownLimit) {
  auto *setup = new SetupWindows(*runtime, *window); // the window owns it
  NewsgroupTabsWiring newsgroups(*window, *runtime, nullptr);
  Options.GlobalDropdownLimit = 10;
  QList<QComboBox *> boxes;
  boxes << search->binsearch()->dropDownBoxes() << search->nzbindex()->dropDownBoxes()
        << search->nzbclub()->dropDownBoxes() << search->nzbking()->dropDownBoxes();
  boxes << newsgroups.xpatTab()->searchCombo();
  ASSERT_EQ(boxes.size(), 8);
  for (QComboBox *box : boxes) {
    EXPECT_EQ(box->maxVisibleItems(), 10) << qPrintable(box->objectName());
  }
  action("mtb_setup_button")->trigger();
  QCoreApplication::processEvents();
  SetupDialog *dialog = setup->dialog();
  ASSERT_TRUE(dialog);
  auto *limit = dialog->findChild<QLineEdit *>(QStringLiteral("global_dropdown_limit_edit"));
  ASSERT_TRUE(limit);
  limit->clear();
  QTest::keyClicks(limit, QStringLiteral("4"));
  ASSERT_TRUE(dialog->setup_okbuttonClick());
  EXPECT_EQ(Options.GlobalDropdownLimit, 4);
  for (QComboBox *box : boxes) {
    EXPECT_EQ(box->maxVisibleItems(), 4) << qPrintable(box->objectName());
  }
  // A tab made later takes it too; the global search keeps its eight rows.
  EXPECT_EQ(search->nzbsearch()->searchBox()->maxVisibleItems(), 4);
  EXPECT_EQ(search->openGlobalSearch()->queryBox()->maxVisibleItems(), 8);
}

} // namespace
