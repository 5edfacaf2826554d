// The Newsgroups and XPAT tabs in the running program against real news
// servers on loopback: the group list fetched, kept and refused; an XPAT
// search over inn2 whose merged row downloads and decodes to the posted
// file; export and re-import of the row; broken server answers.
#include "../app/MessageBoxes.h"
#include "../app/ProgramFixture.h"
#include "../engine/nntp/NewsServerTestClient.h"
#include "engine/DownloadEngine.h"
#include "engine/nzb/NzbImportEntry.h"
#include "engine/queue/QueueModel.h"
#include "engine/ui/DownloadQueueView.h"
#include "foundation/Crc32.h"
#include "foundation/IniFile.h"
#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/ui/FilterLineEdit.h"
#include "newsgroups/AllGroupsFile.h"
#include "newsgroups/FavouriteGroups.h"
#include "newsgroups/GroupListModel.h"
#include "newsgroups/XpatResultModel.h"
#include "newsgroups/ui/NewsgroupTabsWiring.h"
#include "newsgroups/ui/NewsgroupsTab.h"
#include "newsgroups/ui/XpatTab.h"
#include "search/ui/SearchTabsWiring.h"
#include "support/GeneratedFiles.h"
#include "support/Inn2Server.h"
#include "support/NewsServerProcess.h"
#include "support/SamplePosting.h"
#include "support/TestWaits.h"

#include <QAction>
#include <QComboBox>
#include <QDirIterator>
#include <QHeaderView>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QTabWidget>
#include <QTcpSocket>
#include <QToolButton>
#include <QTreeView>

namespace {

// Every log line so far: those the log view took and those still waiting.
QStringList logTexts(const LogModel &view) {
  QStringList lines;
  for (int row = 0; row < view.rowCount(); ++row) {
    lines << view.text(row);
  }
  // takeAll empties the queue, so a line picked up here is not returned by the next call. A caller
  // that polls for a log line has to add each result to a list of its own.
  for (const auto &node : LogQueue.takeAll()) {
    lines << node->Text;
  }
  return lines;
}

// Runs the program with the two tabs wired to its window and engine. A test first calls startWith,
// which creates the window, runtime and wiring that the other helpers use, then picks a tab with
// show and goes online with connectToServer before it fetches or searches.
class NewsgroupTabsProgram : public ProgramFixture {
protected:
  ~NewsgroupTabsProgram() override {
    // Shutting down in this body keeps the wiring alive while the program stops. Members of this
    // class are destroyed before the base destructor runs, so a shutdown left to the base would
    // find the tabs already gone.
    shutDown();
    tabs.reset();
  }

  // The extra settings are appended right after the [UIMisc] lines, so keys at their start belong
  // to that section until the text opens another one. The wiring is built last because it needs
  // the window and runtime that start() makes. Log lines still queued from the start are dropped
  // so that they do not mix with those of the test.
  void startWith(quint16 port, const QByteArray &settings = {}) {
    writeServers(port, {1});
    writeSettings("[UIMisc]\r\nPromptForName=0\r\n" + settings);
    start();
    tabs = std::make_unique<NewsgroupTabsWiring>(*window, *runtime, nullptr);
    LogQueue.takeAll();
  }

  void show(const char *sheet) {
    QTabWidget *pages = window->mainpagecontrol();
    QWidget *page = window->tabSheet(QString::fromLatin1(sheet));
    // The tab is made visible before it becomes current, so a test does not depend on whether the
    // program starts with that tab hidden.
    pages->setTabVisible(pages->indexOf(page), true);
    pages->setCurrentWidget(page);
  }

  void connectToServer() { runtime->setConnected(true); }

  // The group a search runs over: a checked favourite.
  void chooseGroup(const QString &group) {
    // Two separate marks are needed. The leading true makes the group a favourite, and setChecked
    // then ticks that favourite for searching. With the first alone a search is refused.
    tabs->groups().setGroups({{true, group, 10, true}});
    tabs->groups().favourites().setChecked(group, true);
  }

  // Returns whether a search began, read from the Search button, which is disabled within the
  // click when one starts. With no text or no ticked group the button stays enabled and the result
  // is false.
  bool searchFor(const QString &text) {
    XpatTab *xpat = tabs->xpatTab();
    xpat->searchCombo()->setEditText(text);
    xpat->searchButton()->click();
    return !xpat->searchButton()->isEnabled();
  }

  // The end is seen by the Search button being enabled again. This is also true when no search
  // ever started, so a test must check the result of searchFor first.
  bool waitForSearchEnd(int ms) {
    return spinUntil([this] { return tabs->xpatTab()->searchButton()->isEnabled(); }, ms);
  }

