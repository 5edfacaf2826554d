// The main window keeps its layout in config.zdk across a restart, follows a
// language change at run time (with the windows it opened and ones made
// later, and Qt's own edit-menu and button texts), and undocks tabs into
// windows of their own and back.
#include "../engine/QueueTestSupport.h"
#include "BuildPaths.h"
#include "engine/ui/DownTree.h"
#include "engine/ui/DownloadQueueView.h"
#include "foundation/ConfigFile.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/LogModel.h"
#include "foundation/Options.h"
#include "foundation/ui/FilterLineEdit.h"
#include "postprocess/TPar2RowModel.h"
#include "postprocess/ui/Par2Tab.h"
#include "shell/ui/TZendrikMainForm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>
#include <memory>

namespace {

class MainFormKeeps : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    queuetest::addCollection(queue, QStringLiteral("Holiday"), 2, 3);
    configFile = m_dir.filePath("misc/config.zdk");
  }
  void TearDown() override {
    LanguageManager.ClearStrings(true, true, true);
    LanguageManager.setProgramFolder(QString());
    ResetLangConsts();
  }
  // The window as the program makes it: the settings read first, then the
  // window, which takes its layout from the same file.
  std::unique_ptr<TZendrikMainForm> start(TOptions &options) {
    ConfigFile config(options);
    config.setSecretKeyFile(m_dir.filePath("secret.key"));
    config.CFG_load(configFile);
    TMainFormParts parts;
    parts.Queue = &queue;
    parts.Log = &log;
    parts.Settings = &options;
    parts.Par2Rows = &par2Rows;
    parts.LayoutFile = configFile;
    return std::make_unique<TZendrikMainForm>(parts);
  }
  static QStringList tabOrder(const TZendrikMainForm &form) {
    QStringList order;
    for (int i = 0; i < form.mainpagecontrol()->count(); ++i) {
      order << form.mainpagecontrol()->widget(i)->objectName();
    }
    return order;
  }

  QTemporaryDir m_dir;
  QString configFile;
  QueueModel queue;
  LogModel log;
  TPar2RowModel par2Rows;
};

TEST_F(MainFormKeeps, LayoutComesBackAtTheNextStart) {
  TOptions options;
  auto form = start(options);
  form->show();
  QHeaderView *queueHeader = form->queueView()->tree()->header();
  QHeaderView *par2Header = form->findChild<QTreeView *>("par2tree")->header();
  queueHeader->moveSection(queueHeader->visualIndex(4), 0);
  queueHeader->resizeSection(0, 333);
  queueHeader->setSectionHidden(2, true);
  par2Header->resizeSection(3, 140);
  QTabWidget *tabs = form->mainpagecontrol();
  tabs->tabBar()->moveTab(tabs->indexOf(form->tabSheet("log_tabsheet")), 0);
  tabs->setTabVisible(tabs->indexOf(form->tabSheet("explorer_tabsheet")), false);
  form->ApplyTabImages(true, true);
  form->Enabledisablemaintoolbarbuttons(2); // the pause button
  form->queueView()->filterEdit()->setFixedWidth(150);
  form->setSkinIndex(2);
  options.Panel4Visible = false;       // the ETA panel
  form->setGeometry(60, 70, 700, 500); // inside the smallest test screen (800x600)
  QWidget *undocked = form->UndockTab("par2_tabsheet");
  ASSERT_NE(undocked, nullptr);
  undocked->setGeometry(100, 120, 520, 410);
  const QStringList order = tabOrder(*form);
  form->close(); // closing writes the file
  form.reset();
  ASSERT_TRUE(QFile::exists(configFile));

  TOptions reread;
  auto again = start(reread);
  QHeaderView *h = again->queueView()->tree()->header();
  EXPECT_EQ(h->logicalIndex(0), 4);
  EXPECT_EQ(h->sectionSize(0), 333);
  EXPECT_TRUE(h->isSectionHidden(2));
  EXPECT_EQ(again->findChild<QTreeView *>("par2tree")->header()->sectionSize(3), 140);
  EXPECT_EQ(tabOrder(*again), order);
  QTabWidget *t = again->mainpagecontrol();
  EXPECT_FALSE(t->isTabVisible(t->indexOf(again->tabSheet("explorer_tabsheet"))));
  EXPECT_FALSE(again->action("mtb_pause_button")->isVisible());
  EXPECT_TRUE(again->action("mtb_connect_button")->isVisible());
  EXPECT_EQ(again->queueView()->filterEdit()->width(), 150);
  EXPECT_EQ(again->SkinIndex(), 2);
  EXPECT_FALSE(reread.Panel4Visible);
  EXPECT_TRUE(again->statusPanel("msb_eta")->isHidden());
  EXPECT_FALSE(again->statusPanel("msb_queue")->isHidden());
  EXPECT_EQ(again->geometry(), QRect(60, 70, 700, 500));
  // The undocked tab is a window again at the first show.
  EXPECT_TRUE(again->UndockedTabs[1]);
  again->show();
  QWidget *window = again->undockedWindow("par2_tabsheet");
  ASSERT_NE(window, nullptr);
  EXPECT_NE(window->findChild<QTreeView *>("par2tree"), nullptr);
  EXPECT_EQ(window->geometry(), QRect(100, 120, 520, 410)); // misc/undocked.zdk
  EXPECT_FALSE(t->isTabVisible(t->indexOf(again->tabSheet("par2_tabsheet"))));
}

