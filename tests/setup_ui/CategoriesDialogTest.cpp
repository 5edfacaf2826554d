// The categories dialog on its own: the check images toggle only on a press
// and release on the same cell, the delete button removes its row, new rows
// take the download settings, Cancel keeps the categories and the file.
#include "setup/ui/CategoriesDialog.h"

#include "foundation/AppPaths.h"
#include "foundation/Categories.h"
#include "foundation/Options.h"
#include "setup/CategoryRowsModel.h"
#include "support/PrivateHome.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

TCategory named(const QString &name) {
  TCategory c;
  c.Name = name;
  return c;
}

QPoint checkPoint(QTreeView *tree, int row, int column) {
  const QRect cell = tree->visualRect(tree->model()->index(row, column));
  return {cell.left() + 10, cell.center().y()};
}

} // namespace

class CategoriesDialogAlone : public ::testing::Test {
protected:
  CategoriesDialogAlone() {
    m_oldDataDir = DataDir;
    DataDir = home.filePath("data") + "/";
    QDir().mkpath(DataDir + "misc");
    Categories = {named("Movies"), named("Music")};
  }
  ~CategoriesDialogAlone() override {
    Categories.clear();
    DataDir = m_oldDataDir;
  }
  PrivateHome home;
  QString m_oldDataDir;
};

TEST_F(CategoriesDialogAlone, ChecksToggleOnOneCellAndCancelKeepsEverything) {
  TOptions options;
  options.DownloadDir = "/srv/downloads";
  options.UnrarDifferentDir = "/srv/unpacked";
  options.AutoUnrar = true;
  options.BasedOnGroupName = true;
  options.BasedOnNZBName = false;
  auto *dialog = new CategoriesDialog(options);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, testWaitMs(5000)));
  QTreeView *tree = dialog->tree();
  CategoryRowsModel *rows = dialog->model();
  const int unrar = CategoryRowsModel::UnrarColumn;

  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, checkPoint(tree, 0, unrar));
  EXPECT_TRUE(rows->categories()[0].Unrar);
  // Pressed on one row, released on the other: nothing changes.
  QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, checkPoint(tree, 0, unrar));
  QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, checkPoint(tree, 1, unrar));
  EXPECT_TRUE(rows->categories()[0].Unrar);
  EXPECT_FALSE(rows->categories()[1].Unrar);

  dialog->findChild<QPushButton *>("addcat_button")->click();
  ASSERT_EQ(rows->rowCount(), 3);
  const TCategory added = rows->categories()[2];
  EXPECT_EQ(added.Name, "Default");
  EXPECT_EQ(added.DownloadDir, "/srv/downloads/");
  EXPECT_EQ(added.UnrarDir, "/srv/unpacked/");
  EXPECT_TRUE(added.Unrar);
  EXPECT_TRUE(added.DownloadGroupName && added.UnrarGroupName);
  EXPECT_FALSE(added.DownloadNZBName || added.UnrarNZBName);

  // The delete button of the first row.
  const QRect first = tree->visualRect(rows->index(0, CategoryRowsModel::DeleteColumn));
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, first.center());
  ASSERT_EQ(rows->rowCount(), 2);
  EXPECT_EQ(rows->categories()[0].Name, "Music");

  dialog->findChild<QPushButton *>("cancel_button")->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Categories, (QList<TCategory>{named("Movies"), named("Music")}));
  EXPECT_FALSE(QFile::exists(categoriesFilePath()));
  EXPECT_TRUE(QFile::exists(CategoriesDialog::layoutFile()));
}

// Cattree is a button tree: a row goes on a press and a release on its
// delete button; a double click deletes one row, not two; a press that ends
// on another row's button, a drag selection ending on the delete column, or
// a release off the button delete nothing. The hit area reaches one pixel
// past the button's right edge.
TEST_F(CategoriesDialogAlone, DeleteButtonsActOnAPressAndReleaseOnTheSameButton) {
  Categories = {named("A"), named("B"), named("C"), named("D")};
  TOptions options;
  auto *dialog = new CategoriesDialog(options);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, testWaitMs(5000)));
  QTreeView *tree = dialog->tree();
  CategoryRowsModel *rows = dialog->model();
  QWidget *viewport = tree->viewport();
  const auto button = [&](int row) {
    const QRect cell = tree->visualRect(rows->index(row, CategoryRowsModel::DeleteColumn));
    return QRect(cell.left() + (cell.width() - 16) / 2, cell.top() + (cell.height() - 16) / 2, 16,
                 16);
  };
  const auto names = [&] {
    QStringList n;
    for (const TCategory &c : rows->categories()) {
      n << c.Name;
    }
    return n;
  };
  // A double click as the window system delivers it: press, release,
  // double-click press, release.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, button(0).center());
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, button(0).center());
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, button(0).center());
  EXPECT_EQ(names(), (QStringList{"B", "C", "D"}));

  QTest::mousePress(viewport, Qt::LeftButton, {}, button(0).center());
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, button(1).center());
  const QPoint name = tree->visualRect(rows->index(0, CategoryRowsModel::NameColumn)).center();
  QTest::mousePress(viewport, Qt::LeftButton, {}, name);
  QTest::mouseMove(viewport, button(1).center());
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, button(1).center());
  QTest::mousePress(viewport, Qt::LeftButton, {}, button(1).center());
  QTest::mouseRelease(viewport, Qt::LeftButton, {}, button(1).center() + QPoint(0, 200));
  EXPECT_EQ(names(), (QStringList{"B", "C", "D"}));

  const QPoint justRight(button(2).right() + 1, button(2).center().y());
  QTest::mouseClick(viewport, Qt::LeftButton, {}, justRight + QPoint(1, 0));
  EXPECT_EQ(names(), (QStringList{"B", "C", "D"}));
  QTest::mouseClick(viewport, Qt::LeftButton, {}, justRight);
  EXPECT_EQ(names(), (QStringList{"B", "C"}));
  dialog->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(CategoriesDialogAlone, DeletingEveryRowSavesNoneAndReadsBackTheDefault) {
  TOptions options;
  auto *dialog = new CategoriesDialog(options);
  dialog->model()->deleteCategory(1);
  dialog->model()->deleteCategory(0);
  ASSERT_TRUE(dialog->save());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QFile file(categoriesFilePath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_FALSE(file.readAll().contains("<name>"));
  ASSERT_EQ(Categories.size(), 1);
  EXPECT_EQ(Categories[0].Name, "Default");
}