  void selectAllRows() { tabs->xpatTab()->xptree()->selectAll(); }

  std::unique_ptr<NewsgroupTabsWiring> tabs;
};

TEST_F(NewsgroupTabsProgram, FetchedListIsShownAndKeptWithItsFavourites) {
  NewsServerProcess server;
  server.addPosting({11, 200'000, 100'000, "one.bin"}, QStringLiteral("alt.binaries.one"));
  server.addPosting({12, 100'000, 100'000, "two.bin"}, QStringLiteral("alt.binaries.two"));
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  startWith(server.port());
  show("newsgroup_tabsheet");
  connectToServer();
  NewsgroupsTab *ng = tabs->newsgroupsTab();
  ng->fetchButton()->click();
  // The fetch disables its button within the click itself. Without this check the wait below could
  // succeed at once for a fetch that never started.
  EXPECT_FALSE(ng->fetchButton()->isEnabled());
  ASSERT_TRUE(spinUntil([&] { return ng->fetchButton()->isEnabled(); }, 20000));
  GroupListModel &groups = tabs->groups();
  QStringList names;
  for (const TNewsgroupRecord &g : groups.groups()) {
    names << g.Name;
  }
  EXPECT_TRUE(names.contains(QStringLiteral("alt.binaries.one"))) << qPrintable(names.join(' '));
  EXPECT_TRUE(names.contains(QStringLiteral("alt.binaries.two")));
  // The label reads shown/total. The server may list more groups than the two posted here, so the
  // expected number comes from the model instead of being fixed at 2.
  const QString count = QString::number(groups.rowCount());
  EXPECT_EQ(ng->statusLabel()->text(), count + QLatin1Char('/') + count);

  // The names were gathered in the model's row order, so a position in the list is also a row of
  // the model. Ticking the check box in column 0 is what makes the group a favourite.
  const int one = int(names.indexOf(QStringLiteral("alt.binaries.one")));
  ASSERT_TRUE(groups.setData(groups.index(one, 0), Qt::Checked, Qt::CheckStateRole));
  EXPECT_EQ(groups.favourites().names(), QStringList{"alt.binaries.one"});
  // Passing true narrows the list to the favourites: one group is shown while the total stays, so
  // the label goes from count/count to 1/count.
  ng->NG_allbuttonClick(true);
  EXPECT_EQ(ng->statusLabel()->text(), QStringLiteral("1/") + count);

  runtime->terminate();
  tabs.reset(); // the program's end writes the list
  const AllGroupsFile::ReadResult saved = AllGroupsFile::load(misc() + "/allgroups.zdk");
  EXPECT_FALSE(saved.Damaged);
  int favourites = 0;
  for (const TNewsgroupRecord &g : saved.Groups) {
    favourites += g.Checked ? 1 : 0;
    if (g.Checked) {
      EXPECT_EQ(g.Name, QStringLiteral("alt.binaries.one"));
    }
  }
  EXPECT_EQ(favourites, 1);
  // The file holds the whole fetched list, although the view was narrowed to one favourite when
  // the program ended.
  EXPECT_EQ(saved.Groups.size(), names.size());
}

// The article count the server itself gives for a group (GROUP's answer
// "211 count first last name"), -1 when it gives none.
qint64 serverArticleCount(quint16 port, const QString &group) {
  // A connection of its own, apart from the program's, so the number it gives is independent of
  // what the program fetched and worked out.
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  if (!socket.waitForConnected(testWaitMs(5000))) {
    return -1;
  }
  NewsServerTestClient client(socket);
  // The greeting must be read first, or it would be taken for the answer to GROUP.
  client.readLine(); // the greeting
  const QList<QByteArray> words = client.command("GROUP " + group.toUtf8()).split(' ');
  client.command("QUIT");
  // The size is tested before words[1] is read, so a short answer cannot run past the list. "211 3
  // 1 3 alt.binaries.three" gives 3, and a refusal with another code gives -1.
  return words.size() >= 2 && words[0] == "211" ? words[1].toLongLong() : -1;
}

// What a user sees of the fetched list: every group's name in full in its
// column, the whole title of each header, and the count of messages the
// server has, for a group of one message and one of several.
TEST_F(NewsgroupTabsProgram, FetchedGroupsShowTheirNamesAndTheServersMessageCounts) {
  NewsServerProcess server;
  // 300,000 bytes in parts of 100,000 make three articles. The second posting fits in one part and
  // gives a group with a single article and a long name.
  server.addPosting({11, 300'000, 100'000, "three.bin"}, QStringLiteral("alt.binaries.three"));
  server.addPosting({12, 100'000, 100'000, "one.bin"},
                    QStringLiteral("alt.binaries.a.long.name.one"));
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  startWith(server.port());
  window->resize(1000, 700);
  show("newsgroup_tabsheet");
  connectToServer();
  NewsgroupsTab *ng = tabs->newsgroupsTab();
  ng->fetchButton()->click();
  ASSERT_TRUE(spinUntil([&] { return ng->fetchButton()->isEnabled(); }, 20000));
  // Lets waiting events run before the header is measured, so that column widths still to be
  // adjusted after the fetch are settled.
  QTest::qWait(50);

  QTreeView *tree = ng->groupstree();
  QHeaderView *header = tree->header();
  const QAbstractItemModel *shown = tree->model();
  ASSERT_GE(shown->rowCount(), 2);
  int checked = 0;
  for (int row = 0; row < shown->rowCount(); ++row) {
    const QString name = shown->index(row, GroupListModel::GroupColumn).data().toString();
    // The server is asked about each row in turn, whatever groups it lists. A group it cannot
    // select gives -1 and stops the test, so a failed lookup is not mistaken for a count.
    const qint64 expected = serverArticleCount(server.port(), name);
    ASSERT_GE(expected, 0) << qPrintable(name);
    EXPECT_EQ(shown->index(row, GroupListModel::CountColumn).data().toString(),
              QString::number(expected))
        << qPrintable(name);
    // Adds 1 for each of the two posted groups and 0 for others. The total of 2 below proves that
    // the loop really met both, which the comparisons alone would not show.
    checked += name.contains(QStringLiteral("three")) || name.endsWith(QStringLiteral(".one"));
    // The whole name beside its check box.
    EXPECT_GE(header->sectionSize(GroupListModel::GroupColumn),
              tree->fontMetrics().horizontalAdvance(name) +
                  tree->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 12)
        << qPrintable(name);
  }
  EXPECT_EQ(checked, 2);
  for (int column = 0; column < GroupListModel::ColumnCount; ++column) {
    EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column))
        << qPrintable(shown->headerData(column, Qt::Horizontal).toString());
  }
  // The names take the width the other columns leave free.
  EXPECT_EQ(header->length(), tree->viewport()->width());
}

