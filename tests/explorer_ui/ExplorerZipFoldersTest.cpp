// ZIP files in the explorer tab, made in the test by python3's zipfile (an
// independent writer): browsing into them as into folders, opening their
// files (copied out first, programs never started), Copy Out, and the ZIP
// files that must not be trusted: names that lead out, links, repeated
// names, damaged and truncated files.
#include "BuildPaths.h"
#include "explorer/ui/TExplorerform.h"
#include "explorer_ui/ExplorerTabOpening.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/ui/SkinColors.h"
#include "support/PrivateHome.h"
#include "support/PythonZip.h"
#include "support/TestWaits.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QTest>
#include <QTreeView>

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace {

QByteArray contentOf(const QString &file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ExplorerZipFolders : public ::testing::Test {
protected:
  void SetUp() override {
    LanguageManager.setProgramFolder(
        QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../..")));
    LanguageManager.LoadLanguage(QStringLiteral("en"));
    LoadLangConsts(LanguageManager);
    FillSkinColors(SkinColors, QStringLiteral("default"), Qt::white, Qt::black, Qt::gray);
    downloads = home.filePath(QStringLiteral("downloads"));
    target = home.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QDir().mkpath(downloads));
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(writePythonZip(zip("pack.zip"), {{"docs/", {}, 0755, true},
                                                 {"docs/inner.txt", "inner text"},
                                                 {"docs/deeper/far.txt", "far"},
                                                 {"readme.txt", "read me"},
                                                 {"show.nzb", "<nzb/>"},
                                                 {"tool.sh", "#!/bin/sh\necho hi\n", 0755},
                                                 {"start.desktop", "[Desktop Entry]\nExec=sh\n"}}));
    Options.DownloadDir = downloads;
    host.Settings = &Options;
    host.MiscFolder = home.filePath(QStringLiteral("misc"));
    host.ImportNzbs = [this](const QStringList &nzbs) {
      for (const QString &nzb : nzbs) {
        imported << contentOf(nzb);
      }
    };
    host.OpenUrl = [this](const QUrl &url) {
      opened << url.toLocalFile();
      return true;
    };
    host.ChooseCopyFolder = [this](QWidget *) { return target; };
    LogQueue.takeAll();
  }

  QString zip(const char *name) const { return downloads + QLatin1Char('/') + QLatin1String(name); }

  TExplorerform &open() {
    form = openExplorerTab(host);
    return *form;
  }

  QStringList shownNames() const {
    QStringList names = form->shownNames();
    names.sort();
    return names;
  }

  QModelIndex rowOf(const char *name) const {
    const QAbstractItemModel *rows = form->list()->model();
    for (int r = 0; r < rows->rowCount(form->list()->rootIndex()); ++r) {
      const QModelIndex row = rows->index(r, 0, form->list()->rootIndex());
      if (row.data().toString() == QLatin1String(name)) {
        return row;
      }
    }
    return {};
  }

  void selectRows(const QStringList &names) {
    QTreeView *list = form->list();
    list->clearSelection();
    for (int r = 0; r < list->model()->rowCount(list->rootIndex()); ++r) {
      const QModelIndex row = list->model()->index(r, 0, list->rootIndex());
      if (names.contains(row.data().toString())) {
        list->selectionModel()->select(row,
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
      }
    }
  }

  PrivateHome home;
  TOptions Options;
  ExplorerHost host;
  QString downloads;
  QString target;
  QStringList opened;
  QList<QByteArray> imported;
  std::unique_ptr<TExplorerform> form;
};

TEST_F(ExplorerZipFolders, AZipFileOpensAsAFolderWithItsFoldersBackForwardAndUp) {
  TExplorerform &f = open();
  ASSERT_EQ(f.currentFolder(), downloads);
  // The list's own double click on the ZIP file.
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.shownNames().size() == 1; }, testWaitMs(5000)));
  emit f.list()->activated(f.list()->model()->index(0, 0, f.list()->rootIndex()));
  ASSERT_EQ(f.currentFolder(), zip("pack.zip"));
  EXPECT_TRUE(f.showsZip());
  EXPECT_EQ(f.folderBox()->currentText(), zip("pack.zip"));
  EXPECT_EQ(shownNames(),
            (QStringList{"docs", "readme.txt", "show.nzb", "start.desktop", "tool.sh"}));
  EXPECT_EQ(f.shownNames().first(), QStringLiteral("docs")); // folders first
  // The columns of a folder on disk: size, modified, permissions, path.
  const QModelIndex readme = rowOf("readme.txt");
  EXPECT_EQ(readme.siblingAtColumn(1).data().toString(), QStringLiteral("1 KB"));
  EXPECT_EQ(
      readme.siblingAtColumn(3).data().toString(),
      QLocale().toString(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 10)), QLocale::ShortFormat));
  EXPECT_EQ(rowOf("tool.sh").siblingAtColumn(4).data().toString(), QStringLiteral("-rwxr-xr-x"));
  EXPECT_EQ(rowOf("docs").siblingAtColumn(4).data().toString(), QStringLiteral("drwxr-xr-x"));
  f.openEntry(zip("pack.zip/docs"));
  EXPECT_EQ(rowOf("deeper").siblingAtColumn(4).data().toString(), QStringLiteral("d")); // implied
  f.exp_upbuttonClick();
  EXPECT_EQ(readme.siblingAtColumn(8).data().toString(), zip("pack.zip/readme.txt"));

  f.openEntry(zip("pack.zip/docs"));
  EXPECT_EQ(shownNames(), (QStringList{"deeper", "inner.txt"}));
  f.openEntry(zip("pack.zip/docs/deeper")); // a folder named only by its file's path
  EXPECT_EQ(shownNames(), QStringList{"far.txt"});
  f.exp_upbuttonClick();
  EXPECT_EQ(f.currentFolder(), zip("pack.zip/docs"));
  f.exp_backbuttonClick();
  EXPECT_EQ(f.currentFolder(), zip("pack.zip/docs/deeper"));
  f.exp_backbuttonClick();
  f.exp_backbuttonClick();
  EXPECT_EQ(f.currentFolder(), zip("pack.zip"));
  // The name filter works inside as outside.
  f.filterEdit()->setText(QStringLiteral("read"));
  f.onfiltertimerTimer();
  EXPECT_EQ(f.shownNames(), QStringList{"readme.txt"});
  f.filterEdit()->clear();
  f.onfiltertimerTimer();
  // Up from the ZIP file's top leaves it; the list is the folder's again.
  f.exp_upbuttonClick();
  EXPECT_EQ(f.currentFolder(), downloads);
  EXPECT_FALSE(f.showsZip());
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return f.shownNames() == QStringList{"pack.zip"}; }, testWaitMs(5000)));
  // Typed into the folder box, and kept as the folder of the next run.
  f.folderBox()->setEditText(zip("pack.zip/docs"));
  f.exp_comboChange();
  EXPECT_EQ(f.currentFolder(), zip("pack.zip/docs"));
  f.FormClose(true);
  form.reset();
  TExplorerform &again = open();
  EXPECT_EQ(again.currentFolder(), zip("pack.zip/docs"));
  EXPECT_EQ(shownNames(), (QStringList{"deeper", "inner.txt"}));
}

