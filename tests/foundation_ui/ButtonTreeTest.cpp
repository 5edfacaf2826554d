#include "foundation/ui/TVirtualButtonTree.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// A tree of three rows and two columns; the cells of column 1 have a 16 x 16
// button 4 pixels from the cell's left edge.
class ButtonTree : public ::testing::Test {
protected:
  void SetUp() override {
    model.setRowCount(3);
    model.setColumnCount(2);
    for (int r = 0; r < 3; ++r) {
      model.setItem(r, 0, new QStandardItem(QStringLiteral("row %1").arg(r)));
      model.setItem(r, 1, new QStandardItem);
    }
    view.setModel(&model);
    view.resize(300, 200);
    view.header()->resizeSection(0, 100);
    view.show();
    QPixmap red(16, 16);
    red.fill(Qt::red);
    buttons->Images << QIcon(red);
    buttons->OnGetButtonInfo = [](const QModelIndex &, int column, QRect &rect, bool &has,
                                  int &image) {
      if (column == 1) {
        rect = QRect(rect.left() + 4, rect.top() + 1, 16, 16);
        has = true;
        image = 0;
      }
    };
    buttons->OnButtonClick = [this](const QModelIndex &node, int column) {
      clicks << qMakePair(node.row(), column);
    };
  }

  // The middle of the button of a row, in viewport coordinates.
  QPoint button(int row) const {
    const QRect cell = view.visualRect(model.index(row, 1));
    return QPoint(cell.left() + 4 + 8, cell.top() + 1 + 8);
  }
  void mouse(QEvent::Type type, const QPoint &pos) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(pos), QPointF(view.viewport()->mapToGlobal(pos)),
                      Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &event);
  }
  void click(const QPoint &press, const QPoint &release) {
    mouse(QEvent::MouseButtonPress, press);
    mouse(QEvent::MouseMove, release);
    mouse(QEvent::MouseButtonRelease, release);
  }

  QStandardItemModel model;
  QTreeView view;
  TVirtualButtonTree *buttons = new TVirtualButtonTree(&view);
  QList<QPair<int, int>> clicks;
};

TEST_F(ButtonTree, ClickOnAButtonFiresItsEvent) {
  click(button(1), button(1));
  ASSERT_EQ(clicks.size(), 1);
  EXPECT_EQ(clicks.first(), qMakePair(1, 1));
  EXPECT_FALSE(buttons->ButtonPressed);
  // The tree handled the click as usual: the row is selected.
  EXPECT_EQ(view.currentIndex().row(), 1);
}

TEST_F(ButtonTree, PressMoveReleaseElsewhereGivesNoClick) {
  click(button(0), button(0) + QPoint(0, 40)); // off the button, onto another row
  click(button(0), button(2));                 // onto another button
  click(button(0), QPoint(20, button(0).y())); // onto a plain cell
  click(QPoint(20, button(0).y()), button(0)); // pressed on a plain cell
  click(button(0), QPoint(500, 500));          // released outside the tree
  EXPECT_TRUE(clicks.isEmpty());
  // A press whose release was lost never completes a later click.
  mouse(QEvent::MouseButtonPress, button(1));
  click(QPoint(20, button(1).y()), button(1));
  EXPECT_TRUE(clicks.isEmpty());
}

TEST_F(ButtonTree, HitRectangleIsOnePixelWiderOnTheRight) {
  const QRect cell = view.visualRect(model.index(0, 1));
  const QPoint justRight(cell.left() + 4 + 16, cell.top() + 5); // first pixel past the button
  click(justRight, justRight);
  EXPECT_EQ(clicks.size(), 1);
  const QPoint twoRight = justRight + QPoint(1, 0);
  click(twoRight, twoRight);
  EXPECT_EQ(clicks.size(), 1);
}

TEST_F(ButtonTree, PaintsButtonsAndLeavesPlainCellsAsTheTreeDrawsThem) {
  const QImage image = view.viewport()->grab().toImage();
  const QPoint centre = button(0);
  EXPECT_EQ(QColor(image.pixel(centre)), QColor(Qt::red));

  // Without a handler the control is a plain tree: no buttons, no clicks,
  // and every cell is drawn as before.
  buttons->OnGetButtonInfo = nullptr;
  const QImage plain = view.viewport()->grab().toImage();
  EXPECT_NE(QColor(plain.pixel(centre)), QColor(Qt::red));
  const QRect text = view.visualRect(model.index(1, 0));
  EXPECT_EQ(plain.copy(text), image.copy(text)); // a cell without a button is unchanged
  click(centre, centre);
  EXPECT_TRUE(clicks.isEmpty());
}

} // namespace

// A button at the right end of a cell with a long text (a feed's address, a
// category's folder): the text is cut before the button, none of it is drawn
// under the button (here an image that lets everything below show through).
TEST(ButtonTreeText, ALongTextEndsBeforeTheButtonAtTheCellsRight) {
  QStandardItemModel model(1, 1);
  model.setItem(0, 0, new QStandardItem(QString(200, QLatin1Char('W'))));
  QTreeView view;
  view.setModel(&model);
  view.setHeaderHidden(true);
  view.resize(300, 100);
  auto *buttons = new TVirtualButtonTree(&view);
  QPixmap clear(16, 16);
  clear.fill(Qt::transparent);
  buttons->Images << QIcon(clear);
  buttons->OnGetButtonInfo = [](const QModelIndex &, int, QRect &rect, bool &has, int &image) {
    rect = QRect(rect.right() - 20, rect.top() + 1, 16, 16);
    has = true;
    image = 0;
  };
  view.show();
  QApplication::processEvents();
  const QRect cell = view.visualRect(model.index(0, 0));
  const QImage shown = view.viewport()->grab().toImage();
  const QRect under(cell.right() - 20, cell.top() + 1, 16, qMin(16, cell.height() - 2));
  const QRgb background = shown.pixel(under.topLeft());
  int text = 0;
  for (int y = under.top(); y <= under.bottom(); ++y) {
    for (int x = under.left(); x <= under.right(); ++x) {
      text += shown.pixel(x, y) != background ? 1 : 0;
    }
  }
  EXPECT_EQ(text, 0) << "pixels of the text under the button";
  // The text itself is there, before the button.
  int before = 0;
  for (int x = cell.left(); x < under.left() - 4; ++x) {
    before += shown.pixel(x, cell.center().y()) != background ? 1 : 0;
  }
  EXPECT_GT(before, 10);
}