// The window has one filter timer for its boxes: typing in the queue's box
// and, before its 500 ms are out, in the newsgroup box filters only the
// newsgroups; the other way round only the queue.
TEST_F(NewsgroupTabsProgram, OneFilterTimerRunsOnlyTheBoxChangedLast) {
  startWith(9); // no server is reached
  tabs->groups().setGroups({{false, QStringLiteral("alt.binaries.tv"), 10, true},
                            {false, QStringLiteral("comp.lang.c"), 10, true}});
  NewsgroupsTab *ng = tabs->newsgroupsTab();
  DownloadQueueView *queue = window->queueView();
  ASSERT_NE(queue, nullptr);
  // Reads the names from the view's own model, so it sees the filtered list. Sorting them makes
  // the comparisons independent of the order on the screen.
  const auto groupsShown = [ng] {
    QStringList names;
    const QAbstractItemModel *m = ng->groupstree()->model();
    for (int r = 0; r < m->rowCount(); ++r) {
      names << m->index(r, 0).data().toString();
    }
    names.sort();
    return names;
  };
  const QStringList both = {"alt.binaries.tv", "comp.lang.c"};
  // The queue box changes at 0 ms and the newsgroup box at 200 ms. At 400 ms neither filter may
  // have run, and the newsgroup filter is due at about 700 ms. The queue filter would have been
  // due at 500 ms had the second change not taken over the timer.
  queue->filterEdit()->setText(QStringLiteral("sample"));
  spinFor(200);
  ng->filterEdit()->setText(QStringLiteral("binaries"));
  spinFor(200);
  EXPECT_EQ(groupsShown(), both); // not yet: 500 ms after the last change
  EXPECT_TRUE(spinUntil([&] { return groupsShown() == QStringList{"alt.binaries.tv"}; }, 600));
  EXPECT_EQ(groupsShown(), QStringList{"alt.binaries.tv"});
  EXPECT_EQ(ng->statusLabel()->text(), QStringLiteral("1/2"));
  EXPECT_TRUE(queue->QueueFilterWords.isEmpty()); // typed, not applied

  // The same steps the other way round: the newsgroup change at 0 ms is overtaken by the queue
  // change at 200 ms, so only the queue's words are applied, at about 700 ms.
  ng->filterEdit()->setText(QStringLiteral("lang"));
  spinFor(200);
  queue->filterEdit()->setText(QStringLiteral("sample holiday"));
  EXPECT_TRUE(spinUntil(
      [&] {
        return queue->QueueFilterWords == QStringList{"sample", "holiday"};
      },
      800));
  // The typed text is split at the space into two filter words.
  EXPECT_EQ(queue->QueueFilterWords, (QStringList{"sample", "holiday"}));
  EXPECT_EQ(groupsShown(), QStringList{"alt.binaries.tv"}); // "lang" waits for its change
  EXPECT_EQ(ng->statusLabel()->text(), QStringLiteral("1/2"));
}