TEST_F(ExplorerZipFolders, FilesOpenFromACopyNzbsAreQueuedAndProgramsNeverStart) {
  TExplorerform &f = open();
  ASSERT_TRUE(f.browseTo(zip("pack.zip")));
  f.openEntry(zip("pack.zip/readme.txt"));
  f.openEntry(zip("pack.zip/docs/inner.txt"));
  ASSERT_EQ(opened.size(), 2);
  EXPECT_EQ(contentOf(opened.at(0)), "read me");
  EXPECT_EQ(QFileInfo(opened.at(0)).fileName(), QStringLiteral("readme.txt"));
  EXPECT_FALSE(opened.at(0).startsWith(downloads)); // a folder of the tab's own
  EXPECT_EQ(contentOf(opened.at(1)), "inner text");
  f.openEntry(zip("pack.zip/readme.txt")); // twice: a copy of its own
  ASSERT_EQ(opened.size(), 3);
  EXPECT_NE(opened.at(2), opened.at(0));
  f.openEntry(zip("pack.zip/show.nzb"));
  EXPECT_EQ(imported, QList<QByteArray>{"<nzb/>"});
  selectRows({"show.nzb"}); // and through the menu's Import NZB
  f.action(QStringLiteral("exp_importmenuitem"))->trigger();
  EXPECT_EQ(imported, (QList<QByteArray>{"<nzb/>", "<nzb/>"}));
  EXPECT_EQ(opened.size(), 3);
  for (const char *program : {"pack.zip/tool.sh", "pack.zip/start.desktop"}) {
    SCOPED_TRACE(program);
    f.openEntry(zip(program));
    EXPECT_EQ(opened.size(), 3);
    EXPECT_EQ(f.statusLabel()->text(),
              LangText(LangConst::explorer_program_refused).arg(zip(program)));
  }
  f.openEntry(zip("pack.zip/none.txt"));
  EXPECT_EQ(f.statusLabel()->text(),
            LangText(LangConst::explorer_file_missing).arg(zip("pack.zip/none.txt")));
  // The copies go with the tab.
  const QString copies = QFileInfo(QFileInfo(opened.at(0)).absolutePath()).absolutePath();
  form.reset();
  EXPECT_FALSE(QFileInfo::exists(copies));

  // No program for it: the message names the entry, not its copy.
  host.OpenUrl = [](const QUrl &) { return false; };
  TExplorerform &without = open();
  ASSERT_TRUE(without.browseTo(zip("pack.zip")));
  without.openEntry(zip("pack.zip/readme.txt"));
  EXPECT_EQ(without.statusLabel()->text(),
            LangText(LangConst::explorer_open_failed).arg(zip("pack.zip/readme.txt")));
}

