// The feed pages, a feed tab and the setup dialog as the user meets them, and
// pictures of the tab and the dialog in English and German under
// <build>/screenshots.
#include "../rss/RssTestDatabase.h"
#include "BuildPaths.h"
#include "engine/nzb/NzbImportJob.h"
#include "foundation/AppPaths.h"
#include "foundation/IniFile.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/NamingStep.h"
#include "foundation/Options.h"
#include "foundation/ui/SkinColors.h"
#include "rss/RssFeed.h"
#include "rss/RssSetupEdit.h"
#include "rss/ui/RssPages.h"
#include "rss/ui/TRSSForm.h"
#include "rss/ui/TRSSSetupForm.h"
#include "stats/SqliteDatabase.h"
#include "support/LoggedTexts.h"
#include "support/LoopbackHttpServer.h"
#include "support/PrivateHome.h"
#include "support/Screenshots.h"
#include "support/TestWaits.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

void useLanguage(const char *code) {
  LanguageManager.setProgramFolder(
      QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../..")));
  LanguageManager.LoadLanguage(QString::fromLatin1(code));
  LoadLangConsts(LanguageManager);
}

TRSSItemData row(const char *name, quint8 state) {
  TRSSItemData r;
  r.Name = QString::fromUtf8(name);
  r.Description = QStringLiteral("720p, 4.2 GB, 38 files");
  r.Date = QDateTime(QDate(2026, 12, 15), QTime(21, 30));
  r.Link = QStringLiteral("http://127.0.0.1:1/") + r.Name;
  r.RowState = state;
  return r;
}

class RssWindows : public ::testing::Test {
protected:
  void SetUp() override {
    FillSkinColors(SkinColors, QStringLiteral("default"), Qt::white, Qt::black, Qt::gray);
  }
  void TearDown() override { useLanguage("en"); }
  qint64 sampleFeed(const QString &name) {
    const qint64 id =
        db.addFeed(name, {QStringLiteral("http://127.0.0.1:1/rss")},
                   QStringLiteral("; shows of the week\r\nsausage* | A | /dl/%NZBSUBJECT\r\n"
                                  "*hr.hdtv* | D\r\n"));
    RssFeed feed(db.path(), id);
    feed.LoadFeedState();
    feed.appendRow(row("Sausage.Party.2016.720p.BluRay.x264-GRP", TRSSItemData::Accepted));
    feed.appendRow(row("23andhalf.S01E01.HR.HDTV.XviD", TRSSItemData::Denied));
    feed.appendRow(row("Some.Documentary.1080p.WEB-DL", TRSSItemData::HandQueued));
    feed.appendRow(row("Plain.Listed.Item.2026", TRSSItemData::Plain));
    EXPECT_TRUE(feed.SaveFeedState());
    return id;
  }
  PrivateHome home;
  RssTestDatabase db;
};

TEST_F(RssWindows, PagesShowAHintWithoutFeedsAndHeadersFromTwoFeedsOn) {
  RssPages pages(db.path());
  pages.LoadAndApplyRSSFeed();
  EXPECT_EQ(pages.count(), 1);
  EXPECT_FALSE(pages.tabBar()->isVisibleTo(&pages));
  EXPECT_EQ(pages.currentWidget()->objectName(), QStringLiteral("defaultrsspage"));
  EXPECT_EQ(pages.ActiveRSSFeedId(), -1);

  const qint64 first = sampleFeed(QStringLiteral("First"));
  pages.OpenRSSFormIfAbsent(first);
  pages.UpdateRSSPageVisibility();
  pages.ActivateRSSForm(-1);
  EXPECT_FALSE(pages.tabBar()->isVisibleTo(&pages));
  EXPECT_EQ(pages.ActiveRSSFeedId(), first);

  const qint64 second = sampleFeed(QStringLiteral("Second"));
  pages.OpenRSSFormIfAbsent(second);
  pages.OpenRSSFormIfAbsent(second);
  EXPECT_EQ(pages.RSSForms().size(), 2);
  pages.UpdateRSSPageVisibility();
  EXPECT_TRUE(pages.tabBar()->isVisibleTo(&pages));
  pages.ActivateRSSForm(4711); // not open: the first feed page
  EXPECT_EQ(pages.ActiveRSSFeedId(), first);
  pages.CloseRSSForm(4711, true); // not open: nothing happens
  pages.CloseRSSForm(first, true);
  EXPECT_EQ(pages.RSSForms().size(), 1);
  EXPECT_EQ(pages.FindRSSForm(first), nullptr);
}

TEST_F(RssWindows, SetupDialogSavesANewFeedAndOpensItsTab) {
  RssPages pages(db.path());
  pages.LoadAndApplyRSSFeed();
  auto *dialog = new TRSSSetupForm(pages);
  dialog->show();
  dialog->addrss_buttonClick();
  QTreeWidget *tree = dialog->tree();
  QTreeWidgetItem *feed = tree->topLevelItem(0);
  feed->setText(0, QStringLiteral("  Shows  "));
  EXPECT_EQ(feed->text(0), QStringLiteral("Shows"));
  dialog->addUrl(feed);
  dialog->addUrl(feed);
  feed->child(0)->setText(0, QStringLiteral("http://127.0.0.1:1/a"));
  feed->child(1)->setText(0, QStringLiteral("https://127.0.0.1:1/b"));
  feed->setCheckState(1, Qt::Checked);
  EXPECT_TRUE(dialog->save_buttonClick());
  QCoreApplication::processEvents();
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM urls;")), 2);
  EXPECT_EQ(
      db.scalar(QStringLiteral("SELECT sortIndex FROM urls WHERE Url='https://127.0.0.1:1/b';")),
      2);
  ASSERT_EQ(pages.RSSForms().size(), 1);
  EXPECT_EQ(pages.RSSForms()[0]->FeedName(), QStringLiteral("Shows"));
  EXPECT_EQ(pages.RSSForms()[0]->feed().filterText(), QStringLiteral(";empty\r\n"));
}

// One feed that cannot be read is named in the log with SQLite's reason, the
// box names the step, and the feeds after it still open.
TEST_F(RssWindows, FeedThatCannotBeReadIsNamedAndTheOthersStillOpen) {
  const qint64 bad = sampleFeed(QStringLiteral("Broken"));
  const qint64 good = sampleFeed(QStringLiteral("Fine"));
  {
    // Reading the broken feed's settings fails: its recycle days overflow.
    SqliteDatabase sql(db.path(), SqliteDatabase::OpenMode::ExistingOnly);
    sql.exec(QStringLiteral("ALTER TABLE main.main RENAME TO main_kept;"));
    sql.exec(QStringLiteral(
                 "CREATE VIEW main.main AS SELECT Id, sortIndex, Name, enabled, AutoTimer, "
                 "timer_interval, FiltersVisible, FiltersWidth, state_first, state_paused, "
                 "state_rlsname, tb1_left, tb1_top, tb2_left, tb2_top, tb2_filter_width, "
                 "col1_visible, col2_visible, col3_visible, col1_width, col2_width, col3_width, "
                 "col1_index, col2_index, col3_index, CASE WHEN Id=%1 THEN "
                 "abs(-9223372036854775807 - 1) ELSE recycle_items_days END AS "
                 "recycle_items_days FROM main_kept;")
                 .arg(bad));
  }
  RssPages pages(db.path());
  QStringList shown;
  QObject::connect(&pages, &RssPages::errorShown, [&](const QString &text) { shown << text; });
  LogQueue.clear();
  pages.LoadAndApplyRSSFeed();
  ASSERT_EQ(pages.RSSForms().size(), 1);
  EXPECT_EQ(pages.RSSForms()[0]->FeedId(), good);
  EXPECT_EQ(shown, QStringList{LangText(LangConst::setuprss_errormsg2) + " (LoadAndApplyRSSFeed)"});
  const QString logged = takeLogged();
  EXPECT_TRUE(logged.contains("[RSS] LoadAndApplyRSSFeed: Broken: ")) << qPrintable(logged);
  EXPECT_TRUE(logged.contains("integer overflow")) << qPrintable(logged);
}

TEST_F(RssWindows, UntickingAFeedClosesItsTabAfterSavingIt) {
  const qint64 id = sampleFeed(QStringLiteral("Feed"));
  RssPages pages(db.path());
  pages.LoadAndApplyRSSFeed();
  ASSERT_EQ(pages.RSSForms().size(), 1);
  pages.RSSForms()[0]->feed().setFilterText(QStringLiteral("new* | a\r\n"));
  auto *dialog = new TRSSSetupForm(pages);
  dialog->tree()->topLevelItem(0)->setCheckState(1, Qt::Unchecked);
  ASSERT_TRUE(dialog->save_buttonClick());
  EXPECT_TRUE(pages.RSSForms().isEmpty());
  EXPECT_EQ(RssDatabase(db.path()).filter(id), QStringLiteral("new* | a\r\n"));
}

// A Save that cannot be written says so, and still brings the tabs in line
// with the dialog's rows and closes: the unticked feed's tab closes, the new
// feed that could not be written opens nothing. A converted feed whose URL
// line is no web address never blocks a Save. Escape keeps the window's
// place for the next time, as closing does.
TEST_F(RssWindows, SetupDialogClosesAfterAFailedSaveAndKeepsItsPlace) {
  const qint64 id = sampleFeed(QStringLiteral("Feed"));
  db.addFeed(QStringLiteral("Bare entry"), {QStringLiteral("Bare entry")}, QString(), false);
  RssPages pages(db.path());
  pages.LoadAndApplyRSSFeed();
  ASSERT_EQ(pages.RSSForms().size(), 1);
  QPointer<TRSSSetupForm> dialog = new TRSSSetupForm(pages);
  QStringList shown;
  QObject::connect(dialog, &TRSSSetupForm::errorShown, [&](const QString &text) { shown << text; });
  dialog->show();
  dialog->tree()->topLevelItem(0)->setCheckState(1, Qt::Unchecked);
  dialog->addrss_buttonClick();
  dialog->tree()->topLevelItem(2)->setCheckState(1, Qt::Checked);
  {
    ExclusiveLock lock(db.path());
    EXPECT_FALSE(dialog->save_buttonClick());
  }
  ASSERT_FALSE(shown.isEmpty());
  EXPECT_EQ(shown.first(), LangText(LangConst::setuprss_errormsg1));
  EXPECT_TRUE(pages.RSSForms().isEmpty()); // the unticked feed's tab closed
  EXPECT_EQ(pages.FindRSSForm(id), nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull()) << "the dialog closes";
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM main;")), 2);
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT enabled FROM main WHERE Id=%1;").arg(id)), 1);

  dialog = new TRSSSetupForm(pages);
  shown.clear();
  dialog->tree()->topLevelItem(1)->setText(0, QStringLiteral("Converted"));
  EXPECT_TRUE(dialog->save_buttonClick());
  EXPECT_TRUE(shown.isEmpty()) << qPrintable(shown.join('\n'));
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM main WHERE Name='Converted';")), 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  const QString dataDir = DataDir;
  DataDir = home.dataFolder() + QLatin1Char('/');
  const QString layout = DataDir + QStringLiteral("misc/SetupRSSform.zdk");
  QDir().mkpath(QFileInfo(layout).absolutePath());
  dialog = new TRSSSetupForm(pages);
  dialog->show();
  dialog->resize(640, 333);
  QTest::keyClick(dialog, Qt::Key_Escape);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(dialog.isNull());
  IniFile ini;
  ASSERT_TRUE(ini.load(layout));
  EXPECT_EQ(ini.readInteger(QStringLiteral("Form"), QStringLiteral("Height"), 0), 333);
  DataDir = dataDir;
}

// A read error while the setup dialog opens is named in one box; the rows
// read before it stay: the first feed with its URL line, the second feed
// whose URL lines could not be read.
TEST_F(RssWindows, SetupDialogKeepsTheRowsReadBeforeAReadError) {
  sampleFeed(QStringLiteral("First"));
  const qint64 bad = sampleFeed(QStringLiteral("Second"));
  sampleFeed(QStringLiteral("Third"));
  {
    // Reading the second feed's URL lines fails: an integer overflows.
    SqliteDatabase sql(db.path(), SqliteDatabase::OpenMode::ExistingOnly);
    sql.exec(QStringLiteral("ALTER TABLE main.urls RENAME TO urls_kept;"));
    sql.exec(QStringLiteral("CREATE VIEW main.urls AS SELECT Id, main_id, SortIndex, CASE WHEN "
                            "main_id=%1 THEN abs(-9223372036854775807 - 1) ELSE Url END AS Url "
                            "FROM urls_kept;")
                 .arg(bad));
  }
  RssPages pages(db.path());
  QStringList shown;
  LogQueue.clear();
  QPointer<TRSSSetupForm> dialog = new TRSSSetupForm(pages, nullptr);
  // The box shows from the constructor: its text comes through the signal
  // only after it, so the box itself is looked for.
  QStringList boxes;
  for (QMessageBox *box : dialog->findChildren<QMessageBox *>()) {
    boxes << box->text();
  }
  EXPECT_EQ(boxes, QStringList{LangText(LangConst::setuprss_errormsg2)});
  QTreeWidget *tree = dialog->tree();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("First"));
  EXPECT_EQ(tree->topLevelItem(0)->childCount(), 1);
  EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("Second"));
  EXPECT_EQ(tree->topLevelItem(1)->childCount(), 0);
  EXPECT_TRUE(takeLogged().contains(QStringLiteral("integer overflow")));
  dialog->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The order buttons move the current row among its siblings (a feed among
// the feeds, a URL line within its feed); after Save the tabs stand in the
// new order.
TEST_F(RssWindows, SetupDialogMovesRowsAndSaveReordersTheTabs) {
  const qint64 first = sampleFeed(QStringLiteral("First"));
  const qint64 second = sampleFeed(QStringLiteral("Second"));
  RssPages pages(db.path());
  pages.LoadAndApplyRSSFeed();
  ASSERT_EQ(pages.RSSForms().size(), 2);
  auto *dialog = new TRSSSetupForm(pages);
  dialog->show();
  QTreeWidget *tree = dialog->tree();
  dialog->addUrl(tree->topLevelItem(0)); // the first feed's second URL line
  QTreeWidgetItem *added = tree->currentItem();
  ASSERT_EQ(added->parent(), tree->topLevelItem(0));
  dialog->findChild<QPushButton *>(QStringLiteral("moveup_button"))->click();
  EXPECT_EQ(tree->topLevelItem(0)->indexOfChild(added), 0);
  dialog->findChild<QPushButton *>(QStringLiteral("moveup_button"))->click(); // at the top
  EXPECT_EQ(tree->topLevelItem(0)->indexOfChild(added), 0);
  tree->setCurrentItem(tree->topLevelItem(0));
  dialog->findChild<QPushButton *>(QStringLiteral("movedown_button"))->click();
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Second"));
  EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("First"));
  EXPECT_EQ(tree->topLevelItem(1)->child(0), added); // a feed moves with its lines
  const auto tabOrder = [&pages] {
    QList<qint64> feeds;
    for (int i = 0; i < pages.count(); ++i) {
      if (const auto *form = qobject_cast<const TRSSForm *>(pages.widget(i))) {
        feeds << form->FeedId();
      }
    }
    return feeds;
  };
  EXPECT_EQ(tabOrder(), (QList<qint64>{first, second}));
  ASSERT_TRUE(dialog->save_buttonClick());
  EXPECT_EQ(tabOrder(), (QList<qint64>{second, first}));
  const QList<RssUrlRow> urls = RssDatabase(db.path()).urls(first);
  ASSERT_EQ(urls.size(), 2);
  EXPECT_EQ(urls[0].Url, added->text(0));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Deleting a row asks first; "No" keeps it. With "Do not display this
// message again" ticked once, later deletions no longer ask.
TEST_F(RssWindows, SetupDialogAsksBeforeDeletingUntilToldNotTo) {
  sampleFeed(QStringLiteral("First"));
  sampleFeed(QStringLiteral("Second"));
  sampleFeed(QStringLiteral("Third"));
  RssPages pages(db.path());
  auto *dialog = new TRSSSetupForm(pages);
  dialog->show();
  QTreeWidget *tree = dialog->tree();
  const bool ask = Options.DeleteRSSFeed;
  Options.DeleteRSSFeed = true;
  int asked = 0;
  // Answers the question the next time it shows: the button, and the box.
  const auto answerWith = [&](QMessageBox::StandardButton button, bool neverAgain) {
    QTimer::singleShot(0, [&asked, button, neverAgain] {
      auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      ++asked;
      EXPECT_EQ(box->text(), LangText(LangConst::setuprss_deletefeed));
      box->checkBox()->setChecked(neverAgain);
      box->button(button)->click();
    });
  };
  answerWith(QMessageBox::No, false);
  dialog->deleteRow(tree->topLevelItem(0));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(tree->topLevelItemCount(), 3);
  EXPECT_TRUE(Options.DeleteRSSFeed);
  answerWith(QMessageBox::Yes, true);
  dialog->deleteRow(tree->topLevelItem(0));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_FALSE(Options.DeleteRSSFeed);
  dialog->deleteRow(tree->topLevelItem(0)); // no question any more
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(tree->topLevelItemCount(), 1);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Third"));
  Options.DeleteRSSFeed = ask;
  dialog->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Save is refused while a feed has no name: the box says why, the dialog
// stays open with its rows, and nothing is written.
TEST_F(RssWindows, SetupDialogRefusesSaveWhileAFeedHasNoName) {
  sampleFeed(QStringLiteral("Named"));
  RssPages pages(db.path());
  QPointer<TRSSSetupForm> dialog = new TRSSSetupForm(pages);
  QStringList shown;
  QObject::connect(dialog, &TRSSSetupForm::errorShown, [&](const QString &text) { shown << text; });
  dialog->show();
  dialog->tree()->topLevelItem(0)->setText(0, QStringLiteral("   "));
  EXPECT_FALSE(dialog->save_buttonClick());
  EXPECT_EQ(shown, QStringList{LangText(LangConst::rss_feed_needs_name)});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(dialog.isNull()) << "the dialog stays open";
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM main WHERE Name='Named';")), 1);
  dialog->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Compact gives the space of deleted items back to the file system; a
// database another program holds locked is named in a box.
TEST_F(RssWindows, SetupDialogCompactsTheDatabaseOrSaysWhyNot) {
  const qint64 id = sampleFeed(QStringLiteral("Feed"));
  {
    RssFeed feed(db.path(), id);
    feed.LoadFeedState();
    for (int i = 0; i < 2000; ++i) {
      TRSSItemData item = row("Filler", TRSSItemData::Plain);
      item.Name += QString::number(i);
      item.Description = QString(400, QLatin1Char('d'));
      feed.appendRow(item);
    }
    ASSERT_TRUE(feed.SaveFeedState());
    SqliteDatabase sql(db.path(), SqliteDatabase::OpenMode::ExistingOnly);
    sql.exec(QStringLiteral("DELETE FROM items WHERE name LIKE 'Filler%';"));
  }
  ASSERT_GT(db.scalar(QStringLiteral("PRAGMA freelist_count;")), 0);
  const qint64 before = QFileInfo(db.path()).size();
  RssPages pages(db.path());
  auto *dialog = new TRSSSetupForm(pages);
  QStringList shown;
  QObject::connect(dialog, &TRSSSetupForm::errorShown, [&](const QString &text) { shown << text; });
  dialog->show();
  QPushButton *compact = dialog->findChild<QPushButton *>(QStringLiteral("compact_button"));
  compact->click();
  EXPECT_TRUE(shown.isEmpty()) << qPrintable(shown.join('\n'));
  EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA freelist_count;")), 0);
  EXPECT_LT(QFileInfo(db.path()).size(), before);
  {
    ExclusiveLock lock(db.path());
    compact->click();
  }
  EXPECT_EQ(shown, QStringList{LangText(LangConst::setuprss_errormsg1)});
  dialog->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The setup dialog's tree is a button tree: every row's delete button and a
// feed's add-URL button act on a press and a release on the same button; a
// double click deletes one row, a press that ends elsewhere does nothing.
TEST_F(RssWindows, SetupTreeButtonsActOnAPressAndReleaseOnTheSameButton) {
  sampleFeed(QStringLiteral("First"));
  sampleFeed(QStringLiteral("Second"));
  sampleFeed(QStringLiteral("Third"));
  RssPages pages(db.path());
  auto *dialog = new TRSSSetupForm(pages);
  dialog->resize(800, 400);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, testWaitMs(5000)));
  const bool ask = Options.DeleteRSSFeed;
  Options.DeleteRSSFeed = false;
  QTreeWidget *tree = dialog->tree();
  QWidget *viewport = tree->viewport();
  const auto feedCell = [&](int feed, int column) {
    return tree->visualRect(tree->model()->index(feed, column));
  };
  const auto deleteButton = [&](int feed) {
    const QRect cell = feedCell(feed, 0);
    return QPoint(cell.right() + 1 - 2 - 8, cell.center().y());
  };
  const auto addUrlButton = [&](int feed) {
    const QRect cell = feedCell(feed, 3);
    return QPoint(cell.left() + 4 + 8, cell.center().y());
  };
  const auto names = [&] {
    QStringList n;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
      n << tree->topLevelItem(i)->text(0);
    }
    return n;
  };
  tree->collapseAll();
  QTest::mouseClick(viewport, Qt::LeftButton, {}, addUrlButton(2));
  ASSERT_EQ(tree->topLevelItem(2)->childCount(), 2);
  EXPECT_EQ(tree->topLevelItem(2)->child(1)->text(0), NewUrlText);
  tree->collapseAll();
  QTest::mousePress(viewport, Qt::LeftButton, {}, addUrlButton(0));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, addUrlButton(1));
  EXPECT_EQ(tree->topLevelItem(0)->childCount(), 1);
  EXPECT_EQ(tree->topLevelItem(1)->childCount(), 1);

  // A double click as the window system delivers it: press, release,
  // double-click press, release.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, deleteButton(0));
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, deleteButton(0));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, deleteButton(0));
  EXPECT_EQ(names(), (QStringList{"Second", "Third"}));
  QTest::mousePress(viewport, Qt::LeftButton, {}, deleteButton(0));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, deleteButton(1));
  QTest::mousePress(viewport, Qt::LeftButton, {}, feedCell(0, 1).center());
  QTest::mouseMove(viewport, deleteButton(0));
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, deleteButton(0));
  EXPECT_EQ(names(), (QStringList{"Second", "Third"}));
  QTest::mouseClick(viewport, Qt::LeftButton, {}, deleteButton(1));
  EXPECT_EQ(names(), QStringList{"Second"});
  EXPECT_EQ(dialog->edit().DeletedFeedIds.size(), 2);
  Options.DeleteRSSFeed = ask;
  dialog->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The name filter compares as the setting says: without regard to case