TEST_F(NewsgroupTabsProgram, LayoutKeysReachTheTabsAndAreWrittenBack) {
  NewsServerProcess server;
  ASSERT_TRUE(server.start());
  // The first four keys have no header of their own and fall into the [UIMisc] section that
  // startWith opens. Each value is chosen to be recognised again below, such as 333 for a column
  // width.
  startWith(server.port(), "XPATwhat=1\r\nXPATtype=1\r\nXPATsearchstrings=alpha|beta\r\n"
                           "XpatFavouriteListWidth=210\r\n[Xpat tree]\r\nColumn0Width=333\r\n"
                           "Column5Visible=0\r\nSortColumn=3\r\nSortDirection=1\r\n"
                           "[Groups tree]\r\nColumn1Width=222\r\n[XPATTB]\r\n"
                           "XPATTB1SearchWidth=280\r\n[NGTB]\r\nNGTB2FilterWidth=260\r\n");
  XpatTab *xpat = tabs->xpatTab();
  QHeaderView *header = xpat->xptree()->header();
  EXPECT_EQ(header->sectionSize(0), 333);
  EXPECT_TRUE(header->isSectionHidden(5));
  EXPECT_EQ(header->sortIndicatorSection(), 3);
  // The stored direction 1 means ascending, while Qt::AscendingOrder has the value 0, so the
  // setting cannot be cast straight to Qt's type.
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  EXPECT_EQ(tabs->newsgroupsTab()->groupstree()->header()->sectionSize(1), 222);
  EXPECT_EQ(xpat->whatCombo()->currentIndex(), 1);
  EXPECT_EQ(xpat->typeCombo()->currentIndex(), 1);
  EXPECT_FALSE(xpat->caseButton()->isEnabled()); // wildmat
  // The history is one string with the entries parted by a bar, so alpha|beta fills the box with
  // two items.
  ASSERT_EQ(xpat->searchCombo()->count(), 2);
  EXPECT_EQ(xpat->searchCombo()->itemText(1), QStringLiteral("beta"));
  EXPECT_EQ(xpat->leftPanel()->width(), 210);
  EXPECT_EQ(xpat->searchCombo()->width(), 280);
  EXPECT_EQ(tabs->newsgroupsTab()->filterEdit()->width(), 260);

  // Two values are changed after loading, so the saved file must hold the present state, 340 and
  // 0, and not an echo of the 333 and 1 it started with. The keys left alone must come back as
  // they were read.
  header->resizeSection(0, 340);
  xpat->whatCombo()->setCurrentIndex(0);
  const QString file = misc() + "/config.zdk";
  ASSERT_TRUE(window->saveLayout(file));
  QFile saved(file);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QByteArray text = saved.readAll();
  EXPECT_TRUE(text.contains("Column0Width=340")) << text.constData();
  EXPECT_TRUE(text.contains("XPATwhat=0"));
  EXPECT_TRUE(text.contains("XPATsearchstrings=alpha|beta"));
  EXPECT_TRUE(text.contains("NGTB2FilterWidth=260"));
}