// A ZIP folder is read, never changed: no drop, no rename, no new folder.
TEST_F(ExplorerZipFolders, AZipFolderTakesNoDropsNamesOrNewFolders) {
  TExplorerform &f = open();
  ASSERT_TRUE(f.browseTo(zip("pack.zip")));
  QFile dropped(home.filePath(QStringLiteral("dropped.txt")));
  ASSERT_TRUE(dropped.open(QIODevice::WriteOnly));
  dropped.close();
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(dropped.fileName())});
  QWidget *viewport = f.list()->viewport();
  const QPoint below(20, viewport->height() - 10);
  QDragEnterEvent enter(below, Qt::CopyAction, &mime, Qt::LeftButton, {});
  QCoreApplication::sendEvent(viewport, &enter);
  QDragMoveEvent move(below, Qt::CopyAction, &mime, Qt::LeftButton, {});
  QCoreApplication::sendEvent(viewport, &move);
  EXPECT_FALSE(enter.isAccepted() && move.isAccepted());
  f.newFolder();
  f.action(QStringLiteral("exp_newshortcutmenuitem"))->trigger();
  EXPECT_EQ(QDir(downloads).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{"pack.zip"});
  EXPECT_FALSE(f.list()->model()->flags(f.list()->model()->index(1, 0)) & Qt::ItemIsEditable);
}