TEST_F(MainFormKeeps, TabDraggedOutBecomesAWindowAndComesBackOnClose) {
  TOptions options;
  auto form = start(options);
  form->show();
  QTabBar *bar = form->mainpagecontrol()->tabBar();
  const QPoint farAway = form->mainpagecontrol()->mapToGlobal(QPoint(-300, -300));
  const auto drag = [&](QPoint releaseGlobal) {
    // Where the log tab is now (choosing it may scroll the strip).
    const QPoint inside =
        bar->tabRect(form->mainpagecontrol()->indexOf(form->tabSheet("log_tabsheet"))).center();
    QMouseEvent press(QEvent::MouseButtonPress, inside, bar->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    const QPoint local = bar->mapFromGlobal(releaseGlobal);
    QMouseEvent release(QEvent::MouseButtonRelease, local, releaseGlobal, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
    QCoreApplication::processEvents(); // the undocking follows the strip's release
  };

  // Undocking disabled: the tab stays.
  options.DisableUndocking = true;
  drag(farAway);
  EXPECT_EQ(form->undockedWindow("log_tabsheet"), nullptr);

  options.DisableUndocking = false;
  drag(farAway);
  QWidget *window = form->undockedWindow("log_tabsheet");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_NE(window->findChild<QWidget *>("logtree"), nullptr);
  EXPECT_TRUE(form->UndockedTabs[11]);
  // The tabs menu lists it disabled.
  form->mainpagepopupPopup();
  QAction *item = form->tabPopup()->findChild<QAction *>("log_tabsheet_menuitem");
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->isEnabled());

  window->close();
  QCoreApplication::processEvents();
  EXPECT_EQ(form->undockedWindow("log_tabsheet"), nullptr);
  EXPECT_FALSE(form->UndockedTabs[11]);
  EXPECT_NE(form->tabSheet("log_tabsheet")->findChild<QWidget *>("logtree"), nullptr);
  EXPECT_TRUE(form->mainpagecontrol()->isTabVisible(
      form->mainpagecontrol()->indexOf(form->tabSheet("log_tabsheet"))));
}

// The shipped language files: switching to German and back re-translates the
// window, a dialog it opened, a window made later and Qt's edit menu.
TEST_F(MainFormKeeps, LanguageChangeReachesEveryWindow) {
  LanguageManager.setProgramFolder(
      QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../..")));
  TOptions options;
  auto form = start(options);
  QTabWidget *tabs = form->mainpagecontrol();
  const auto queueCaption = [](TZendrikMainForm &f) {
    QTabWidget *t = f.mainpagecontrol();
    return t->tabText(t->indexOf(f.tabSheet("download_queue_tabsheet")));
  };
  EXPECT_EQ(queueCaption(*form), "Download queue");
  form->DeferredWarningText = "careful";
  form->StartDeferredWarning();
  QCoreApplication::processEvents();
  QTest::qWait(150);

  QString errors;
  ASSERT_TRUE(form->ChangeLanguage("de", &errors)) << qPrintable(errors);
  EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors); // every entry found its component
  EXPECT_EQ(queueCaption(*form), "Download-Warteschlange");
  EXPECT_EQ(form->action("mtb_connect_button")->text(), "Verbinden");
  EXPECT_EQ(form->par2Tab()->action("PAR2_repairmenuitem")->text(), "PAR2-Satz reparieren");
  EXPECT_EQ(LangText(LangConst::str_repairing), "Repariere");
  EXPECT_EQ(form->action("Tray_exit")->text(), "Beenden");
  EXPECT_EQ(form->action("DQ_deletemenuitem")->text(), "Löschen");
  EXPECT_EQ(form->action("dq_unpausebutton")->toolTip(), "Ausgewählte Dateien fortsetzen");
  EXPECT_EQ(form->findChild<QMenu *>("tray_limit")->title(), "Limit");
  EXPECT_EQ(form->findChild<QMenu *>("tray_folders")->title(), "Ordner");
  // The queue's status words follow too (a file downloaded before).
  QueueTreeNode *file = queue.collection(0)->child(0);
  file->DownloadedBefore = true;
  EXPECT_EQ(queue.data(queue.indexForNode(file, QueueModel::ColStatus)).toString(),
            "Heruntergeladen");
  EXPECT_EQ(queue.headerData(QueueModel::ColPoster, Qt::Horizontal).toString(), "Absender");
  // The edit menu's items without their shortcut ("Copy\tCtrl+C").
  const auto editMenu = [&form] {
    std::unique_ptr<QMenu> edit(form->queueView()->filterEdit()->createStandardContextMenu());
    QStringList texts;
    for (QAction *a : edit->actions()) {
      texts << a->text().section(QLatin1Char('\t'), 0, 0);
    }
    return texts;
  };
  QStringList texts = editMenu();
  EXPECT_TRUE(texts.contains("Kopieren")) << qPrintable(texts.join(", "));
  EXPECT_TRUE(texts.contains("Alles markieren"));

  // A window made after the change starts in German.
  TMainFormParts parts;
  parts.Queue = &queue;
  parts.Log = &log;
  parts.Settings = &options;
  TZendrikMainForm later(parts);
  EXPECT_EQ(queueCaption(later), "Download-Warteschlange");

  ASSERT_TRUE(later.ChangeLanguage("en", &errors));
  EXPECT_EQ(queueCaption(*form), "Download queue");
  EXPECT_EQ(queueCaption(later), "Download queue");
  EXPECT_EQ(tabs->tabText(tabs->indexOf(form->tabSheet("log_tabsheet"))), "Log");
  EXPECT_EQ(form->action("DQ_deletemenuitem")->text(), "Delete");
  EXPECT_EQ(queue.headerData(QueueModel::ColPoster, Qt::Horizontal).toString(), "Poster");
  texts = editMenu();
  EXPECT_TRUE(texts.contains("Copy")) << qPrintable(texts.join(", "));

  // A language that does not exist changes nothing.
  EXPECT_FALSE(form->ChangeLanguage("xx", &errors));
  EXPECT_EQ(queueCaption(*form), "Download queue");
}

} // namespace
