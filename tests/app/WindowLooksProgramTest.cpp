// The running program's window as a user sees it: every menu a right click
// on a toolbar strip opens has a text on each entry, on every tab; every
// list takes the skin's selection colours, also on the tabs made on their
// first visit; the search settings of Binsearch and NZBIndex are labelled;
// and after a download with a PAR2 set no header or cell of the queue, the
// PAR2 list or the connection list is cut while the list has room for all
// of its columns' texts, at 2400, 1500 and 800 pixels. On the dark skin
// every icon, arrow and check box stands out from its background, and the
// windows the toolbar opens take the skin too.
#include "CutColumns.h"
#include "ProgramFixture.h"
#include "WiredTabs.h"
#include "engine/nzb/NzbImportEntry.h"
#include "engine/queue/QueueModel.h"
#include "engine/ui/DownloadQueueView.h"
#include "explorer/ui/TExplorerform.h"
#include "foundation/LanguageManager.h"
#include "foundation/ui/SkinColors.h"
#include "foundation/ui/TVirtualButtonTree.h"
#include "setup/ui/CategoriesDialog.h"
#include "setup/ui/ServersPage.h"
#include "setup/ui/SetupDialog.h"
#include "shell/ui/ErrorBox.h"
#include "support/NewsServerProcess.h"
#include "support/PythonZip.h"
#include "support/SamplePosting.h"

#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOption>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cmath>

namespace {

class WindowLooks : public ProgramFixture {
protected:
  void startProgram() {
    writeSettings();
    start();
    tabs = std::make_unique<WiredTabs>(*runtime, *window, misc());
    window->resize(1500, 900);
  }
  // The program on the dark skin ("Superiority").
  void startOnTheDarkSkin() {
    startProgram();
    const int dark = window->SkinNames().indexOf(QStringLiteral("Superiority"));
    ASSERT_GE(dark, 0);
    window->setSkinIndex(dark);
  }
  // Every tab once, so that the tabs made on their first visit are there.
  void visitEveryTab() {
    QTabWidget *pages = window->mainpagecontrol();
    for (int i = 0; i < pages->count(); ++i) {
      pages->setTabVisible(i, true);
      pages->setCurrentIndex(i);
      QTest::qWait(30);
    }
  }

  std::unique_ptr<WiredTabs> tabs;
};

// The entries without a text of a menu and of its submenus.
QStringList entriesWithoutText(const QMenu *menu, const QString &where) {
  QStringList found;
  for (QAction *a : menu->actions()) {
    if (a->isSeparator() || !a->isVisible()) {
      continue;
    }
    if (a->text().trimmed().isEmpty()) {
      found << where + QStringLiteral(": entry '") + a->objectName() + QStringLiteral("'");
    }
    if (a->menu() != nullptr) {
      found << entriesWithoutText(a->menu(), where + QStringLiteral(" > ") + a->text());
    }
  }
  return found;
}

TEST_F(WindowLooks, EveryMenuOfAToolbarStripHasATextOnEachEntry) {
  startProgram();
  visitEveryTab();
  QStringList empty;
  int menus = 0;
  for (QToolBar *bar : window->findChildren<QToolBar *>()) {
    QTabWidget *pages = window->mainpagecontrol();
    for (int i = 0; i < pages->count(); ++i) {
      if (pages->widget(i)->isAncestorOf(bar)) {
        pages->setCurrentIndex(i);
      }
    }
    QTest::qWait(10);
    if (!bar->isVisible()) {
      continue;
    }
    // A right click on the strip beside the buttons; a menu that opens is
    // read and closed. The poll belongs to this round: a loaded machine may
    // run it late, and it must never run once the bar is gone.
    QObject round;
    bool read = false;
    auto *poll = new QTimer(&round);
    QObject::connect(poll, &QTimer::timeout, &round, [&] {
      if (read) {
        return;
      }
      if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
        ++menus;
        empty << entriesWithoutText(menu, bar->objectName());
        if (menu->actions().isEmpty()) {
          empty << bar->objectName() + QStringLiteral(": a menu with no entry");
        }
        menu->close();
        read = true;
      }
    });
    poll->start(20);
    const QPoint at(bar->width() - 2, bar->height() / 2);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
    QApplication::sendEvent(bar, &event); // returns after a menu's exec()
    QTest::qWait(30);
    // A menu shown without exec() is open until the poll has read it.
    QTest::qWaitFor([&] { return read || QApplication::activePopupWidget() == nullptr; }, 20000);
  }
  EXPECT_GT(menus, 0) << "no strip opened a menu: the check read nothing";
  EXPECT_TRUE(empty.isEmpty()) << menus << " menus opened:\n" << qPrintable(empty.join('\n'));
}