TEST_F(ExplorerZipFolders, CopyOutWritesTheSelectionAndNeverOverAFile) {
  QFile existing(target + QStringLiteral("/readme.txt"));
  ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
  existing.write("mine");
  existing.close();
  TExplorerform &f = open();
  ASSERT_TRUE(f.browseTo(zip("pack.zip")));
  selectRows({"docs", "readme.txt"});
  f.copyOutOfZip();
  EXPECT_EQ(contentOf(target + QStringLiteral("/docs/inner.txt")), "inner text");
  EXPECT_EQ(contentOf(target + QStringLiteral("/docs/deeper/far.txt")), "far");
  EXPECT_EQ(contentOf(target + QStringLiteral("/readme.txt")), "mine");
  EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/show.nzb"))); // not selected
  EXPECT_TRUE(f.statusLabel()->text().contains(
      LangText(LangConst::explorer_drop_kept).arg(QStringLiteral("readme.txt"))));
  // Nothing selected: everything shown, from the folder inside.
  f.openEntry(zip("pack.zip/docs"));
  QDir(target).removeRecursively();
  QDir().mkpath(target);
  f.list()->clearSelection();
  f.copyOutOfZip();
  EXPECT_EQ(contentOf(target + QStringLiteral("/inner.txt")), "inner text");
  EXPECT_EQ(contentOf(target + QStringLiteral("/deeper/far.txt")), "far");
  // The copied files are no programs, whatever the ZIP file stored.
  f.exp_upbuttonClick();
  selectRows({"tool.sh"});
  f.copyOutOfZip();
  EXPECT_FALSE(QFileInfo(target + QStringLiteral("/tool.sh")).isExecutable());
}

// Names that lead out of the ZIP file are neither shown nor copied; a link
// is shown but never copied (nor followed); a name stored twice shows once.
TEST_F(ExplorerZipFolders, HostileNamesAreNeitherShownNorCopiedOutside) {
  ASSERT_TRUE(writePythonZip(zip("hostile.zip"), {{"../escape.txt", "out"},
                                                  {"/absolute.txt", "out"},
                                                  {"good/../../climb.txt", "out"},
                                                  {"C:/drive.txt", "out"},
                                                  {"good/ok.txt", "ok"},
                                                  {"twice.txt", "first"},
                                                  {"twice.txt", "second"},
                                                  {"passwd", "/etc/passwd", 0777, false, true},
                                                  {"good/link", "../../..", 0777, false, true}}));
  // A folder of the destination that leads elsewhere is not written through.
  const QString elsewhere = home.filePath(QStringLiteral("elsewhere"));
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  TExplorerform &f = open();
  ASSERT_TRUE(f.browseTo(zip("hostile.zip")));
  EXPECT_EQ(shownNames(), (QStringList{"good", "passwd", "twice.txt"}));
  EXPECT_EQ(f.statusLabel()->text(), LangText(LangConst::explorer_zip_names_refused).arg(5));
  f.openEntry(zip("hostile.zip/passwd")); // a link opens nothing
  EXPECT_TRUE(opened.isEmpty());
  f.list()->clearSelection();
  f.copyOutOfZip();
  EXPECT_EQ(contentOf(target + QStringLiteral("/good/ok.txt")), "ok");
  EXPECT_EQ(contentOf(target + QStringLiteral("/twice.txt")), "first");
  EXPECT_FALSE(QFileInfo(target + QStringLiteral("/passwd")).exists() ||
               QFileInfo(target + QStringLiteral("/passwd")).isSymLink());
  EXPECT_FALSE(QFileInfo(target + QStringLiteral("/good/link")).isSymLink());
  EXPECT_TRUE(f.statusLabel()->text().contains(QStringLiteral("passwd")));
  for (const char *outside : {"escape.txt", "absolute.txt", "climb.txt", "drive.txt"}) {
    SCOPED_TRACE(outside);
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QString::fromLatin1(outside))));
    EXPECT_FALSE(QFileInfo::exists(target + QLatin1Char('/') + QLatin1String(outside)));
  }
  EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
            (QStringList{"good", "twice.txt"}));

  // A destination whose folder is a link out of it: nothing goes through.
  QDir(target).removeRecursively();
  QDir().mkpath(target);
  ASSERT_TRUE(QFile::link(elsewhere, target + QStringLiteral("/good")));
  f.copyOutOfZip();
  EXPECT_TRUE(QDir(elsewhere).isEmpty());
  EXPECT_TRUE(f.statusLabel()->text().contains(QStringLiteral("good/ok.txt")));
}