// while CaseInsensitiveSubjectfilters is on, exactly otherwise.
TEST_F(RssWindows, NameFilterFollowsTheCaseSetting) {
  const qint64 id = sampleFeed(QStringLiteral("Feed"));
  TRSSForm tab(db.path(), id);
  tab.LoadFeedState();
  QLineEdit *filter = tab.findChild<QLineEdit *>(QStringLiteral("rssfilter_edit"));
  filter->setText(QStringLiteral("SAUSAGE"));
  const bool before = Options.CaseInsensitiveSubjectfilters;
  Options.CaseInsensitiveSubjectfilters = true;
  tab.NameFilterTick();
  EXPECT_FALSE(tab.list()->isRowHidden(0, {}));
  Options.CaseInsensitiveSubjectfilters = false;
  tab.NameFilterTick();
  EXPECT_TRUE(tab.list()->isRowHidden(0, {}));
  filter->setText(QStringLiteral("Sausage"));
  tab.NameFilterTick();
  EXPECT_FALSE(tab.list()->isRowHidden(0, {}));
  Options.CaseInsensitiveSubjectfilters = before;
}

// A tab closed while its answer is on the way (the setup dialog deleting or
// unticking its feed) lists and stores nothing of it, even when the answer
// comes before the tab is gone: no rows of a feed that may no longer be
// there, no accepted item fetched.
TEST_F(RssWindows, AnAnswerForATabJustClosedIsNeitherListedNorStored) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.start());
  server.setRoute("/rss", 200,
                  "<rss><channel><item><title>sausage.new</title><link>" + server.baseUrl() +
                      "/a.nzb</link></item></channel></rss>");
  server.hold("/rss");
  const qint64 id =
      db.addFeed(QStringLiteral("Feed"), {QString::fromLatin1(server.baseUrl() + "/rss")},
                 QStringLiteral("sausage* | A\r\n"));
  RssPages pages(db.path());
  pages.LoadAndApplyRSSFeed();
  ASSERT_EQ(pages.RSSForms().size(), 1);
  TRSSForm *tab = pages.RSSForms()[0];
  QList<TNZBImportJob> jobs;
  tab->setImportSink([&jobs](const TNZBImportJob &job) { jobs << job; });
  tab->fetcher().setTimerDown(true);
  tab->fetcher().PumpTick();
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, testWaitMs(5000)));
  // Inside the program's event loop, as the dialog's Save runs: the tab is
  // closed, and before control returns to that loop (a message box, say)
  // the answer comes in.
  QEventLoop outer;
  QTimer::singleShot(0, [&] {
    pages.CloseRSSForm(id, true);
    server.release();
    QEventLoop nested;
    QTimer::singleShot(1500, &nested, &QEventLoop::quit);
    nested.exec();
    outer.quit();
  });
  outer.exec();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM items;")), 0);
  EXPECT_TRUE(jobs.isEmpty());
  EXPECT_EQ(server.requestsFor("/a.nzb").size(), 0);
}