// The clearing of every search history (the options dialog's button, the
// exit) empties the XPAT box's list too, and the layout then stores it empty.
TEST_F(NewsgroupTabsProgram, ClearingTheSearchHistoriesEmptiesTheXpatBox) {
  NewsServerProcess server;
  ASSERT_TRUE(server.start());
  startWith(server.port(), "XPATsearchstrings=alpha|beta\r\n");
  SearchTabHost host;
  host.Settings = &Options;
  host.MiscFolder = misc();
  SearchTabsWiring search(*window, host);
  // The target is given as a function, so the XPAT tab is looked up when the function is called
  // and not when it is registered.
  search.addHistoryTarget([this]() -> SearchTarget * { return tabs->xpatTab(); });
  XpatTab *xpat = tabs->xpatTab();
  ASSERT_EQ(xpat->searchCombo()->count(), 2);
  xpat->searchCombo()->setEditText(QStringLiteral("typed words"));

  search.ClearSearchHistories();
  EXPECT_EQ(xpat->searchCombo()->count(), 0);
  // Only the history list is cleared. Words the user has typed but not yet searched for stay in
  // the box.
  EXPECT_EQ(xpat->searchCombo()->currentText(), QStringLiteral("typed words"));
  const QString file = misc() + "/config.zdk";
  ASSERT_TRUE(window->saveLayout(file));
  IniFile config;
  ASSERT_TRUE(config.load(file));
  // The default "missing" would come back if the key were not in the file, so an empty result
  // shows that the key was written with no value.
  EXPECT_EQ(config.readString("UIMisc", "XPATsearchstrings", "missing"), QString());
}

// One broken answer to LIST. The rule is handed to the test server, and label and log are parts of
// texts, so the full wording around them may change.
struct ListFault {
  const char *name;
  const char *rule;
  const char *label; // what the status label shows when the fetch has ended
  const char *log;   // a log line holding this
};

class NewsgroupListFaults : public NewsgroupTabsProgram,
                            public ::testing::WithParamInterface<ListFault> {};

TEST_P(NewsgroupListFaults, EndWithAMessageAndALogEntry) {
  NewsServerProcess server;
  server.addFault(QString::fromLatin1(GetParam().rule));
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  startWith(server.port());
  show("newsgroup_tabsheet");
  connectToServer();
  NewsgroupsTab *ng = tabs->newsgroupsTab();
  ng->fetchButton()->click();
  // The button must be enabled again after a failed fetch too, or the user could not try once
  // more.
  ASSERT_TRUE(spinUntil([&] { return ng->fetchButton()->isEnabled(); }, 20000));
  EXPECT_TRUE(ng->statusLabel()->text().contains(QString::fromLatin1(GetParam().label)))
      << qPrintable(ng->statusLabel()->text());
  QStringList lines;
  EXPECT_TRUE(spinUntil(
      [&] {
        // Results are added up over the polls because logTexts empties the queue. A line seen in
        // an earlier round would otherwise be missing from the later ones and from the failure
        // message.
        lines << logTexts(log);
        return !lines.filter(QString::fromLatin1(GetParam().log)).isEmpty();
      },
      3000))
      << qPrintable(lines.join('\n'));
}

// The second reply holds three lines. "not a group line" is read as a group called "not" with "a"
// and "group" as its numbers, and alt.bad has x and y there. Both are kept with unreadable
// numbers, which gives 3/3 on the label and 2 lines in the log.
INSTANTIATE_TEST_SUITE_P(
    Cases, NewsgroupListFaults,
    ::testing::Values(ListFault{"refused", "respond cmd=LIST text=502 Permission denied", "502",
                                "GetGroups failed 502"},
                      ListFault{
                          "broken_lines",
                          "respond cmd=LIST text=215 list follows\\nalt.good 10 1 y\\nnot a group "
                          "line\\nalt.bad x y y\\n.",
                          "3/3", "held 2 lines whose numbers do not read"}),
    [](const auto &info) { return std::string(info.param.name); });