// Damaged ZIP files give a clear message and leave the list where it was.
TEST_F(ExplorerZipFolders, DamagedZipFilesAreRefusedWithAMessage) {
  const QByteArray whole = contentOf(zip("pack.zip"));
  QByteArray garbled = whole;
  for (int i = 30; i < garbled.size(); i += 7) {
    garbled[i] = char(garbled[i] ^ 0x5a);
  }
  const struct {
    const char *name;
    QByteArray bytes;
  } cases[] = {{"empty.zip", {}},
               {"noise.zip", QByteArray(4096, '\x7f')},
               {"truncated.zip", whole.left(whole.size() - 30)},
               {"halved.zip", whole.left(whole.size() / 2)},
               {"garbled.zip", garbled}};
  TExplorerform &f = open();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QFile file(zip(c.name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    file.close();
    LogQueue.takeAll();
    f.openEntry(zip(c.name));
    EXPECT_EQ(f.currentFolder(), downloads);
    EXPECT_FALSE(f.showsZip());
    EXPECT_TRUE(f.statusLabel()->text().startsWith(
        LangText(LangConst::explorer_zip_damaged).arg(zip(c.name), QString()).trimmed()))
        << f.statusLabel()->text().toStdString();
    EXPECT_EQ(LogQueue.takeAll().size(), 1);
  }
}

// A ZIP file whose directory is whole but whose data is damaged shows its
// entries; opening or copying the damaged one says so and leaves no file.
TEST_F(ExplorerZipFolders, DamagedDataIsNamedWhenOpenedAndLeavesNothing) {
  QByteArray bytes = contentOf(zip("pack.zip"));
  const qsizetype name = bytes.indexOf("readme.txt"); // its local header's name
  ASSERT_GT(name, 0);
  for (qsizetype i = name + 10; i < name + 16; ++i) { // its deflated data
    bytes[i] = char(bytes[i] ^ 0xff);
  }
  QFile file(zip("pack.zip"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  file.close();
  TExplorerform &f = open();
  ASSERT_TRUE(f.browseTo(zip("pack.zip")));
  f.openEntry(zip("pack.zip/readme.txt"));
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_TRUE(f.statusLabel()->text().startsWith(
      LangText(LangConst::explorer_zip_copy_failed).arg(QStringLiteral("readme.txt"))))
      << f.statusLabel()->text().toStdString();
  selectRows({"readme.txt"});
  f.copyOutOfZip();
  EXPECT_TRUE(QDir(target).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
  // The others open as before.
  f.openEntry(zip("pack.zip/docs/inner.txt"));
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(contentOf(opened.first()), "inner text");
}

// The ZIP file shown is replaced: the list reads it again; removed: the
// list goes to its folder.
TEST_F(ExplorerZipFolders, TheListFollowsTheZipFileShown) {
  TExplorerform &f = open();
  ASSERT_TRUE(f.browseTo(zip("pack.zip")));
  ASSERT_TRUE(writePythonZip(zip("next.zip"), {{"new.txt", "new"}}));
  // Replaced in one step, as a download or an editor does.
  ASSERT_EQ(std::rename(QFile::encodeName(zip("next.zip")).constData(),
                        QFile::encodeName(zip("pack.zip")).constData()),
            0);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return f.shownNames() == QStringList{"new.txt"}; }, testWaitMs(10000)))
      << f.shownNames().join(',').toStdString();
  ASSERT_TRUE(QFile::remove(zip("pack.zip")));
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.currentFolder() == downloads; }, testWaitMs(10000)));
  EXPECT_FALSE(f.showsZip());
}

} // namespace