TEST_F(WindowLooks, NoColumnIsCutWhileTheListHasRoomForAll) {
  QTemporaryDir work;
  TSampleLayout layout;
  layout.Sizes = {200'000, 150'000};
  layout.PartSize = 50'000;
  layout.Par2Options = {QStringLiteral("-r10"), QStringLiteral("-n1"), QStringLiteral("-s16384")};
  layout.BaseName = QStringLiteral("a.rather.long.posting.name.for.the.lists");
  SamplePosting posting(work.path(), layout);
  QString error;
  ASSERT_TRUE(posting.build(&error)) << qPrintable(error);
  if (!posting.hasPar2()) {
    GTEST_SKIP() << "par2 is not installed";
  }
  NewsServerProcess server;
  server.addSpool(posting.spoolFolder());
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  writeServers(server.port(), {2});
  startProgram();
  auto *queue = window->findChild<QTreeView *>(QStringLiteral("downtree"));
  ASSERT_NE(queue, nullptr);
  QList<int> given; // the queue's column widths before its rows came
  for (int i = 0; i < queue->header()->count(); ++i) {
    given << queue->header()->sectionSize(i);
  }
  Options.PausePar2RecoveryFiles = true; // a volume stays queued: the queue keeps rows
  runtime->engine().importEntry()->QueueOneNzb(posting.nzbPath(), QString(), QString());
  ASSERT_TRUE(spinUntil([&] { return runtime->engine().queue().collectionCount() == 1; }, 10000));
  action("mtb_connect_button")->trigger();
  QTreeView *par2 = window->findChild<QTreeView *>(QStringLiteral("par2tree"));
  ASSERT_NE(par2, nullptr);
  ASSERT_TRUE(spinUntil([&] { return par2->model()->rowCount() > 0; }, 60000))
      << qPrintable(todaysLog(home.dataFolder()));
  QTest::qWait(1500); // the set checked, the rows written
  QTreeView *threads = window->findChild<QTreeView *>(QStringLiteral("threadtree"));
  ASSERT_NE(threads, nullptr);
  if (!threads->isVisibleTo(window)) {
    window->ConnectionPanelShowHideClick();
  }

  // The file rows open: their subjects are the longest texts of the queue.
  queue->expandAll();

  // Wide enough for every column of the three lists (their folder columns
  // show the test's long paths), then narrower.
  for (const QSize size : {QSize(2400, 1000), QSize(1500, 900), QSize(800, 600)}) {
    window->resize(size);
    QStringList cut;
    showTab(QStringLiteral("download_queue_tabsheet"));
    QTest::qWait(400); // the opened rows measured
    cut << cutFilledColumn(queue, QueueModel::ColSubject, given);
    for (const char *sheet : {"download_queue_tabsheet", "par2_tabsheet"}) {
      showTab(QString::fromLatin1(sheet));
      QTest::qWait(100);
      if (QByteArray(sheet) == "download_queue_tabsheet") {
        EXPECT_TRUE(threads->isVisible()) << "the connection list beside the queue";
      }
      for (QTreeView *tree :
           window->tabSheet(QString::fromLatin1(sheet))->findChildren<QTreeView *>()) {
        if (tree->isVisible() && tree->model() != nullptr) {
          cut << cutColumns(tree);
        }
      }
    }
    EXPECT_TRUE(cut.isEmpty()) << size.width() << "x" << size.height() << ":\n"
                               << qPrintable(cut.join('\n'));
  }
}

