#pragma once

#include <QIcon>
#include <QList>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <functional>

class QTreeView;

// Clickable image buttons inside the cells of a QTreeView. Which cells have a
// button, where it lies and which image it shows is asked from the owner each
// time a cell is painted, pressed or released (OnGetButtonInfo); a completed
// click - press and release on the same button - calls OnButtonClick after
// the tree's own handling of the release. Installed as the view's item
// delegate; a cell's text ends (cut) before its button, and cells without a
// button paint and click like plain cells.
class TVirtualButtonTree : public QStyledItemDelegate {
  Q_OBJECT
public:
  // ButtonRect comes in as the cell's rectangle (for a press or release
  // moved to the origin) and is narrowed by the handler to the button.
  using TVTGetButtonInfo = std::function<void(const QModelIndex &Node, int Column,
                                              QRect &ButtonRect, bool &HasButton, int &ImageIdx)>;
  using TVTButtonClick = std::function<void(const QModelIndex &Node, int Column)>;

  explicit TVirtualButtonTree(QTreeView *tree);

  TVTGetButtonInfo OnGetButtonInfo;
  TVTButtonClick OnButtonClick;
  // The button images, by index, drawn at ImageSize.
  QList<QIcon> Images;
  QSize ImageSize{16, 16};

  QPersistentModelIndex PressedNode;
  int PressedColumn = -1;
  bool ButtonPressed = false;

  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // The button's hit rectangle in viewport coordinates at a mouse position
  // (one pixel wider on the right than the button); empty when none.
  QRect hitRect(const QModelIndex &index) const;
  void WMLButtonDown(const QPoint &pos);
  bool WMLButtonUp(const QPoint &pos);

  QTreeView *m_tree;
  // Compared, never called: the filter still sees events while the tree
  // is being destroyed, when it is no longer a scroll area.
  const QObject *m_viewport;
  bool m_forwarding = false;
};
