// The explorer tab on a temporary folder tree: browsing with Back, Forward
// and Up, the name filter, favourites and their tags, opening and importing
// files, folders that vanish, a damaged favourites file, the settings file
// and pictures of the tab (en and de) in <build>/screenshots.
#include "explorer/ui/TExplorerform.h"

#include "BuildPaths.h"
#include "explorer/ui/ExplorerFilterProxy.h"
#include "explorer_ui/ExplorerTabOpening.h"
#include "foundation/IniFile.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/ui/LanguageHook.h"
#include "foundation/ui/SkinColors.h"
#include "support/PrivateHome.h"
#include "support/Screenshots.h"
#include "support/TestWaits.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace {

// Each test gets its own fixture, so its own home, tree and host. The host's callbacks record what
// the tab asks for instead of doing it: NZB files end up in imported and files to open in opened.
// Options, LogQueue, the skin colours and the language are globals that outlive a test, so SetUp
// assigns or empties what the tests rely on. A failed ASSERT in SetUp keeps the test body from
// running.
class ExplorerTab : public ::testing::Test {
protected:
  void SetUp() override {
    useLanguage("en");
    FillSkinColors(SkinColors, QStringLiteral("default"), Qt::white, Qt::black, Qt::gray);
    root = home.filePath(QStringLiteral("tree"));
    // mkpath also makes missing parents, so the first call creates the tree folder itself.
    for (const char *folder : {"downloads", "downloads/sub", "nzb", "other"}) {
      ASSERT_TRUE(QDir().mkpath(path(folder)));
    }
    // The names serve the tests below: capitals in b.PART03.RAR for the case option of the filter,
    // one NZB to import, a plain text file to open and a dot file that has to be listed as well.
    for (const char *file :
         {"downloads/a.part01.rar", "downloads/a.part02.rar", "downloads/b.PART03.RAR",
          "downloads/notes.txt", "downloads/show.nzb", "downloads/run.sh", "downloads/.hidden"}) {
      QFile f(path(file));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      // The drop tests read these four bytes back to see that notes.txt was not overwritten.
      f.write("data");
    }
    // Makes run.sh the only executable file of the tree; openEntry has to refuse it instead of
    // passing it to OpenUrl.
    QFile::setPermissions(path("downloads/run.sh"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Options.DownloadDir = path("downloads");
    // The filter test switches this on and Options survives that test, so it has to be put back
    // here.
    Options.CaseInsensitiveSubjectfilters = false;
    host.Settings = &Options;
    host.MiscFolder = home.filePath(QStringLiteral("misc"));
    // The folder has to exist before a tab is opened, because some tests write settings or
    // favourites into it first.
    QDir().mkpath(host.MiscFolder);
    host.ImportNzbs = [this](const QStringList &nzbs) { imported << nzbs; };
    host.OpenUrl = [this](const QUrl &url) {
      // Records the local path and reports success, so no desktop program starts during a test.
      opened << url.toLocalFile();
      return true;
    };
    // Discards what earlier tests or the setup logged; otherwise the tests that count log entries
    // would count those too.
    LogQueue.takeAll();
  }
  // The form is destroyed before the language changes back, so the switch meets no living tab.
  // Going back to English matters after a German picture test, since LanguageManager is shared.
  void TearDown() override {
    form.reset();
    useLanguage("en");
  }

  // LoadLangConsts comes last because it reads from the manager, which must already hold the new
  // language. cleanPath resolves the dots in the text alone: a data folder /a/b/c/d would give /a
  // as the program folder.
  static void useLanguage(const char *code) {
    LanguageManager.setProgramFolder(
        QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../..")));
    LanguageManager.LoadLanguage(QString::fromLatin1(code));
    LoadLangConsts(LanguageManager);
  }

  // Only joins text and checks nothing on disk, so it also serves for names that are meant to be
  // missing, such as "gone".
  QString path(const char *relative) const {
    return root + QLatin1Char('/') + QString::fromLatin1(relative);
  }

  // The new tab is built before the assignment destroys the previous one, so a reference from an
  // earlier open() is dangling afterwards. Tests that need the old tab gone first call
  // form.reset() themselves.
  TExplorerform &open() {
    form = openExplorerTab(host);
    return *form;
  }

  // The list's rows once the model has read the folder.
  QStringList shown(int count) {
    (void)QTest::qWaitFor([&] { return form->shownNames().size() == count; }, testWaitMs(5000));
    // The result of the wait is dropped on purpose: after a timeout the names present are
    // returned, and the caller's comparison then prints them. Sorting makes the result independent
    // of the order in the view.
    QStringList names = form->shownNames();
    names.sort();
    return names;
  }

  // Empties the queue, so each call returns only what was logged since the call before. A bare
  // takeLog() in a test discards entries that the next count must not include.
  QStringList takeLog() {
    QStringList lines;
    for (const auto &node : LogQueue.takeAll()) {
      lines << node->Text;
    }
    return lines;
  }

  // Files dragged from elsewhere and dropped at a place of a view; false
  // when the view refuses them.
  static bool dropOn(QWidget *viewport, const QPoint &at, const QStringList &files) {
    // The events hold only a pointer to the mime data. It may live on the stack because sendEvent
    // handles each event before it returns.
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &file : files) {
      urls << QUrl::fromLocalFile(file);
    }
    mime.setUrls(urls);
    // Copy and move are both offered, so it is up to the tab to choose copying; the tests check
    // that the source file is still there.
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, actions, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &move);
    // As in a real drag, no drop follows unless both the enter and the move were accepted. A
    // result of true says only that the drop was delivered, so callers check the files themselves.
    if (!enter.isAccepted() || !move.isAccepted()) {
      return false;
    }
    QDropEvent drop(QPointF(at), actions, &mime, Qt::LeftButton, {});
    QCoreApplication::sendEvent(viewport, &drop);
    return true;
  }

  // A file that is missing or cannot be opened gives an empty array, which then fails against the
  // non-empty contents the tests expect.
  static QByteArray bytes(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // Lists the tags in button order. A tag is the index of the favourite's name in
  // favorites().lines(), where each favourite takes two lines, name and folder; three favourites
  // therefore have the tags 0, 2 and 4.
  static QList<int> tags(const TExplorerform &f) {
    QList<int> result;
    for (QToolButton *b : f.favoriteButtons()) {
      result << b->property("favoriteTag").toInt();
    }
    return result;
  }

  // Members are destroyed in reverse order, so the home folder and the host are still there when
  // the form goes, even without the reset in TearDown.
  PrivateHome home;
  QString root;
  ExplorerHost host;
  std::unique_ptr<TExplorerform> form;
  QStringList imported;
  QStringList opened;
};

// Sorted by character code as shown() returns it: the dot comes before the letters. Tests compare
// with it directly, so a new file in SetUp also needs an entry here and a higher count in the
// calls of shown().
const QStringList AllDownloads{".hidden",   "a.part01.rar", "a.part02.rar", "b.PART03.RAR",
                               "notes.txt", "run.sh",       "show.nzb",     "sub"};

// No settings file exists yet, so the start folder comes from Options.DownloadDir and there is
// nothing to go back to. The last check reads shownNames() directly, because shown() would have
// sorted away the order of the view.
TEST_F(ExplorerTab, StartsInTheDownloadFolderAndShowsHiddenFiles) {
  TExplorerform &f = open();
  EXPECT_EQ(f.currentFolder(), path("downloads"));
  EXPECT_EQ(shown(8), AllDownloads);
  EXPECT_EQ(f.folderBox()->currentText(), path("downloads"));
  EXPECT_FALSE(f.action(QStringLiteral("exp_backbutton"))->isEnabled());
  EXPECT_TRUE(f.action(QStringLiteral("exp_upbutton"))->isEnabled());
  // Folders before files, by type.
  EXPECT_EQ(f.shownNames().first(), QStringLiteral("sub"));
}

// The history runs downloads, nzb, other. Two steps back lead to downloads and one forward to nzb,
// with other still ahead; Up then goes to the parent folder and drops that forward entry, which is
// why Forward ends up disabled.
TEST_F(ExplorerTab, BrowsesBackForwardAndUp) {
  TExplorerform &f = open();
  ASSERT_TRUE(f.browseTo(path("nzb")));
  ASSERT_TRUE(f.browseTo(path("other")));
  f.action(QStringLiteral("exp_backbutton"))->trigger();
  EXPECT_EQ(f.currentFolder(), path("nzb"));
  f.action(QStringLiteral("exp_backbutton"))->trigger();
  EXPECT_EQ(f.currentFolder(), path("downloads"));
  EXPECT_FALSE(f.action(QStringLiteral("exp_backbutton"))->isEnabled());
  EXPECT_TRUE(f.action(QStringLiteral("exp_nextbutton"))->isEnabled());
  f.action(QStringLiteral("exp_nextbutton"))->trigger();
  EXPECT_EQ(f.currentFolder(), path("nzb"));
  f.action(QStringLiteral("exp_upbutton"))->trigger();
  EXPECT_EQ(f.currentFolder(), root);
  EXPECT_FALSE(f.action(QStringLiteral("exp_nextbutton"))->isEnabled()); // Up is a step of its own
  EXPECT_EQ(shown(3), (QStringList{"downloads", "nzb", "other"}));
  // The tree follows the list, and a folder picked in the tree shows in the list.
  EXPECT_EQ(
      QDir::cleanPath(f.tree()->currentIndex().data(QFileSystemModel::FilePathRole).toString()),
      root);
  // The index has to come from the tree's own model, since a view ignores indexes of another one.
  // The cast relies on the tree using a QFileSystemModel with no proxy in between.
  const QModelIndex other =
      static_cast<const QFileSystemModel *>(f.tree()->model())->index(path("other"));
  f.tree()->setCurrentIndex(other);
  EXPECT_EQ(f.currentFolder(), path("other"));
  // The folder box browses to what is typed into it.
  f.folderBox()->setEditText(path("downloads/sub"));
  // Setting the text from code does not emit the box's activated signal, so the handler is called
  // by hand.
  f.exp_comboChange();
  EXPECT_EQ(f.currentFolder(), path("downloads/sub"));
  // Up at the top of the file system is disabled.
  ASSERT_TRUE(f.browseTo(QStringLiteral("/")));
  EXPECT_FALSE(f.action(QStringLiteral("exp_upbutton"))->isEnabled());
}

TEST_F(ExplorerTab, FiltersOnceAfterTheLastKeyAndADoubleClickShowsEverything) {
  TExplorerform &f = open();
  ASSERT_EQ(shown(8), AllDownloads);
  // The spy is in place before the first key, so no timeout can be missed.
  QSignalSpy fired(&f.filterTimer(), &QTimer::timeout);
  QTest::keyClicks(f.filterEdit(), QStringLiteral("part rar"));
  EXPECT_TRUE(f.filterTimer().isActive());
  EXPECT_EQ(f.shownNames().size(), 8); // nothing filtered before the pause
  ASSERT_TRUE(fired.wait(testWaitMs(2000)));
  // Gives a second timeout the chance to happen. The eight keys of "part rar" must share one
  // firing, which holds only if every key restarts the timer.
  QTest::qWait(100);
  EXPECT_EQ(fired.count(), 1);
  // The name as typed: "RAR" in capitals is not "rar".
  EXPECT_EQ(shown(2), (QStringList{"a.part01.rar", "a.part02.rar"}));

  // Changing the option does not filter again by itself here, so the timer's handler is called
  // directly. The words "part" and "rar" now also match b.PART03.RAR, which makes three names. The
  // folder sub stays out, as folders are filtered too.
  Options.CaseInsensitiveSubjectfilters = true;
  f.onfiltertimerTimer();
  EXPECT_EQ(shown(3), (QStringList{"a.part01.rar", "a.part02.rar", "b.PART03.RAR"}));

  QTest::mouseDClick(f.filterEdit(), Qt::LeftButton);
  EXPECT_TRUE(f.filterEdit()->text().isEmpty());
  // The double click only empties the box; the full list returns with the next timeout, for which
  // wait() needs a new signal after the one already counted.
  ASSERT_TRUE(fired.wait(testWaitMs(2000)));
  EXPECT_EQ(shown(8), AllDownloads);
}

// The filter stays in force when the folder changes: "o" is in downloads and other but not in nzb,
// so two of the three folders remain, and "th" leaves only other.
TEST_F(ExplorerTab, TheFilterAppliesToTheFolderShownNext) {
  TExplorerform &f = open();
  f.filterEdit()->setText(QStringLiteral("o"));
  // Calling the handler applies the text at once instead of waiting for the timer.
  f.onfiltertimerTimer();
  ASSERT_TRUE(f.browseTo(root));
  EXPECT_EQ(shown(2), (QStringList{"downloads", "other"}));
  f.filterEdit()->setText(QStringLiteral("th"));
  f.onfiltertimerTimer();
  EXPECT_EQ(shown(1), (QStringList{"other"}));
}

TEST_F(ExplorerTab, RemovingTheSecondOfThreeFavouritesKeepsTheOthersOpeningTheirFolders) {
  TExplorerform &f = open();
  for (const char *folder : {"downloads", "nzb", "other"}) {
    ASSERT_TRUE(f.browseTo(path(folder)));
    f.action(QStringLiteral("exp_addfavbutton"))->trigger();
  }
  EXPECT_EQ(tags(f), (QList<int>{0, 2, 4}));
  EXPECT_EQ(f.favoriteButtons().at(1)->text(), QStringLiteral("nzb"));
  EXPECT_EQ(f.favoriteButtons().at(1)->toolTip(), path("nzb"));

  f.action(QStringLiteral("exp_delfavbutton"))->trigger();
  QMenu *menu = f.favoritesRemovalMenu();
  // Separators have no text, so they are written as "-" to make their place part of the
  // comparison. The entries follow the order of the buttons, so entry 1 below is nzb.
  QStringList entries;
  for (QAction *a : menu->actions()) {
    entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
  }
  EXPECT_EQ(entries, (QStringList{"downloads", "nzb", "other", "-"}));
  menu->actions().at(1)->trigger();
  menu->hide();
  // Lets posted events run before the buttons are read again.
  QCoreApplication::processEvents();

  EXPECT_EQ(tags(f), (QList<int>{0, 2}));
  f.favoriteButtons().at(1)->click();
  EXPECT_EQ(f.currentFolder(), path("other"));
  f.favoriteButtons().at(0)->click();
  EXPECT_EQ(f.currentFolder(), path("downloads"));
  EXPECT_EQ(f.favorites().lines(),
            (QStringList{"downloads", path("downloads"), "other", path("other")}));
}

// Two favourites may share name and folder, so only the tag tells them apart. After tag 0 is
// removed, the former tag 2 becomes 0.
TEST_F(ExplorerTab, TheSameFolderTwiceGivesTwoButtonsAndRemovingOneLeavesTheOther) {
  TExplorerform &f = open();
  f.action(QStringLiteral("exp_addfavbutton"))->trigger();
  f.action(QStringLiteral("exp_addfavbutton"))->trigger();
  EXPECT_EQ(tags(f), (QList<int>{0, 2}));
  f.RemoveFavoriteClick(0);
  ASSERT_EQ(tags(f), (QList<int>{0}));
  // Leaves downloads first; otherwise the click on the favourite could do nothing and the check
  // would still pass.
  ASSERT_TRUE(f.browseTo(root));
  f.favoriteButtons().at(0)->click();
  EXPECT_EQ(f.currentFolder(), path("downloads"));
}

TEST_F(ExplorerTab, FolderAndFavouritesComeBackInTheNextRun) {
  {
    // The block ends the life of f before the second open() destroys the tab it refers to.
    TExplorerform &f = open();
    ASSERT_TRUE(f.browseTo(path("nzb")));
    f.action(QStringLiteral("exp_addfavbutton"))->trigger();
    ASSERT_TRUE(f.browseTo(path("other")));
    f.list()->header()->resizeSection(1, 123);
    f.action(QStringLiteral("exp_foldersbutton"))->trigger(); // hides the tree
    // Writes the favourites and the tab's settings; the files are read back below before a new tab
    // sees them.
    f.FormClose(true);
  }
  QFile file(QDir(host.MiscFolder).filePath(QStringLiteral("favorites.zdk")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), ("nzb\n" + path("nzb") + "\n").toUtf8());
  IniFile ini;
  ASSERT_TRUE(ini.load(QDir(host.MiscFolder).filePath(QStringLiteral("explorer_tab.zdk"))));
  // The default given to each read differs from the expected value, so a key that was never
  // written fails the check.
  EXPECT_EQ(ini.readString(QStringLiteral("UIMisc"), QStringLiteral("ExplorerFolder"), {}),
            path("other"));
  EXPECT_EQ(ini.readInteger(QStringLiteral("Exp tree"), QStringLiteral("Column1Width"), 0), 123);
  EXPECT_FALSE(ini.readBool(QStringLiteral("UIMisc"), QStringLiteral("ExpFoldersVisible"), true));

  TExplorerform &again = open();
  EXPECT_EQ(again.currentFolder(), path("other"));
  EXPECT_EQ(tags(again), (QList<int>{0}));
  EXPECT_EQ(again.list()->header()->sectionSize(1), 123);
  EXPECT_FALSE(again.action(QStringLiteral("exp_foldersbutton"))->isChecked());
  EXPECT_FALSE(again.tree()->isVisible());
  again.favoriteButtons().at(0)->click();
  EXPECT_EQ(again.currentFolder(), path("nzb"));
}

// SaveSettings(true) stores the width 123 and the column is then set to 50. FormClose(false) must
// leave the stored 123 alone and still write the new folder nzb.
TEST_F(ExplorerTab, AnUndockedExitKeepsTheDockedLayoutButSavesTheFolder) {
  TExplorerform &f = open();
  f.list()->header()->resizeSection(1, 123);
  f.SaveSettings(true);
  f.list()->header()->resizeSection(1, 50);
  ASSERT_TRUE(f.browseTo(path("nzb")));
  f.FormClose(false);
  IniFile ini;
  ASSERT_TRUE(ini.load(QDir(host.MiscFolder).filePath(QStringLiteral("explorer_tab.zdk"))));
  EXPECT_EQ(ini.readInteger(QStringLiteral("Exp tree"), QStringLiteral("Column1Width"), 0), 123);
  EXPECT_EQ(ini.readString(QStringLiteral("UIMisc"), QStringLiteral("ExplorerFolder"), {}),
            path("nzb"));
}

// The fallback has two steps: a saved folder that is missing leads to the download folder, and if
// that is missing too, to the user's home. Neither step leaves a message in the status line.
TEST_F(ExplorerTab, AFolderThatNoLongerExistsFallsBackToTheDownloadFolder) {
  IniFile ini;
  ini.writeString(QStringLiteral("UIMisc"), QStringLiteral("ExplorerFolder"), path("gone"));
  ASSERT_TRUE(ini.save(QDir(host.MiscFolder).filePath(QStringLiteral("explorer_tab.zdk"))));
  EXPECT_EQ(open().currentFolder(), path("downloads"));
  form.reset();
  Options.DownloadDir = path("also-gone");
  // The home folder is the last resort, so it has to exist for the second half of the test.
  ASSERT_TRUE(QDir().mkpath(QDir::homePath()));
  EXPECT_EQ(open().currentFolder(), QDir::homePath());
  EXPECT_TRUE(form->statusLabel()->text().isEmpty());
}

// Without explorer_tab.zdk the values are read from config.zdk, but saving goes to the tab's own
// file. The width 180 therefore turns up there, while config.zdk gains no column widths.
TEST_F(ExplorerTab, TheSettingsComeFromConfigWhileTheTabFileIsMissing) {
  IniFile ini;
  ini.writeString(QStringLiteral("UIMisc"), QStringLiteral("ExplorerFolder"), path("nzb"));
  ini.writeInteger(QStringLiteral("UIMisc"), QStringLiteral("ExpFoldersWidth"), 180);
  const QString config = QDir(host.MiscFolder).filePath(QStringLiteral("config.zdk"));
  ASSERT_TRUE(ini.save(config));
  TExplorerform &f = open();
  EXPECT_EQ(f.currentFolder(), path("nzb"));
  f.FormClose(true);
  IniFile after;
  ASSERT_TRUE(after.load(config));
  EXPECT_FALSE(after.valueExists(QStringLiteral("Exp tree"), QStringLiteral("Column0Width")));
  IniFile own;
  ASSERT_TRUE(own.load(QDir(host.MiscFolder).filePath(QStringLiteral("explorer_tab.zdk"))));
  EXPECT_EQ(own.readInteger(QStringLiteral("UIMisc"), QStringLiteral("ExpFoldersWidth"), 0), 180);
}

// openEntry decides by kind: an NZB goes to ImportNzbs, an ordinary file to OpenUrl and a folder
// is browsed to. An executable file is refused with a message and one log entry, and a path that
// does not exist is named in the status line.
TEST_F(ExplorerTab, DoubleClicksOpenFoldersQueueNzbsAndNeverStartPrograms) {
  TExplorerform &f = open();
  f.openEntry(path("downloads/show.nzb"));
  EXPECT_EQ(imported, (QStringList{path("downloads/show.nzb")}));
  f.openEntry(path("downloads/notes.txt"));
  EXPECT_EQ(opened, (QStringList{path("downloads/notes.txt")}));
  // Clears the log so that the count of one below belongs to run.sh alone.
  takeLog();
  f.openEntry(path("downloads/run.sh"));
  EXPECT_EQ(opened.size(), 1);
  EXPECT_TRUE(f.statusLabel()->text().contains(QStringLiteral("does not start programs")));
  EXPECT_EQ(takeLog().size(), 1);
  f.openEntry(path("downloads/sub"));
  EXPECT_EQ(f.currentFolder(), path("downloads/sub"));
  f.openEntry(path("downloads/vanished.txt"));
  EXPECT_TRUE(f.statusLabel()->text().contains(path("downloads/vanished.txt")));

  // The list's own double click, through the view.
  ASSERT_TRUE(f.browseTo(path("downloads")));
  ASSERT_EQ(shown(8), AllDownloads);
  // This index hides the fixture's root path for the rest of the test.
  const QModelIndex root = f.list()->rootIndex();
  for (int r = 0; r < f.list()->model()->rowCount(root); ++r) {
    const QModelIndex row = f.list()->model()->index(r, 0, root);
    if (row.data().toString() == QLatin1String("show.nzb")) {
      // Emitted by hand, because which click activates a row depends on the platform's style.
      emit f.list()->activated(row);
    }
  }
  EXPECT_EQ(imported.size(), 2);
}

// Files dropped on the list (from the desktop or another window) are copied
// into the folder it shows; a file of the same name there is never
// overwritten.
TEST_F(ExplorerTab, FilesDroppedOnTheListAreCopiedIntoItsFolder) {
  // The first pair is spelled out because the loop takes its element type from it. Inside the loop
  // bytes is the text to write and hides the helper of that name. Of the two files, new.txt is
  // unknown to downloads and notes.txt already exists there.
  for (const auto &[name, bytes] :
       {std::pair{"other/new.txt", "new"}, {"other/notes.txt", "other"}}) {
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  TExplorerform &f = open();
  ASSERT_TRUE(f.browseTo(path("downloads")));
  ASSERT_EQ(shown(8), AllDownloads);
  QWidget *target = f.list()->viewport();
  const QPoint below(20, target->height() - 10); // under the rows: the folder itself
  ASSERT_TRUE(dropOn(target, below, {path("other/new.txt"), path("other/notes.txt")}));
  EXPECT_EQ(bytes(path("downloads/new.txt")), "new");
  EXPECT_EQ(bytes(path("other/new.txt")), "new");        // copied, not moved
  EXPECT_EQ(bytes(path("downloads/notes.txt")), "data"); // kept as it was
  EXPECT_EQ(shown(9).count(QStringLiteral("new.txt")), 1);
  // The one left out is named where the user looks.
  EXPECT_EQ(f.statusLabel()->text(), LangText(LangConst::explorer_drop_kept).arg("notes.txt"));
}

// A file dropped on a folder of the tree is copied into that folder, never
// over a file of the same name; the tree renames nothing.
TEST_F(ExplorerTab, FilesDroppedOnAFolderOfTheTreeAreCopiedIntoIt) {
  // Here the clash is prepared in nzb, which is not the folder on show, so a drop that went to the
  // list's folder by mistake would be noticed.
  for (const auto &[name, bytes] :
       {std::pair{"other/new.txt", "new"}, {"other/notes.txt", "other"}, {"nzb/notes.txt", "n"}}) {
    QFile file(path(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  TExplorerform &f = open();
  // With the tree rooted at the test's own folder, nzb is one of its top rows and can be reached
  // without expanding anything.
  f.setTreeRoot(root);
  ASSERT_TRUE(f.browseTo(path("downloads")));
  const auto *model = qobject_cast<const QFileSystemModel *>(f.tree()->model());
  ASSERT_NE(model, nullptr);
  QRect row;
  // The model reads folders on a thread of its own, so the row has no usable rectangle until it is
  // loaded and laid out.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        row = f.tree()->visualRect(model->index(path("nzb")));
        return row.isValid() && !row.isEmpty();
      },
      testWaitMs(5000)));
  EXPECT_EQ(f.tree()->editTriggers(), QAbstractItemView::NoEditTriggers);
  const QPoint on = row.center();
  ASSERT_TRUE(dropOn(f.tree()->viewport(), on, {path("other/new.txt"), path("other/notes.txt")}));
  EXPECT_EQ(bytes(path("nzb/new.txt")), "new");
  EXPECT_EQ(bytes(path("other/new.txt")), "new"); // copied, not moved
  EXPECT_EQ(bytes(path("nzb/notes.txt")), "n");   // kept as it was
  EXPECT_EQ(f.statusLabel()->text(), LangText(LangConst::explorer_drop_kept).arg("notes.txt"));
  EXPECT_EQ(f.currentFolder(), path("downloads"));

  // The tree's menu works on the folder it was opened on.
  emit f.tree()->customContextMenuRequested(on);
  // The request stores which folder the menu is for. The actions below use that folder even after
  // the menu is hidden.
  ASSERT_TRUE(f.treeMenu()->isVisible());
  f.treeMenu()->hide();
  f.action(QStringLiteral("exp_treeopenmenuitem"))->trigger();
  EXPECT_EQ(f.currentFolder(), path("nzb"));
  // The list shows downloads again, so the new folder can only land in nzb if the action takes the
  // menu's folder and not the current one.
  ASSERT_TRUE(f.browseTo(path("downloads")));
  f.action(QStringLiteral("exp_treenewfoldermenuitem"))->trigger();
  EXPECT_EQ(f.currentFolder(), path("nzb"));
  EXPECT_TRUE(QFileInfo(path("nzb/New Folder")).isDir());
}

// The steps build on each other: each one removes another folder, and the history made by the
// earlier steps decides where Back leads.
TEST_F(ExplorerTab, MissingAndVanishingFoldersGiveAMessageAndALogEntry) {
  TExplorerform &f = open();
  EXPECT_FALSE(f.browseTo(path("none")));
  EXPECT_EQ(f.currentFolder(), path("downloads"));
  EXPECT_EQ(f.statusLabel()->text(),
            QStringLiteral("The folder %1 does not exist.").arg(path("none")));
  EXPECT_EQ(takeLog().size(), 1);

  // A favourite whose folder went away.
  ASSERT_TRUE(f.browseTo(path("other")));
  f.action(QStringLiteral("exp_addfavbutton"))->trigger();
  ASSERT_TRUE(f.browseTo(path("nzb")));
  ASSERT_TRUE(QDir(path("other")).removeRecursively());
  f.favoriteButtons().at(0)->click();
  EXPECT_EQ(f.currentFolder(), path("nzb"));
  EXPECT_TRUE(f.statusLabel()->text().contains(path("other")));
  takeLog();

  // Back over a folder that went away skips it and says so.
  f.exp_backbuttonClick();
  // The history was downloads, other, nzb, as the failed visit to "none" left no entry. With other
  // deleted, one Back goes from nzb straight to downloads and logs the skipped folder once.
  EXPECT_EQ(f.currentFolder(), path("downloads"));
  const QStringList log = takeLog();
  ASSERT_EQ(log.size(), 1);
  EXPECT_TRUE(log.first().contains(path("other")));

  // The shown folder is removed while it is shown.
  ASSERT_TRUE(f.browseTo(path("downloads/sub")));
  ASSERT_TRUE(QDir(path("downloads/sub")).removeRecursively());
  (void)QTest::qWaitFor([&] { return f.currentFolder() == path("downloads"); }, testWaitMs(3000));
  // Nothing asks for a refresh here: the tab has to notice the loss by itself within the wait and
  // move to the parent folder.
  EXPECT_EQ(f.currentFolder(), path("downloads"));
  EXPECT_TRUE(f.statusLabel()->text().contains(QStringLiteral("is gone")));
  EXPECT_FALSE(takeLog().isEmpty());

  // Refresh notices it too.
  ASSERT_TRUE(f.browseTo(path("nzb")));
  ASSERT_TRUE(QDir(path("nzb")).removeRecursively());
  f.exp_refrbuttonClick();
  EXPECT_EQ(f.currentFolder(), root);
}

TEST_F(ExplorerTab, AnUnreadableFolderIsRefused) {
  // Root is not bound by permission bits, so the folder would be readable and the test could not
  // show anything.
  if (geteuid() == 0) {
    GTEST_SKIP() << "root reads every folder";
  }
  TExplorerform &f = open();
  ASSERT_TRUE(QFile::setPermissions(path("other"), QFile::WriteOwner));
  EXPECT_FALSE(f.browseTo(path("other")));
  EXPECT_EQ(f.statusLabel()->text(),
            QStringLiteral("The folder %1 cannot be read.").arg(path("other")));
  // Gives the rights back so that the folder can be listed and removed after the test.
  QFile::setPermissions(path("other"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(ExplorerTab, ADamagedFavouritesFileGivesAMessageAndIsKept) {
  const QString file = QDir(host.MiscFolder).filePath(QStringLiteral("favorites.zdk"));
  // The length is given because the text contains a null byte, at which the one-argument
  // constructor would stop after five bytes.
  const QByteArray damaged("dl\n/x\0y\n", 8);
  {
    // The block closes the file, so its bytes are on disk before the tab reads it.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(damaged);
  }
  TExplorerform &f = open();
  EXPECT_TRUE(f.favoriteButtons().isEmpty());
  EXPECT_TRUE(f.statusLabel()->text().contains(QStringLiteral("is damaged")));
  EXPECT_EQ(takeLog().size(), 1);
  // open() has already returned while the box exists, so the message does not block the start. It
  // must name the place where the damaged file was kept.
  const auto boxes = f.findChildren<QMessageBox *>();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes.first()->text().contains(file + QStringLiteral(".damaged")));
  // Adding a favourite and closing writes a new favorites.zdk, which must not touch the bytes kept
  // in the .damaged file.
  f.action(QStringLiteral("exp_addfavbutton"))->trigger();
  f.FormClose(true);
  QFile kept(file + QStringLiteral(".damaged"));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), damaged);
  QFile fresh(file);
  ASSERT_TRUE(fresh.open(QIODevice::ReadOnly));
  EXPECT_EQ(fresh.readAll(), ("downloads\n" + path("downloads") + "\n").toUtf8());
}

TEST_F(ExplorerTab, ANewFolderIsSelectedAndInRenameMode) {
  TExplorerform &f = open();
  ASSERT_TRUE(f.browseTo(path("nzb")));
  f.action(QStringLiteral("exp_newfoldermenuitem"))->trigger();
  EXPECT_TRUE(QFileInfo(path("nzb/New Folder")).isDir());
  EXPECT_EQ(f.list()->currentIndex().data().toString(), QStringLiteral("New Folder"));
  // An item view makes its open editor a child of the viewport, so finding a line edit there means
  // that a rename is in progress.
  auto *editor = f.list()->viewport()->findChild<QLineEdit *>();
  ASSERT_NE(editor, nullptr); // in rename mode
  EXPECT_EQ(editor->text(), QStringLiteral("New Folder"));
  // Leaves rename mode without changing the name, so "New Folder" is taken and the second call has
  // to choose "New Folder (2)".
  QTest::keyClick(editor, Qt::Key_Escape);
  f.action(QStringLiteral("exp_newfoldermenuitem"))->trigger();
  EXPECT_TRUE(QFileInfo(path("nzb/New Folder (2)")).isDir());
}

// New Shortcut makes a link in the shown folder to the file or folder
// chosen in its dialog, under a name nothing has yet, selected and in rename
// mode; a cancelled dialog makes nothing. The dialog is the one the program
// opens, its choice made as a user makes it: the entry selected, Open pressed.
TEST_F(ExplorerTab, ANewShortcutPointsToTheChosenFileOrFolderAndIsInRenameMode) {
  TExplorerform &f = open();
  ASSERT_TRUE(f.browseTo(path("nzb")));
  // The cases run in one folder and depend on their order: the second finds notes.txt taken by the
  // first and gets " (2)" after the extension.
  const struct {
    const char *target; // empty: the dialog was cancelled
    const char *made;   // null: nothing made
  } cases[] = {{"downloads/notes.txt", "notes.txt"},
               {"downloads/notes.txt", "notes.txt (2)"},
               {"", nullptr},
               {"downloads/sub", "sub"}};
  int made = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.made ? c.made : "cancelled");
    f.action(QStringLiteral("exp_newshortcutmenuitem"))->trigger();
    QFileDialog *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          // The trigger returns while the dialog is open. Dialogs of earlier rounds may still be
          // children of the form, so only a visible one counts.
          for (QFileDialog *open : f.findChildren<QFileDialog *>()) {
            if (open->isVisible()) {
              dialog = open;
            }
          }
          return dialog != nullptr;
        },
        testWaitMs(5000)));
    EXPECT_EQ(QDir(dialog->directory()).absolutePath(), path("nzb"));
    if (*c.target) {
      dialog->selectFile(path(c.target));
      QPushButton *openButton =
          dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open);
      ASSERT_NE(openButton, nullptr);
      // The dialog also loads its folder in the background, and clicking a disabled button would
      // do nothing.
      ASSERT_TRUE(QTest::qWaitFor([&] { return openButton->isEnabled(); }, testWaitMs(5000)));
      openButton->click();
    } else {
      dialog->reject();
    }
    EXPECT_FALSE(dialog->isVisible());
    // The target folder holds only the links made so far, so the expected sizes are 1, 2, 2 and 3.
    // QDir::System makes the list include links with a missing target, so a broken one would be
    // counted too.
    EXPECT_EQ(
        QDir(path("nzb")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(),
        made + (c.made ? 1 : 0));
    if (!c.made) {
      continue;
    }
    ++made;
    const QFileInfo link(path("nzb/") + QString::fromLatin1(c.made));
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.symLinkTarget(), path(c.target));
    // The new link reaches the view only after the model has seen it on disk, so selection and
    // editor come with a delay.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return f.list()->currentIndex().data().toString() == QLatin1String(c.made); },
        testWaitMs(5000)));
    auto *editor = f.list()->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr); // in rename mode
    // Closes the editor so that the next round cannot find this one.
    QTest::keyClick(editor, Qt::Key_Escape);
  }
}