TEST_F(WindowLooks, EveryListTakesTheSkinsSelectionColoursAlsoOnTabsMadeLater) {
  startProgram();
  const int dark = window->SkinNames().indexOf(QStringLiteral("Superiority"));
  ASSERT_GE(dark, 0) << qPrintable(window->SkinNames().join(','));
  window->setSkinIndex(dark);
  visitEveryTab(); // the search tabs' windows are made now
  QStringList plain;
  for (QTreeView *tree : window->findChildren<QTreeView *>()) {
    if (tree->palette().color(QPalette::Active, QPalette::Highlight) !=
        SkinColors.FocusedSelection) {
      plain << tree->objectName() + QStringLiteral(" in ") +
                   (tree->parentWidget() ? tree->parentWidget()->objectName() : QString());
    }
  }
  EXPECT_TRUE(plain.isEmpty()) << qPrintable(plain.join('\n'));
}

// Binsearch's and NZBIndex's search settings: each field and list has a
// label just before it in its toolbar.
TEST_F(WindowLooks, EachSearchSettingOfBinsearchAndNzbIndexHasItsLabel) {
  startProgram();
  visitEveryTab();
  QStringList unlabelled;
  for (const char *bar : {"BSTB2", "NZBidxTB2"}) {
    auto *toolbar = window->findChild<QToolBar *>(QString::fromLatin1(bar));
    ASSERT_NE(toolbar, nullptr) << bar;
    QWidget *before = nullptr;
    for (QAction *a : toolbar->actions()) {
      QWidget *w = toolbar->widgetForAction(a);
      if ((qobject_cast<QSpinBox *>(w) || qobject_cast<QComboBox *>(w)) &&
          !qobject_cast<QLabel *>(before)) {
        unlabelled << QString::fromLatin1(bar) + QStringLiteral(": ") + w->objectName();
      }
      before = w;
    }
  }
  EXPECT_TRUE(unlabelled.isEmpty()) << qPrintable(unlabelled.join('\n'));
}

// Setup in its first size, in English and in German: a provider's long
// server name shows whole in its field, and no header of the Categories
// window is cut while the window has room for all.
TEST_F(WindowLooks, SetupsServerNameAndTheCategoriesHeadersAreWholeInTheirFirstSize) {
  writeServers(1, {1});
  startProgram();
  LanguageManager.setProgramFolder(QStringLiteral(ZENDRIK_SOURCE_DIR)); // its lang folder
  for (const QString &code : {QStringLiteral("en"), QStringLiteral("de")}) {
    SCOPED_TRACE(qPrintable(code));
    QString errors;
    ASSERT_TRUE(window->ChangeLanguage(code, &errors)) << qPrintable(errors);
    action("mtb_setup_button")->trigger();
    SetupDialog *setup = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
          setup = window->findChild<SetupDialog *>();
          return setup && setup->isVisible();
        },
        10000));
    QTreeWidget *pages = setup->findChild<QTreeWidget *>(QStringLiteral("setuptree"));
    ASSERT_NE(pages, nullptr);
    for (QTreeWidgetItemIterator it(pages); *it && !setup->serversPage()->isVisible(); ++it) {
      pages->setCurrentItem(*it);
      QTest::qWait(20);
    }
    ASSERT_TRUE(setup->serversPage()->isVisible());
    auto *name = setup->serversPage()->findChild<QLineEdit *>(QStringLiteral("servername_edit"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("Holvane usenet server NL"));
    const int needed = name->fontMetrics().horizontalAdvance(name->text()) + 12;
    EXPECT_TRUE(spinUntil([&] { return name->width() >= needed; }, 2000)) // laid out
        << "the field is " << name->width() << " px wide, the name needs " << needed;

    setup->findChild<QPushButton *>(QStringLiteral("Categories_button"))->click();
    ASSERT_TRUE(spinUntil(
        [&] { return setup->categoriesDialog() && setup->categoriesDialog()->isVisible(); },
        10000));
    QTest::qWait(100);
    auto *categories = setup->categoriesDialog()->findChild<QTreeView *>(QStringLiteral("Cattree"));
    ASSERT_NE(categories, nullptr);
    const QStringList cut = cutColumns(categories);
    EXPECT_TRUE(cut.isEmpty()) << qPrintable(cut.join('\n'));
    setup->close();
    ASSERT_TRUE(spinUntil(
        [&] {
          return window->findChild<SetupDialog *>() == nullptr ||
                 !window->findChild<SetupDialog *>()->isVisible();
        },
        10000));
    QTest::qWait(50);
  }
  window->ChangeLanguage(QStringLiteral("en"), nullptr); // the next tests' texts
  LanguageManager.setProgramFolder(QString());
}

