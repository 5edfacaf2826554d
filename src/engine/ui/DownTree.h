#pragma once

#include <QList>
#include <QStringList>
#include <QTreeView>
class PaintThrottle;
class QueueModel;
class QueueTreeNode;

// The queue list (`downtree`): collections and their files over the
// QueueModel. Selections hold one level only; expansion survives the
// model's update brackets; rows are dragged to move them and NZB files are
// dropped onto it. The commands themselves belong to DownloadQueueView.
class DownTree : public QTreeView {
  Q_OBJECT

public:
  explicit DownTree(QWidget *parent = nullptr);

  void setQueueModel(QueueModel *model);

  // The selected nodes in queue order.
  QList<QueueTreeNode *> selectedNodes() const;
  void selectNodes(const QList<QueueTreeNode *> &nodes);

  // Starts editing one cell of a collection row in place (name or execute
  // command); the model stores the new text.
  void editCell(QueueTreeNode *node, int column);
  bool isEditingCell() const { return state() == QAbstractItemView::EditingState; }
  // Repaints while the queue changes fast come at most about twice in this
  // many milliseconds.
  static constexpr int PaintIntervalMs = 100;

signals:
  void selectionChangedByUser();
  void headerLeftClicked(int column);
  void nodeDoubleClicked();
  void deletePressed();
  void filesDropped(const QStringList &paths);

protected:
  void keyPressEvent(QKeyEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
  // The mouse's Back button flips the expansion of the selected collections.
  void mousePressEvent(QMouseEvent *event) override;
  void dragEnterEvent(QDragEnterEvent *event) override;
  void dragMoveEvent(QDragMoveEvent *event) override;
  void dropEvent(QDropEvent *event) override;
  void startDrag(Qt::DropActions supportedActions) override;

private:
  void keepOneLevel(const QItemSelection &selected);
  bool acceptsDrag(QDropEvent *event) const;

  QueueModel *m_model = nullptr;
  PaintThrottle *m_paintThrottle = nullptr;
  QStringList m_expandedIds;
  QStringList m_selectedIds;
  bool m_fixingSelection = false;
  bool m_internalDrag = false;
};

// The local files a drop carries.
QStringList DroppedFilePaths(const QMimeData *mime);