// Search in the XPAT tab with no group ticked under Favourites (none there,
// or one there but not ticked) says why in a box and shows the favourites
// panel; with a ticked group it searches and says nothing; with no text it
// does nothing.
TEST_F(NewsgroupTabsProgram, XpatSearchWithNoGroupTickedSaysWhy) {
  NewsServerProcess server;
  server.addPosting({11, 100'000, 100'000, "concert.bin"}, QStringLiteral("alt.binaries.one"));
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  startWith(server.port());
  show("xpat_tabsheet");
  connectToServer();
  XpatTab *xpat = tabs->xpatTab();
  const QString reason = LangText(LangConst::xpat_no_group);
  // In groups the leading true only puts the group among the favourites; ticked adds the mark that
  // a search needs. searches and says are the two outcomes, and both are false when there is no
  // text, because that case is dropped before the groups are looked at.
  struct Case {
    const char *name;
    QList<TNewsgroupRecord> groups;
    bool ticked; // the favourite ticked in the XPAT tab's list
    const char *text;
    bool searches;
    bool says;
  } cases[] = {
      {"no favourite", {}, false, "concert", false, true},
      {"favourite not ticked",
       {{true, "alt.binaries.one", 1, true}},
       false,
       "concert",
       false,
       true},
      {"no text", {}, false, "", false, false},
      {"favourite ticked", {{true, "alt.binaries.one", 1, true}}, true, "concert", true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A box or a pressed panel button left by the case before would pass for the result of this
    // one, so both are reset first.
    closeMessageBoxes();
    xpat->groupButton()->setChecked(false);
    tabs->groups().setGroups(c.groups);
    // The loop never takes a tick away again, so the case with the ticked favourite stands last in
    // the table.
    if (c.ticked) {
      tabs->groups().favourites().setChecked(QStringLiteral("alt.binaries.one"), true);
    }
    EXPECT_EQ(searchFor(QString::fromLatin1(c.text)), c.searches);
    // When no message is expected this waits the full second, which gives a wrongly shown box time
    // to appear.
    const bool said = spinUntil([&] { return shownMessageBoxTexts().contains(reason); }, 1000);
    EXPECT_EQ(said, c.says) << qPrintable(shownMessageBoxTexts().join('\n'));
    EXPECT_EQ(xpat->groupButton()->isChecked(), c.says);
    // The search is left to finish, so that it is not still running when the test closes down.
    if (c.searches) {
      EXPECT_TRUE(waitForSearchEnd(20000));
    }
  }
  closeMessageBoxes();
}

// A group ticked in the saved list stays ticked across a restart however
// the list is first reached: a fetch pressed before the tab was ever shown
// (its list not read yet), or the tab undocked at start (shown in its own
// window, never activated).
struct TKeptTick {
  const char *name;
  const char *settings;
  bool shownAtStart; // the saved list is on the screen before any fetch
};

class NewsgroupTickKept : public NewsgroupTabsProgram,
                          public ::testing::WithParamInterface<TKeptTick> {};

TEST_P(NewsgroupTickKept, AcrossAFetchAndARestart) {
  NewsServerProcess server;
  server.addPosting({11, 100'000, 100'000, "one.bin"}, QStringLiteral("alt.binaries.one"));
  server.addPosting({12, 100'000, 100'000, "two.bin"}, QStringLiteral("alt.binaries.two"));
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  // The program has not started yet, so its folder may not exist and the saved list could not be
  // written.
  QDir().mkpath(misc());
  {
    QFile file(misc() + "/allgroups.zdk");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AllGroupsFile::serialize({{true, QStringLiteral("alt.binaries.one"), 1, true},
                                         {false, QStringLiteral("alt.binaries.two"), 1, true}}));
  }
  // startWith is not used here because it builds the wiring only after start(). This test needs it
  // before the window shows, so the server and settings steps are repeated by hand.
  writeServers(server.port(), {1});
  writeSettings(QByteArray("[UIMisc]\r\nPromptForName=0\r\n") + GetParam().settings);
  // As main() does: the tabs' wiring is there before the window first shows.
  beforeShow = [this] { tabs = std::make_unique<NewsgroupTabsWiring>(*window, *runtime, nullptr); };
  start();
  // With the tab undocked, the two saved groups must already be loaded, though nothing has
  // activated the tab or fetched a list.
  if (GetParam().shownAtStart) {
    EXPECT_EQ(tabs->groups().rowCount(), 2);
  }
  connectToServer();
  NewsgroupsTab *ng = tabs->newsgroupsTab();
  ng->fetchButton()->click();
  ASSERT_TRUE(spinUntil([&] { return ng->fetchButton()->isEnabled(); }, 20000));
  ASSERT_EQ(tabs->groups().rowCount(), 2);
  // The server's list says nothing about favourites, so the tick can only come from the saved
  // file. A fetch that replaced the list without reading that file first would lose it here, and
  // the write at the end would make the loss permanent.
  EXPECT_EQ(tabs->groups().favourites().names(), QStringList{"alt.binaries.one"});

  runtime->terminate();
  tabs.reset(); // the program's end writes the list
  const AllGroupsFile::ReadResult saved = AllGroupsFile::load(misc() + "/allgroups.zdk");
  ASSERT_EQ(saved.Groups.size(), 2);
  for (const TNewsgroupRecord &g : saved.Groups) {
    EXPECT_EQ(bool(g.Checked), g.Name == QLatin1String("alt.binaries.one")) << qPrintable(g.Name);
  }
}