// The relative luminance of a colour (WCAG).
double luminance(const QColor &c) {
  const auto channel = [](double v) {
    v /= 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

// The contrast between a button's background (its most common colour) and
// the pixel of its picture that stands out most from it.
double inkContrast(const QImage &picture) {
  QHash<QRgb, int> counts;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      ++counts[picture.pixel(x, y)];
    }
  }
  QRgb background = 0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    if (it.value() > counts.value(background)) {
      background = it.key();
    }
  }
  const double back = luminance(QColor(background));
  double best = 1.0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    const double ink = luminance(QColor(it.key()));
    best = std::max(best, (std::max(ink, back) + 0.05) / (std::min(ink, back) + 0.05));
  }
  return best;
}

// On the dark skin every icon of the toolbars, on every tab, stands out from
// its background by at least 3:1, read from the window's picture.
TEST_F(WindowLooks, OnTheDarkSkinEveryToolbarIconStandsOutFromItsBackground) {
  startProgram();
  const int dark = window->SkinNames().indexOf(QStringLiteral("Superiority"));
  ASSERT_GE(dark, 0);
  window->setSkinIndex(dark);
  QStringList faint;
  int seen = 0;
  QTabWidget *pages = window->mainpagecontrol();
  for (int i = 0; i < pages->count(); ++i) {
    pages->setTabVisible(i, true);
    pages->setCurrentIndex(i);
    QTest::qWait(50);
    for (QToolBar *bar : window->findChildren<QToolBar *>()) {
      if (!bar->isVisible()) {
        continue;
      }
      for (QAction *a : bar->actions()) {
        auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(a));
        if (button == nullptr || !button->isVisible() || a->icon().isNull() || !a->isEnabled()) {
          continue;
        }
        // The icon's square of the button's picture, without its caption.
        const QImage shown = button->grab().toImage();
        const QSize side = button->iconSize().boundedTo(shown.size());
        QPoint at((shown.width() - side.width()) / 2, (shown.height() - side.height()) / 2);
        if (button->toolButtonStyle() == Qt::ToolButtonTextBesideIcon) {
          at.setX(at.y());
        } else if (button->toolButtonStyle() == Qt::ToolButtonTextUnderIcon) {
          at.setY(std::min(at.x(), 4));
        }
        const QImage onButton = shown.copy(QRect(at, side));
        ++seen;
        if (const double contrast = inkContrast(onButton); contrast < 3.0) {
          faint << QStringLiteral("%1 / %2: %3:1")
                       .arg(bar->objectName(), a->objectName())
                       .arg(contrast, 0, 'f', 1);
        }
      }
    }
  }
  faint.removeDuplicates();
  EXPECT_GT(seen, 40);
  EXPECT_TRUE(faint.isEmpty()) << qPrintable(faint.join('\n'));
}