// An empty folder path would resolve to the process's working directory, so newFolder has to stop
// before it builds a path; the last check looks for a folder made there.
TEST_F(ExplorerTab, ANewFolderWithoutARealFolderShownMakesNothing) {
  form = std::make_unique<TExplorerform>(host); // no settings load: no folder shown
  form->newFolder();
  EXPECT_TRUE(form->currentFolder().isEmpty());
  EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("New Folder"))));
}

// isVisible() is true only if the parents are shown too, so this also relies on open() returning a
// tab that is on screen.
TEST_F(ExplorerTab, TheFolderPanelHidesAndShows) {
  TExplorerform &f = open();
  QAction *folders = f.action(QStringLiteral("exp_foldersbutton"));
  EXPECT_TRUE(folders->isChecked());
  EXPECT_TRUE(f.tree()->isVisible());
  folders->trigger();
  EXPECT_FALSE(f.tree()->isVisible());
  folders->trigger();
  EXPECT_TRUE(f.tree()->isVisible());
}

// Takes over the whole fixture; the parameter is the language code, which also ends up in the
// picture's file name.
class ExplorerPictures : public ExplorerTab, public ::testing::WithParamInterface<const char *> {};

TEST_P(ExplorerPictures, TheTabInBothLanguages) {
  // SetUp has loaded English, so the language is switched before open() builds the tab.
  useLanguage(GetParam());
  TExplorerform &f = open();
  f.setTreeRoot(root);
  ASSERT_TRUE(f.browseTo(path("nzb")));
  f.action(QStringLiteral("exp_addfavbutton"))->trigger();
  ASSERT_TRUE(f.browseTo(path("downloads")));
  f.action(QStringLiteral("exp_addfavbutton"))->trigger();
  ASSERT_EQ(shown(8), AllDownloads);
  f.filterEdit()->setText(QStringLiteral("rar"));
  f.onfiltertimerTimer();
  // Selects the first row left by the filter, so the picture also shows a selection.
  f.list()->selectionModel()->setCurrentIndex(f.list()->model()->index(0, 0, f.list()->rootIndex()),
                                              QItemSelectionModel::SelectCurrent |
                                                  QItemSelectionModel::Rows);
  QTest::qWait(300); // icons and sizes arrive from the model's thread
  const QImage image = f.grab().toImage();
  ASSERT_TRUE(image.save(screenshots::screenshotPath(QStringLiteral("explorer_tab_") +
                                                     QString::fromLatin1(GetParam()))));
  // A rough check that something was drawn; a blank picture would have very few colours.
  EXPECT_GT(screenshots::colourCount(image), 40);
  const QString size = f.list()->model()->headerData(1, Qt::Horizontal).toString();
  EXPECT_EQ(size,
            QByteArray(GetParam()) == "de" ? QStringLiteral("Größe") : QStringLiteral("Size"));
  EXPECT_EQ(f.findChild<QLabel *>(QStringLiteral("EXP_filter_label"))->text(),
            QStringLiteral("Filter"));
  // Every entry of the language file finds its control.
  const auto hooks = f.findChildren<LanguageHook *>();
  // apply() reports problems as text, so an empty string is the good result and anything else is
  // printed by the failed check.
  ASSERT_EQ(hooks.size(), 1);
  EXPECT_EQ(hooks.first()->apply(), QString());
}

// Runs the test once per language, as instance 0 for "en" and 1 for "de".
INSTANTIATE_TEST_SUITE_P(Languages, ExplorerPictures, ::testing::Values("en", "de"));

} // namespace