// The first case leaves the settings empty and never shows the tab, so the fetch comes first. The
// second opens the tab in its own window through the settings.
INSTANTIATE_TEST_SUITE_P(Cases, NewsgroupTickKept,
                         ::testing::Values(TKeptTick{"FetchBeforeTheTabIsShown", "", false},
                                           TKeptTick{"TabUndockedAtStart",
                                                     "[Undocked tabs]\r\nnewsgroups=1\r\n", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(NewsgroupTabsProgram, DamagedListFileGivesAMessageAndIsNotLost) {
  QDir().mkpath(misc());
  const QByteArray good = AllGroupsFile::serialize({{true, QStringLiteral("alt.kept"), 3, true}});
  {
    QFile file(misc() + "/allgroups.zdk");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A good list followed by three stray bytes. The length is given because the last byte is
    // zero, and a plain C string would end before it.
    file.write(good + QByteArray("\x01\x05\x00", 3));
  }
  NewsServerProcess server;
  ASSERT_TRUE(server.start());
  startWith(server.port());
  // The spy must exist before the tab is shown, since showing it reads the list and the warning
  // may come within that call. For the same reason the count is tested before waiting for another
  // signal.
  QSignalSpy shown(window, &TZendrikMainForm::warningShown);
  show("xpat_tabsheet");
  ASSERT_TRUE(shown.count() > 0 || shown.wait(testWaitMs(3000)));
  EXPECT_TRUE(shown.first().value(0).toString().contains(QStringLiteral("allgroups.zdk")));
  EXPECT_FALSE(logTexts(log).filter(QStringLiteral("damaged")).isEmpty());
  // The group that stood before the damage is still read and kept as a favourite, while the
  // damaged file is set aside under the .bad name.
  EXPECT_EQ(tabs->groups().favourites().names(), QStringList{"alt.kept"});
  EXPECT_TRUE(QFile::exists(misc() + "/allgroups.zdk.bad"));
  runtime->terminate();
  tabs.reset();
  const AllGroupsFile::ReadResult rewritten = AllGroupsFile::load(misc() + "/allgroups.zdk");
  // The list written at the end replaces the damaged one and reads without fault, with the one
  // group that was recovered.
  EXPECT_FALSE(rewritten.Damaged);
  EXPECT_EQ(rewritten.Groups.size(), 1);
}

struct XpatFault {
  const char *name;
  const char *rule;
  const char *log;
};

class XpatFaults : public NewsgroupTabsProgram, public ::testing::WithParamInterface<XpatFault> {};

// A fault must end the search like a normal finish: the button is enabled again, the search stops
// running, and the reason is in the log. The posting exists on the server, so the fault rule is
// what sets this apart from an ordinary search.
TEST_P(XpatFaults, EndTheSearchWithALogEntry) {
  NewsServerProcess server;
  server.addPosting({21, 300'000, 100'000, "fault.bin"}, SamplePosting::Group);
  server.addFault(QString::fromLatin1(GetParam().rule));
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  startWith(server.port());
  show("xpat_tabsheet");
  chooseGroup(SamplePosting::Group);
  connectToServer();
  ASSERT_TRUE(searchFor(QStringLiteral("fault")));
  ASSERT_TRUE(waitForSearchEnd(20000));
  // The button and the running state are checked one after the other, with a short wait in case
  // the search stops slightly after the button changes.
  ASSERT_TRUE(spinUntil([&] { return tabs->search().running() == false; }, 2000));
  QStringList lines;
  ASSERT_TRUE(spinUntil(
      [&] {
        lines << logTexts(log);
        return !lines.filter(QString::fromLatin1(GetParam().log)).isEmpty();
      },
      10000))
      << qPrintable(lines.join('\n'));
}

// The first rule refuses XPAT itself. The second leaves XPAT alone and spoils only the XOVER
// reply, with a line that has no overview fields.
INSTANTIATE_TEST_SUITE_P(
    Cases, XpatFaults,
    ::testing::Values(XpatFault{"refused", "respond cmd=XPAT text=502 no permission",
                                "XPAT failed 502"},
                      XpatFault{"broken_overview",
                                "respond cmd=XOVER text=224 follows\\nnot an overview line\\n.",
                                "XOVER exception"}),
    [](const auto &info) { return std::string(info.param.name); });

// inn2 as the real server: a posted three-part yEnc file found by XPAT,
// merged into one row, queued from the row, downloaded and decoded.
class XpatOnInn2 : public NewsgroupTabsProgram {
protected:
  void SetUp() override {
    QString why;
    // Where inn2 cannot be run the test is skipped with the reason instead of failing. Once the
    // server is there, a failed posting is an error.
    if (!Inn2Server::ensureRunning(&why)) {
      GTEST_SKIP() << qPrintable(why);
    }
    ASSERT_TRUE(Inn2Server::post(posting, SamplePosting::Group, &why)) << qPrintable(why);
  }

  QString decodedFile() const {
    // The subfolders are searched as well, so the test does not depend on the folder the download
    // is put in. The result is empty until the file appears, which lets the test poll it.
    QDirIterator it(downloads(), {QString::fromStdString(posting.name)}, QDir::Files,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
  }

  // 700,000 bytes in parts of 250,000 make three parts: two full ones and a last one of 200,000.
  const testsupport::GeneratedPosting posting{331, 700'000, 250'000, "xpat-inn2-sample.bin"};
};

TEST_F(XpatOnInn2, MergedRowDownloadsAndDecodesWithTheRightCrc) {
  startWith(Inn2Server::port());
  show("xpat_tabsheet");
  chooseGroup(SamplePosting::Group);
  connectToServer();
  // The file name has "sample" in small letters and a hyphen where this text has a space, so the
  // search must match the words separately and ignore case.
  ASSERT_TRUE(searchFor(QStringLiteral("xpat-inn2 SAMPLE")));
  XpatResultModel &rows = tabs->results();
  // Waits until the first row has gathered all three parts. The check for exactly one row comes
  // after the search has ended, since a part that failed to merge could still add a row before
  // that.
  ASSERT_TRUE(spinUntil([&] { return rows.rowCount() > 0 && rows.row(0)->FoundCount == 3; }, 30000))
      << rows.rowCount();
  ASSERT_TRUE(waitForSearchEnd(10000));
  ASSERT_EQ(rows.rowCount(), 1);
  TXPATResultData *row = rows.row(0);
  EXPECT_EQ(row->FoundText, QStringLiteral("3/3"));
  EXPECT_EQ(row->Subject, QStringLiteral("\"xpat-inn2-sample.bin\" yEnc"));
  EXPECT_EQ(row->Group, SamplePosting::Group);
  EXPECT_FALSE(row->AgeText.isEmpty());
  EXPECT_TRUE(tabs->xpatTab()->fromEdit()->text().toLongLong() > 0); // next search: newer only

  selectAllRows();
  tabs->xpatTab()->popupAction(QStringLiteral("XPAT_addtoqueuemenuitem"))->trigger();
  QueueModel &queue = runtime->engine().queue();
  ASSERT_EQ(queue.collectionCount(), 1);
  EXPECT_TRUE(row->InQueue);
  // The file alone is not enough, because it may be there before the download is finished. The row
  // leaving the queue marks the end.
  ASSERT_TRUE(spinUntil([&] { return !decodedFile().isEmpty() && !row->InQueue; }, 60000))
      << qPrintable(XpatResultModel::StatusText(*row));
  QFile file(decodedFile());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  EXPECT_EQ(bytes.size(), qsizetype(posting.fileSize));
  // The expected checksum is worked out from the posting's seed and not from the downloaded bytes,
  // so it catches damage on any step between posting and decoding.
  EXPECT_EQ(UpdateCRC32(0, bytes.constData(), bytes.size()),
            testsupport::generatedCrc32(posting.seed, 0, posting.fileSize));
  EXPECT_EQ(XpatResultModel::StatusText(*row), QStringLiteral("Downloaded"));

  // The row as an NZB, imported again: the same parts in the queue.
  const QString nzb = home.filePath("row.nzb");
  QString error;
  // The export covers the selected rows, which are still those chosen by selectAllRows above.
  ASSERT_TRUE(tabs->exportSelection(nzb, &error)) << qPrintable(error);
  runtime->engine().importEntry()->QueueOneNzb(nzb, QString(), QStringLiteral("0"));
  // Finds the collection by the name it takes from row.nzb, since the one queued earlier from the
  // row may still be in the list. It returns null until the import has arrived, so it can be
  // polled.
  const auto importedCollection = [&]() -> QueueTreeNode * {
    for (int i = 0; i < queue.collectionCount(); ++i) {
      if (queue.collection(i)->Name == QStringLiteral("row")) {
        return queue.collection(i);
      }
    }
    return nullptr;
  };
  ASSERT_TRUE(spinUntil([&] { return importedCollection() != nullptr; }, 20000));
  QueueTreeNode *imported = importedCollection();
  ASSERT_EQ(imported->childCount(), 1);
  QueueTreeNode *file2 = imported->child(0);
  EXPECT_EQ(file2->PartCount(), 3);
  for (int i = 0; i < 3; ++i) {
    // The stored ids count from 0 and the posting's parts from 1, so index 0 must hold the id of
    // part 1.
    EXPECT_EQ(file2->MessageIds.at(i), QByteArray::fromStdString(posting.messageId(i + 1)));
  }
  EXPECT_EQ(file2->XPATNode, row); // the row follows the imported file too
}

} // namespace