// On the dark skin the windows the toolbar opens (Setup, Statistics) are
// dark as the main window is; every check box of theirs and of the lists
// (a cell's box drawn as the list draws it, unticked), the Explorer's folder
// icons and the status bar's arrow stand out from their background by at
// least 3:1.
TEST_F(WindowLooks, OnTheDarkSkinTheOtherWindowsCheckBoxesAndTheStatusArrowStandOut) {
  startProgram();
  const int dark = window->SkinNames().indexOf(QStringLiteral("Superiority"));
  ASSERT_GE(dark, 0);
  window->setSkinIndex(dark);
  // Folders for the Explorer's list, which shows the download folder.
  for (const char *folder : {"Holiday Video 2026", "concert.live"}) {
    ASSERT_TRUE(QDir().mkpath(downloads() + "/" + folder));
  }
  visitEveryTab();
  QStringList faint;
  const auto check = [&faint](const QString &what, const QImage &picture) {
    if (const double contrast = inkContrast(picture); contrast < 3.0) {
      faint << QStringLiteral("%1: %2:1").arg(what).arg(contrast, 0, 'f', 1);
    }
  };
  // The Explorer's folder icons, in its list and its tree.
  showTab(QStringLiteral("explorer_tabsheet"));
  for (const char *name : {"VEL", "VET"}) {
    auto *files = window->findChild<QTreeView *>(QString::fromLatin1(name));
    ASSERT_NE(files, nullptr) << name;
    QModelIndex folder;
    ASSERT_TRUE(spinUntil(
        [&] {
          // The list shows its files through a filter.
          const auto *filter = qobject_cast<const QAbstractProxyModel *>(files->model());
          const auto *model = qobject_cast<const QFileSystemModel *>(filter ? filter->sourceModel()
                                                                            : files->model());
          folder = model ? model->index(downloads() + "/concert.live") : QModelIndex();
          if (filter) {
            folder = filter->mapFromSource(folder);
          }
          if (folder.isValid()) {
            files->scrollTo(folder);
          }
          // The row's start, where the icon is drawn: a long name in the
          // tree runs on behind its horizontal scroll bar.
          QRect start = files->visualRect(folder);
          start.setWidth(std::min(start.width(), start.height() + 8));
          return folder.isValid() && files->viewport()->rect().contains(start) &&
                 !folder.data(Qt::DecorationRole).value<QIcon>().isNull();
        },
        10000))
        << name;
    // The folder's icon and its margin as the list draws them now: rows
    // that arrive meanwhile (the tree reads its folders as it goes) move it,
    // so it is looked for again until it stands out or the wait ends.
    QImage icon;
    const auto shown = [&] {
      files->scrollTo(folder);
      QRect row = files->visualRect(folder);
      row.setWidth(std::min(row.width(), row.height() + 8));
      icon = files->viewport()->grab(row).toImage();
      return inkContrast(icon) >= 3.0;
    };
    spinUntil(shown, 3000);
    check(QString::fromLatin1(name) + QStringLiteral(" folder icon"), icon);
  }
  showTab(QStringLiteral("download_queue_tabsheet")); // Setup opens on its first page
  auto *arrow = window->findChild<QToolButton *>(QStringLiteral("msb_thread_button"));
  ASSERT_NE(arrow, nullptr);
  check(QStringLiteral("the status bar's arrow"), arrow->grab().toImage());
  int lists = 0;
  for (QTreeView *tree : window->findChildren<QTreeView *>()) {
    QStyleOptionViewItem cell;
    cell.initFrom(tree);
    cell.palette = tree->palette();
    cell.rect = QRect(2, 2, 16, 16);
    cell.state |= QStyle::State_Off | QStyle::State_Enabled;
    QImage picture(20, 20, QImage::Format_ARGB32);
    picture.fill(tree->palette().color(QPalette::Base));
    QPainter painter(&picture);
    tree->style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &cell, &painter, tree);
    painter.end();
    check(tree->objectName() + QStringLiteral(" check box"), picture);
    ++lists;
  }
  EXPECT_GT(lists, 10);

  int boxes = 0;
  const std::pair<const char *, const char *> opens[] = {{"mtb_setup_button", "SetupForm"},
                                                         {"mtb_stats_button", "StatsForm"}};
  for (const auto &[button, name] : opens) {
    action(button)->trigger();
    QWidget *opened = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] {
          for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String(name) && w->isVisible()) {
              opened = w;
            }
          }
          return opened != nullptr;
        },
        10000))
        << button;
    QTest::qWait(100);
    const QImage shown = opened->grab().toImage();
    EXPECT_LT(QColor(shown.pixel(shown.width() / 2, shown.height() - 3)).lightness(), 100)
        << button << ": the window stays light";
    for (QCheckBox *box : opened->findChildren<QCheckBox *>()) {
      if (!box->isVisible()) {
        continue;
      }
      QStyleOptionButton option;
      option.initFrom(box);
      const QRect indicator =
          box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
      check(QString::fromLatin1(button) + QStringLiteral(" / ") + box->objectName(),
            box->grab(indicator).toImage());
      ++boxes;
    }
    opened->close();
  }
  EXPECT_GT(boxes, 5);
  faint.removeDuplicates();
  EXPECT_TRUE(faint.isEmpty()) << qPrintable(faint.join('\n'));
}

