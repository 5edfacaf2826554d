/*
 * Draws buttons inside tree cells and recognises clicks on them, as the tree's delegate and as an
 * event filter on its viewport. Painting and hit testing both ask OnGetButtonInfo, so no button
 * positions are stored. A left press records the cell, and the release must land on the same
 * button to count. The tree gets each event as well, so selection works as usual.
 */
#include "foundation/ui/TVirtualButtonTree.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QTreeView>

TVirtualButtonTree::TVirtualButtonTree(QTreeView *tree)
    : QStyledItemDelegate(tree), m_tree(tree), m_viewport(tree->viewport()) {
  // The view does not own its delegate; the tree is the parent and deletes it.
  tree->setItemDelegate(this);
  tree->viewport()->installEventFilter(this);
}

void TVirtualButtonTree::paint(QPainter *painter, const QStyleOptionViewItem &option,
                               const QModelIndex &index) const {
  QRect button = option.rect;
  bool hasButton = false;
  int image = -1;
  if (OnGetButtonInfo) {
    OnGetButtonInfo(index, index.column(), button, hasButton, image);
  }
  if (!hasButton) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // The cell's text ends before its button (cut there), never under it.
  QStyleOptionViewItem cell = option;
  initStyleOption(&cell, index);
  const QWidget *widget = option.widget;
  QStyle *style = widget ? widget->style() : QApplication::style();
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, widget);
  QStyleOptionViewItem beside = option;
  // The button's centre tells its side. In a cell from x 0 to 99, a button from 84 to 99 leaves
  // the text 0 to 83; a button on the left pushes the start of the text instead.
  if (button.center().x() > option.rect.center().x()) {
    beside.rect.setRight(button.left() - 1);
  } else {
    beside.rect.setLeft(button.right() + 1);
  }
  beside.state &= ~QStyle::State_Selected; // the panel above is drawn whole
  beside.backgroundBrush = Qt::NoBrush;
  QStyledItemDelegate::paint(painter, beside, index);
  // An index outside the list draws no image, but the cell keeps the space and the button can
  // still be clicked.
  if (image >= 0 && image < Images.size()) {
    painter->drawPixmap(button.topLeft(), Images.at(image).pixmap(ImageSize));
  }
}

QRect TVirtualButtonTree::hitRect(const QModelIndex &index) const {
  if (!index.isValid() || !OnGetButtonInfo) {
    return {};
  }
  const QRect cell = m_tree->visualRect(index).intersected(m_tree->viewport()->rect());
  // The handler gets a rectangle starting at 0,0 here but the cell's real position in paint, so it
  // must work from the edges it is given, not from fixed coordinates.
  QRect button(0, 0, cell.width(), cell.height());
  bool hasButton = false;
  int image = -1;
  OnGetButtonInfo(index, index.column(), button, hasButton, image);
  if (!hasButton) {
    return {};
  }
  return button.translated(cell.topLeft()).adjusted(0, 0, 1, 0);
}

void TVirtualButtonTree::WMLButtonDown(const QPoint &pos) {
  // Every press starts afresh, so a press whose release went elsewhere can
  // never complete a later click.
  ButtonPressed = false;
  const QModelIndex index = m_tree->indexAt(pos);
  if (hitRect(index).contains(pos)) {
    PressedNode = index;
    PressedColumn = index.column();
    ButtonPressed = true;
  }
}

bool TVirtualButtonTree::WMLButtonUp(const QPoint &pos) {
  const QModelIndex index = m_tree->indexAt(pos);
  // The persistent index follows its row when rows move and becomes invalid when the row is
  // removed; the validity check keeps two invalid indexes from counting as a match.
  const bool click = ButtonPressed && index.isValid() && index == PressedNode &&
                     index.column() == PressedColumn && hitRect(index).contains(pos);
  ButtonPressed = false;
  return click;
}

bool TVirtualButtonTree::eventFilter(QObject *watched, QEvent *event) {
  if (watched != m_viewport) {
    return QStyledItemDelegate::eventFilter(watched, event); // editors
  }
  // This is the release sent again below; letting it through takes it to the tree and prevents
  // endless recursion.
  if (m_forwarding) {
    return false;
  }
  if (event->type() == QEvent::MouseButtonPress) {
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() == Qt::LeftButton) {
      WMLButtonDown(mouse->position().toPoint());
    }
  } else if (event->type() == QEvent::MouseButtonRelease) {
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (mouse->button() == Qt::LeftButton) {
      const bool click = WMLButtonUp(mouse->position().toPoint());
      // Kept as a persistent index because the tree's handling may change the model; a row removed
      // meanwhile makes it invalid, and no click is reported.
      const QPersistentModelIndex node = PressedNode;
      const int column = PressedColumn;
      // The tree handles the release first; the click follows.
      m_forwarding = true;
      QCoreApplication::sendEvent(watched, event);
      m_forwarding = false;
      if (click && OnButtonClick && node.isValid()) {
        OnButtonClick(node, column);
      }
      // The tree has already had this release, so the original is stopped here to avoid handling
      // it twice.
      return true;
    }
  }
  return false;
}