TEST_F(RssWindows, FeedTabFiltersNamesQueuesByHandAndClears) {
  const qint64 id = sampleFeed(QStringLiteral("Feed"));
  TRSSForm tab(db.path(), id);
  tab.LoadFeedState();
  tab.show();
  QLineEdit *filter = tab.findChild<QLineEdit *>(QStringLiteral("rssfilter_edit"));
  ASSERT_NE(filter, nullptr);
  filter->setText(QStringLiteral("sausage 720p"));
  tab.NameFilterTick();
  QTreeView *list = tab.list();
  EXPECT_FALSE(list->isRowHidden(0, {}));
  EXPECT_TRUE(list->isRowHidden(1, {}));
  tab.findChild<QToolButton *>(QStringLiteral("rssfiltertoggle_button"))->click();
  tab.NameFilterTick();
  EXPECT_TRUE(list->isRowHidden(0, {}));
  EXPECT_FALSE(list->isRowHidden(1, {}));
  filter->clear();
  tab.NameFilterTick();
  EXPECT_FALSE(list->isRowHidden(0, {}));

  list->selectionModel()->select(list->model()->index(3, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  tab.Addtoqueue1Click(1);
  EXPECT_EQ(tab.feed().rows()[3].RowState, TRSSItemData::HandQueued);
  ASSERT_EQ(tab.fetcher().workQueue().size(), 1);
  EXPECT_EQ(tab.fetcher().workQueue()[0].QueueOptions, QStringLiteral("p"));
  EXPECT_EQ(tab.fetcher().workQueue()[0].Cookie, QString());
  ASSERT_TRUE(tab.SaveFeedState());
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE row_state=3;")), 2);

  tab.Clear1Click();
  EXPECT_EQ(list->model()->rowCount(), 0);
  EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM items;")), 0);
}

// The "Enter name" dialog as a test answers it: cancelled, or confirmed with
// its own name and folders.
class AnsweringNameDialog : public SelectNameHost {
public:
  std::optional<TSelectNameDialogResult> execute(const TSelectNameDialogInput &input) override {
    asked << input.Name;
    return answer;
  }
  QStringList asked;
  std::optional<TSelectNameDialogResult> answer;
};

// With PromptForName on, one row queued by hand asks for its name: Cancel
// queues nothing and leaves the row as it was, OK queues it with the
// dialog's name and folders; several rows at once are named without asking.
TEST_F(RssWindows, OneRowQueuedByHandAsksForItsNameSeveralDoNot) {
  const qint64 id = sampleFeed(QStringLiteral("Feed"));
  AnsweringNameDialog dialog;
  RssPages pages(db.path());
  pages.setNameDialog(&dialog);
  pages.LoadAndApplyRSSFeed();
  ASSERT_EQ(pages.RSSForms().size(), 1);
  TRSSForm &tab = *pages.FindRSSForm(id);
  const bool prompt = Options.PromptForName;
  Options.PromptForName = true;
  QTreeView *list = tab.list();
  const auto select = [&](const QList<int> &rows) {
    list->selectionModel()->clearSelection();
    for (int r : rows) {
      list->selectionModel()->select(list->model()->index(r, 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  };

  select({3});
  tab.Addtoqueue1Click(0);
  EXPECT_EQ(dialog.asked, QStringList{QStringLiteral("Plain.Listed.Item.2026")});
  EXPECT_TRUE(tab.fetcher().workQueue().isEmpty());
  EXPECT_EQ(tab.feed().rows()[3].RowState, TRSSItemData::Plain);

  dialog.answer = TSelectNameDialogResult{
      QStringLiteral("Chosen name"), QStringLiteral("/dl/x"), QStringLiteral("/un/x"), true, {}};
  tab.Addtoqueue1Click(2);
  ASSERT_EQ(tab.fetcher().workQueue().size(), 1);
  const TRSSRecord queued = tab.fetcher().workQueue()[0];
  EXPECT_EQ(queued.Name, QStringLiteral("Chosen name"));
  EXPECT_EQ(queued.DownloadDir, QStringLiteral("/dl/x"));
  EXPECT_EQ(queued.UnrarDir, QStringLiteral("/un/x"));
  EXPECT_EQ(queued.QueueOptions, QStringLiteral("f"));
  EXPECT_EQ(queued.Unpack, QStringLiteral("1"));
  EXPECT_EQ(tab.feed().rows()[3].RowState, TRSSItemData::HandQueued);

  select({0, 1, 2});
  tab.Addtoqueue1Click(0);
  EXPECT_EQ(dialog.asked.size(), 2);
  EXPECT_EQ(tab.fetcher().workQueue().size(), 4);
  Options.PromptForName = prompt;
}

// While the name dialog is open a refresh lists a new item on top: the
// answer still goes to the row that was chosen.
TEST_F(RssWindows, RowListedWhileTheNameDialogIsOpenDoesNotTakeTheAnswer) {
  const qint64 id = sampleFeed(QStringLiteral("Feed"));
  struct ListingDialog : AnsweringNameDialog {
    TRSSForm *tab = nullptr;
    std::optional<TSelectNameDialogResult> execute(const TSelectNameDialogInput &input) override {
      TRSSItemData fresh;
      fresh.Name = QStringLiteral("Fresh.Item.2026");
      fresh.Link = QStringLiteral("http://127.0.0.1:1/fresh.nzb");
      fresh.Date = QDateTime::currentDateTime();
      tab->feed().insertRow(0, fresh);
      return AnsweringNameDialog::execute(input);
    }
  } dialog;
  dialog.answer = TSelectNameDialogResult{
      QStringLiteral("Chosen name"), QStringLiteral("/dl/x"), QStringLiteral("/un/x"), true, {}};
  TRSSForm tab(db.path(), id);
  tab.setNameDialog(&dialog);
  dialog.tab = &tab;
  tab.LoadFeedState();
  const bool prompt = Options.PromptForName;
  Options.PromptForName = true;
  const TRSSItemData chosen = tab.feed().rows()[3];
  const quint8 neighbour = tab.feed().rows()[2].RowState;
  tab.list()->selectionModel()->select(tab.list()->model()->index(3, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
  tab.Addtoqueue1Click(0);
  Options.PromptForName = prompt;
  ASSERT_EQ(tab.fetcher().workQueue().size(), 1);
  EXPECT_EQ(tab.fetcher().workQueue()[0].Url, chosen.Link);
  ASSERT_EQ(tab.feed().rows()[4].Name, chosen.Name);
  EXPECT_EQ(tab.feed().rows()[4].RowState, TRSSItemData::HandQueued);
  EXPECT_EQ(tab.feed().rows()[3].RowState, neighbour); // the row now at the old place
  EXPECT_EQ(tab.feed().rows()[0].RowState, TRSSItemData::Plain);
}

// The two toolbars stand where the feed keeps them: a new feed has them side
// by side; moved onto two rows (the filter bar on top) they come back so
// when the tab is closed and opened again.
TEST_F(RssWindows, ToolbarsComeBackWhereTheyWereMoved) {
  const qint64 id = sampleFeed(QStringLiteral("Feed"));
  const auto bars = [](TRSSForm &tab) {
    return std::pair{tab.findChild<QToolBar *>(QStringLiteral("RSSTB1")),
                     tab.findChild<QToolBar *>(QStringLiteral("RSSTB2"))};
  };
  {
    TRSSForm tab(db.path(), id);
    tab.resize(800, 300);
    tab.LoadFeedState();
    tab.show();
    QTest::qWait(20);
    auto [tb1, tb2] = bars(tab);
    ASSERT_TRUE(tb1 && tb2);
    EXPECT_TRUE(tb1->isMovable());
    EXPECT_EQ(tb1->y(), tb2->y());
    EXPECT_LT(tb1->x(), tb2->x());
    // As a drag onto a row of its own above the other would leave them.
    tab.feed().Settings.Tb1Top = 40;
    tab.feed().Settings.Tb2Top = 11;
    tab.PlaceToolbars();
    QTest::qWait(20);
    EXPECT_LT(tb2->y(), tb1->y());
    ASSERT_TRUE(tab.SaveFeedState());
  }
  TRSSForm again(db.path(), id);
  again.resize(800, 300);
  again.LoadFeedState();
  again.show();
  QTest::qWait(20);
  auto [tb1, tb2] = bars(again);
  EXPECT_LT(tb2->y(), tb1->y());
  EXPECT_EQ(tb1->x(), tb2->x());
}

TEST_F(RssWindows, HelpFollowsTheFilterPanel) {
  const qint64 id = sampleFeed(QStringLiteral("Feed"));
  TRSSForm tab(db.path(), id);
  tab.LoadFeedState();
  tab.show();
  auto *filters = tab.findChild<QToolButton *>(QStringLiteral("rssfilters_button"));
  auto *help = tab.findChild<QToolButton *>(QStringLiteral("rsshelp_button"));
  ASSERT_TRUE(filters->isChecked()); // a new feed shows its filters
  help->click();
  EXPECT_TRUE(help->isChecked());
  filters->click(); // closing the panel takes the help away
  EXPECT_FALSE(help->isChecked());
  EXPECT_FALSE(tab.findChild<QWidget *>(QStringLiteral("filters_panel"))->isVisible());
}

// The problems the feeds report speak the language of the program.
TEST_F(RssWindows, ProblemsAreTranslated) {
  RssSetupEdit unnamed;
  unnamed.Feeds << RssSetupFeed{};
  useLanguage("de");
  EXPECT_EQ(unnamed.problem(), QStringLiteral("Ein Feed braucht einen Namen."));
  EXPECT_EQ(LangText(LangConst::rss_no_nzb_link).arg(QStringLiteral("X")),
            QStringLiteral("X: der Feed nennt für diesen Eintrag keinen NZB-Link"));
  useLanguage("en");
  EXPECT_EQ(unnamed.problem(), QStringLiteral("A feed needs a name."));
}

// A failed refresh keeps its line: the log says it in English, as every line
// of the log, and the tab in the window's language.
TEST_F(RssWindows, AFailedRefreshIsLoggedInEnglishAndShownInTheWindowsLanguage) {
  LoopbackHttpServer server;
  ASSERT_TRUE(server.start());
  server.setRoute("/rss", 203, "<rss/>"); // an answer, but not the feed's own
  const qint64 id = db.addFeed(QStringLiteral("Feed"),
                               {QString::fromLatin1(server.baseUrl() + "/rss")}, QString());
  useLanguage("de");
  TRSSForm tab(db.path(), id);
  tab.LoadFeedState();
  tab.show();
  auto *problem = tab.findChild<QLabel *>(QStringLiteral("rssproblem_label"));
  ASSERT_NE(problem, nullptr);
  LogQueue.clear();
  tab.fetcher().setTimerDown(true);
  tab.fetcher().PumpTick();
  ASSERT_TRUE(QTest::qWaitFor([&] { return problem->isVisible(); }, testWaitMs(10000)));
  EXPECT_TRUE(problem->text().startsWith(QStringLiteral("Aktualisieren fehlgeschlagen")))
      << qPrintable(problem->text());
  const QString logged = takeLogged();
  EXPECT_TRUE(logged.contains(QStringLiteral("[RSS] [Feed] Refresh failed: ")))
      << qPrintable(logged);
  EXPECT_TRUE(logged.contains(QStringLiteral("(HTTP status 203)"))) << qPrintable(logged);
  EXPECT_TRUE(problem->text().contains(QStringLiteral("(HTTP-Status 203)")))
      << qPrintable(problem->text());
  EXPECT_FALSE(logged.contains(QStringLiteral("fehlgeschlagen"))) << qPrintable(logged);
}

class RssPictures : public RssWindows, public ::testing::WithParamInterface<const char *> {};

TEST_P(RssPictures, FeedTabAndSetupDialog) {
  useLanguage(GetParam());
  const qint64 id = sampleFeed(QStringLiteral("Binsearch a.b.tv"));
  sampleFeed(QStringLiteral("Second feed"));
  {
    TRSSForm tab(db.path(), id);
    tab.resize(1000, 360);
    tab.LoadFeedState();
    tab.show();
    QTest::qWait(50);
    const QImage image = tab.grab().toImage();
    ASSERT_TRUE(image.save(
        screenshots::screenshotPath(QStringLiteral("rss_tab_") + QString::fromLatin1(GetParam()))));
    EXPECT_GT(screenshots::colourCount(image), 40);
    if (QByteArray(GetParam()) == "de") {
      EXPECT_EQ(tab.findChild<QToolButton *>(QStringLiteral("rssrefresh_button"))->text(),
                QStringLiteral("Aktualisieren"));
    }
  }
  RssPages pages(db.path());
  auto *dialog = new TRSSSetupForm(pages);
  dialog->show();
  QTest::qWait(50);
  const QImage image = dialog->grab().toImage();
  ASSERT_TRUE(image.save(
      screenshots::screenshotPath(QStringLiteral("rss_setup_") + QString::fromLatin1(GetParam()))));
  EXPECT_GT(screenshots::colourCount(image), 10);
  if (QByteArray(GetParam()) == "de") {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("RSS einrichten"));
  }
  dialog->close();
}

INSTANTIATE_TEST_SUITE_P(Languages, RssPictures, ::testing::Values("en", "de"));

} // namespace