// The icon theme of a plain X desktop for one test: "hicolor" lacks the
// common icons, so the program's bundled symbolic ones (dark grey ink) and
// the styles' icons from the theme stand in, as on the users' desktops.
class PlainDesktopIcons {
public:
  PlainDesktopIcons() : m_was(QIcon::themeName()) {
    QIcon::setThemeName(QStringLiteral("hicolor"));
  }
  ~PlainDesktopIcons() { QIcon::setThemeName(m_was); }
  PlainDesktopIcons(const PlainDesktopIcons &) = delete;
  PlainDesktopIcons &operator=(const PlainDesktopIcons &) = delete;

private:
  QString m_was;
};

// On the dark skin the folder and file icons of a ZIP file shown as a folder
// in the Explorer stand out from the list's background by at least 3:1, as
// the folders on disk do.
TEST_F(WindowLooks, OnTheDarkSkinTheIconsInsideAZipFolderStandOut) {
  const PlainDesktopIcons icons;
  ASSERT_TRUE(QDir().mkpath(downloads()));
  ASSERT_TRUE(writePythonZip(downloads() + QStringLiteral("/archive.zip"),
                             {{"docs/", {}, 0755, true}, {"Mountain.Film.2026.nfo", "nfo"}}));
  ASSERT_NO_FATAL_FAILURE(startOnTheDarkSkin());
  visitEveryTab();
  showTab(QStringLiteral("explorer_tabsheet"));
  auto *explorer = window->findChild<TExplorerform *>();
  ASSERT_NE(explorer, nullptr);
  explorer->openEntry(downloads() + QStringLiteral("/archive.zip"));
  ASSERT_TRUE(explorer->showsZip());
  QTreeView *files = explorer->list();
  QStringList faint;
  int rows = 0;
  for (const char *name : {"docs", "Mountain.Film.2026.nfo"}) {
    QModelIndex row;
    ASSERT_TRUE(spinUntil(
        [&] {
          const QAbstractItemModel *model = files->model();
          for (int r = 0; r < model->rowCount(files->rootIndex()); ++r) {
            const QModelIndex at = model->index(r, 0, files->rootIndex());
            if (at.data().toString() == QLatin1String(name)) {
              row = at;
            }
          }
          return row.isValid() && files->viewport()->rect().contains(files->visualRect(row));
        },
        10000))
        << name;
    QTest::qWait(50);
    // The icon and its margin as the list draws them.
    QRect shown = files->visualRect(row);
    shown.setWidth(std::min(shown.width(), shown.height() + 8));
    const QImage icon = files->viewport()->grab(shown).toImage();
    ++rows;
    if (const double contrast = inkContrast(icon); contrast < 3.0) {
      faint << QStringLiteral("%1: %2:1").arg(QLatin1String(name)).arg(contrast, 0, 'f', 1);
    }
  }
  EXPECT_EQ(rows, 2);
  EXPECT_TRUE(faint.isEmpty()) << qPrintable(faint.join('\n'));
}

