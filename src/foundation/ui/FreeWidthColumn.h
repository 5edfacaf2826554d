#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QAbstractItemModel;
class QTreeView;

// Lets one text column of a tree take the width its other columns leave
// free, so that names are not cut while empty space sits beside them. The
// column never gets narrower than the width it was last given (by the user,
// a saved layout or the code; at least the floor), and beyond what the
// viewport holds the tree scrolls. The other columns keep their widths, but
// one whose header or cells are cut first grows to what they need, as far as
// the filled column has width to spare (measured again when the texts
// change or rows open, over the rows shown). Once the filled column's own
// texts need more than it has, the grown columns give back down to their
// given widths first, and the layout keeps those given widths. A child of the
// tree.
//
//   new FreeWidthColumn(tree, Model::ColName);
class FreeWidthColumn : public QObject {
  Q_OBJECT
public:
  FreeWidthColumn(QTreeView *tree, int column, int floor = DefaultFloor);

  static constexpr int DefaultFloor = 150;
  // Sizes the column now (it follows the tree's resizes by itself).
  void fill();
  int givenWidth() const { return m_given; }
  // The width to keep in a layout: the given width of a filled or grown
  // column (those depend on the window and the texts), else its width.
  static int layoutWidth(const QTreeView *tree, int column);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void sectionResized(int logicalIndex, int oldSize, int newSize);
  void watchModel();
  // What a column's header and shown cells need.
  int need(int column) const;
  // Widens the cut columns but the filled one, by at most room in all.
  void widenCutColumns(int room);
  // Narrows the grown columns towards their given widths by up to want in
  // all, the most grown first; returns the width given back.
  int giveBack(int want);
  void refillLater();

  QTreeView *m_tree;
  // Compared, never called: the filter still sees events while the tree
  // is being destroyed, when it is no longer a scroll area.
  const QObject *m_viewport;
  int m_column;
  int m_floor;
  int m_given;
  QHash<int, int> m_grownFrom; // column -> its width before it grew
  bool m_filling = false;
  QPointer<QAbstractItemModel> m_model;
  static constexpr int RefillMs = 250;
  QTimer m_refill;
};