// On the dark skin the icon of each kind of message box the program shows
// stands out from the box's background by at least 3:1.
TEST_F(WindowLooks, OnTheDarkSkinTheMessageBoxesIconsStandOut) {
  const PlainDesktopIcons icons;
  ASSERT_NO_FATAL_FAILURE(startOnTheDarkSkin());
  QStringList faint;
  const std::pair<QMessageBox::Icon, const char *> kinds[] = {{QMessageBox::Warning, "warning"},
                                                              {QMessageBox::Critical, "error"},
                                                              {QMessageBox::Information, "note"},
                                                              {QMessageBox::Question, "question"}};
  for (const auto &[kind, what] : kinds) {
    QPointer<QMessageBox> box = ShowErrorBox(window, QStringLiteral("Text"), {}, kind);
    ASSERT_TRUE(spinUntil([&] { return box->isVisible(); }, 5000)) << what;
    QTest::qWait(50);
    auto *icon = box->findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label"));
    ASSERT_NE(icon, nullptr) << what;
    if (const double contrast = inkContrast(icon->grab().toImage()); contrast < 3.0) {
      faint << QStringLiteral("%1: %2:1").arg(QLatin1String(what)).arg(contrast, 0, 'f', 1);
    }
    box->close();
    spinUntil([&] { return box.isNull(); }, 2000);
  }
  EXPECT_TRUE(faint.isEmpty()) << qPrintable(faint.join('\n'));
}

// The contrast of each button a list draws in its cells (its picture and a
// margin of the cell around it), named by the list and the cell.
QStringList faintCellButtons(QTreeView *list, int *seen) {
  QStringList faint;
  auto *buttons = qobject_cast<TVirtualButtonTree *>(list->itemDelegate());
  if (buttons == nullptr) {
    return {list->objectName() + QStringLiteral(": no cell buttons")};
  }
  const QAbstractItemModel *rows = list->model();
  for (int r = 0; r < rows->rowCount(); ++r) {
    for (int c = 0; c < rows->columnCount(); ++c) {
      // The button as the list paints it: the handler narrows the cell.
      const QModelIndex cell = rows->index(r, c);
      list->scrollTo(cell);
      QTest::qWait(20);
      QRect button = list->visualRect(cell);
      bool has = false;
      int image = -1;
      buttons->OnGetButtonInfo(cell, c, button, has, image);
      // (A button may stand out of a row lower than itself by a pixel.)
      const QRect seenPart = button.adjusted(-3, -3, 3, 3).intersected(list->viewport()->rect());
      if (!has || image < 0 || seenPart.width() < button.width()) {
        continue;
      }
      ++*seen;
      const QImage shown = list->viewport()->grab(seenPart).toImage();
      if (const double contrast = inkContrast(shown); contrast < 3.0) {
        faint << QStringLiteral("%1 row %2 column %3: %4:1")
                     .arg(list->objectName())
                     .arg(r)
                     .arg(c)
                     .arg(contrast, 0, 'f', 1);
      }
    }
  }
  return faint;
}

// On the dark skin the buttons in the cells of RSS setup's feeds (delete,
// add URL) and of the Categories (delete, folder) stand out from the list by
// at least 3:1.
TEST_F(WindowLooks, OnTheDarkSkinTheCellButtonsOfRssSetupAndCategoriesStandOut) {
  const PlainDesktopIcons icons;
  ASSERT_NO_FATAL_FAILURE(startOnTheDarkSkin());
  const auto opened = [](const char *name) {
    QWidget *found = nullptr;
    spinUntil(
        [&] {
          for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String(name) && w->isVisible()) {
              found = w;
            }
          }
          return found != nullptr;
        },
        10000);
    return found;
  };
  QStringList faint;
  int seen = 0;
  action("mtb_rss_button")->trigger();
  QWidget *rss = opened("RSSSetupForm");
  ASSERT_NE(rss, nullptr);
  QTest::qWait(100);
  auto *feeds = rss->findChild<QTreeView *>(QStringLiteral("rsssetuptree"));
  ASSERT_NE(feeds, nullptr);
  rss->findChild<QPushButton *>(QStringLiteral("addrss_button"))->click(); // one feed at least
  QTest::qWait(100);
  faint << faintCellButtons(feeds, &seen);
  const int rssButtons = seen;
  EXPECT_GE(rssButtons, 2); // the default feed's delete and add URL
  rss->close();

  action("mtb_setup_button")->trigger();
  ASSERT_TRUE(spinUntil(
      [&] {
        return window->findChild<SetupDialog *>() &&
               window->findChild<SetupDialog *>()->isVisible();
      },
      10000));
  SetupDialog *setup = window->findChild<SetupDialog *>();
  setup->findChild<QPushButton *>(QStringLiteral("Categories_button"))->click();
  ASSERT_TRUE(spinUntil(
      [&] { return setup->categoriesDialog() && setup->categoriesDialog()->isVisible(); }, 10000));
  QTest::qWait(100);
  auto *categories = setup->categoriesDialog()->findChild<QTreeView *>(QStringLiteral("Cattree"));
  ASSERT_NE(categories, nullptr);
  setup->categoriesDialog()->findChild<QPushButton *>(QStringLiteral("addcat_button"))->click();
  QTest::qWait(100);
  faint << faintCellButtons(categories, &seen);
  EXPECT_GE(seen - rssButtons, 2); // a category's delete and folder
  setup->close();
  EXPECT_TRUE(faint.isEmpty()) << qPrintable(faint.join('\n'));
}

// On the dark skin a disabled menu entry's text is drawn once: no pixel of
// the entry is lighter than both its text and its background (the light
// copy a style etches beneath a disabled text).
TEST_F(WindowLooks, OnTheDarkSkinADisabledMenuEntryIsDrawnOnce) {
  startProgram();
  const int dark = window->SkinNames().indexOf(QStringLiteral("Superiority"));
  ASSERT_GE(dark, 0);
  window->setSkinIndex(dark);
  QMenu *menu = window->queueView()->findChild<QMenu *>(QStringLiteral("DQ_popup"));
  ASSERT_NE(menu, nullptr);
  menu->popup(window->mapToGlobal(QPoint(100, 200))); // nothing selected: entries disabled
  ASSERT_TRUE(spinUntil([&] { return menu->isVisible(); }, 5000));
  QTest::qWait(100);
  const QImage shown = menu->grab().toImage();
  const QPalette &colours = menu->palette();
  const int text = colours.color(QPalette::Disabled, QPalette::Text).lightness();
  const int back = colours.color(QPalette::Window).lightness();
  int disabled = 0;
  QStringList doubled;
  for (QAction *a : menu->actions()) {
    if (a->isSeparator() || !a->isVisible() || a->isEnabled() || a->text().isEmpty()) {
      continue;
    }
    ++disabled;
    // The text, right of the icon column.
    QRect entry = menu->actionGeometry(a).intersected(shown.rect());
    entry.setLeft(entry.left() + entry.height() + 8);
    int light = 0;
    for (int y = entry.top(); y <= entry.bottom(); ++y) {
      for (int x = entry.left(); x <= entry.right(); ++x) {
        light += QColor(shown.pixel(x, y)).lightness() > std::max(text, back) + 30 ? 1 : 0;
      }
    }
    if (light > 0) {
      doubled << a->text() + QStringLiteral(": ") + QString::number(light) + " light pixels";
    }
  }
  menu->close();
  EXPECT_GT(disabled, 3);
  EXPECT_TRUE(doubled.isEmpty()) << qPrintable(doubled.join('\n'));
}

} // namespace
