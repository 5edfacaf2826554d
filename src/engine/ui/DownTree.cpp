/*
 * Shows the queue as a tree and turns mouse, keyboard and drag input into model calls or signals.
 * The selection is kept to one level, collections or files, and the handlers rely on that when
 * they judge a whole selection by its first node. Open and selected rows are noted as ids before a
 * model reset and looked up again after it. A drag inside the tree carries no data: the drop reads
 * the current selection and lets the model move the rows. Most handlers use the model unchecked,
 * so setQueueModel has to be called with one first.
 */
#include "engine/ui/DownTree.h"

#include "engine/queue/QueueModel.h"
#include "engine/ui/PaintThrottle.h"
#include "foundation/ui/FreeWidthColumn.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <algorithm>

// Links that are not local files are left out, so the list can be empty even when the data holds
// URLs.
QStringList DroppedFilePaths(const QMimeData *mime) {
  QStringList paths;
  if (!mime || !mime->hasUrls()) {
    return paths;
  }
  for (const QUrl &url : mime->urls()) {
    if (url.isLocalFile()) {
      paths.append(url.toLocalFile());
    }
  }
  return paths;
}

DownTree::DownTree(QWidget *parent) : QTreeView(parent) {
  setObjectName(QStringLiteral("downtree"));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setUniformRowHeights(true);
  // With no triggers set, a cell is opened for editing through editCell.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The double click is reported by nodeDoubleClicked instead, so it must not also open or close
  // the row.
  setExpandsOnDoubleClick(false);
  setAllColumnsShowFocus(true);
  setAcceptDrops(true);
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDropIndicatorShown(true);
  setContextMenuPolicy(Qt::CustomContextMenu);
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(false);
  header()->setStretchLastSection(false);
  connect(header(), &QHeaderView::sectionClicked, this, &DownTree::headerLeftClicked);
  m_paintThrottle = new PaintThrottle(viewport(), this, PaintIntervalMs, [this] {
    return state() != QAbstractItemView::EditingState;
  });
}

void DownTree::setQueueModel(QueueModel *model) {
  m_model = model;
  // Has to come before the connections below: it creates the selection model they use, and it
  // connects the view's own reset handling, which therefore runs ahead of the restoring slot.
  setModel(model);
  if (!model) {
    return;
  }
  // Update brackets reset the model; keep which collections were open.
  connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
    // Ids are kept because indexes do not survive a reset; an id no longer found afterwards is
    // simply passed over.
    m_expandedIds.clear();
    for (int i = 0; i < m_model->collectionCount(); ++i) {
      QueueTreeNode *c = m_model->collection(i);
      if (isExpanded(m_model->indexForNode(c))) {
        m_expandedIds.append(c->Id);
      }
    }
    m_selectedIds.clear();
    for (QueueTreeNode *n : selectedNodes()) {
      m_selectedIds.append(n->Id);
    }
  });
  connect(model, &QAbstractItemModel::modelReset, this, [this] {
    for (const QString &id : std::as_const(m_expandedIds)) {
      if (QueueTreeNode *c = m_model->FindCollectionById(id)) {
        setExpanded(m_model->indexForNode(c), true);
      }
    }
    QList<QueueTreeNode *> again;
    for (const QString &id : std::as_const(m_selectedIds)) {
      if (QueueTreeNode *n = m_model->FindNodeById(id)) {
        again.append(n);
      }
    }
    m_expandedIds.clear();
    m_selectedIds.clear();
    if (!again.isEmpty()) {
      selectNodes(again);
    }
    // Sent even when nothing is selected again, because the selection model clears itself silently
    // on a reset.
    emit selectionChangedByUser();
  });
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection &selected, const QItemSelection &) {
            // Runs before the signal, so listeners find a selection of one level. When it drops
            // rows, the signal goes out twice, once from the inner change and once from here.
            keepOneLevel(selected);
            emit selectionChangedByUser();
          });
  header()->setSectionResizeMode(QHeaderView::Interactive);
  header()->resizeSection(QueueModel::ColSubject, 380);
  // The Subject takes the width the other columns leave free, never less
  // than the width it was last given.
  new FreeWidthColumn(this, QueueModel::ColSubject, 200);
}

QList<QueueTreeNode *> DownTree::selectedNodes() const {
  QList<QueueTreeNode *> nodes;
  if (!selectionModel()) {
    return nodes;
  }
  for (const QModelIndex &index : selectionModel()->selectedRows(0)) {
    if (QueueTreeNode *n = QueueModel::nodeForIndex(index)) {
      nodes.append(n);
    }
  }
  // Gives the order seen on screen: collection 2 is (2, -1), ahead of its first file (2, 0) and
  // behind file 5 of collection 1, (1, 5). Callers count on first() being the topmost node.
  auto order = [](const QueueTreeNode *n) {
    return n->parent() ? std::pair(n->parent()->row(), n->row()) : std::pair(n->row(), -1);
  };
  std::sort(nodes.begin(), nodes.end(),
            [&](const QueueTreeNode *a, const QueueTreeNode *b) { return order(a) < order(b); });
  return nodes;
}

void DownTree::selectNodes(const QList<QueueTreeNode *> &nodes) {
  QItemSelection selection;
  for (QueueTreeNode *n : nodes) {
    const QModelIndex i = m_model->indexForNode(n);
    selection.select(i, i);
  }
  // One call for all nodes, so the selection changes once; Rows widens each single index to its
  // full row.
  selectionModel()->select(selection,
                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (!nodes.isEmpty()) {
    // NoUpdate moves the current row without touching the selection just made.
    selectionModel()->setCurrentIndex(m_model->indexForNode(nodes.first()),
                                      QItemSelectionModel::NoUpdate);
  }
}

void DownTree::keepOneLevel(const QItemSelection &selected) {
  if (m_fixingSelection || selected.isEmpty()) {
    return;
  }
  // The newest choice decides the level; rows of the other level leave.
  const QModelIndex anchor = selected.indexes().first();
  const bool topLevel = !anchor.parent().isValid();
  QItemSelection drop;
  for (const QModelIndex &index : selectionModel()->selectedRows(0)) {
    // True when the row's level differs from the anchor's. With a file selected, adding a
    // collection by Ctrl+click makes topLevel true, and the file's row is dropped.
    if (!index.parent().isValid() != topLevel) {
      drop.select(index, index);
    }
  }
  if (!drop.isEmpty()) {
    // The deselection fires selectionChanged while this call is still running; the flag makes the
    // inner call return at once.
    m_fixingSelection = true;
    selectionModel()->select(drop, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    m_fixingSelection = false;
  }
}

void DownTree::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Delete && !selectionModel()->selectedRows().isEmpty()) {
    emit deletePressed();
    return;
  }
  QTreeView::keyPressEvent(event);
}

void DownTree::mouseDoubleClickEvent(QMouseEvent *event) {
  QTreeView::mouseDoubleClickEvent(event);
  // Also sent for a double click on empty space. It names no node, so a listener has to work from
  // the selection.
  emit nodeDoubleClicked();
}

void DownTree::mousePressEvent(QMouseEvent *event) {
  if (event->button() != Qt::BackButton) {
    QTreeView::mousePressEvent(event);
    return;
  }
  // The base class is not called, so this button leaves the selection as it is.
  event->accept(); // the press focuses the list, as every click does
  const QList<QueueTreeNode *> sel = selectedNodes();
  if (sel.isEmpty() || !sel.first()->isCollection()) {
    return;
  }
  // Each collection is toggled by itself: with one open and one closed, the two swap states.
  for (QueueTreeNode *node : sel) {
    const QModelIndex index = m_model->indexForNode(node);
    setExpanded(index, !isExpanded(index));
  }
}

bool DownTree::acceptsDrag(QDropEvent *event) const {
  if (event->source() == this) {
    // Within the list: only onto a row with the same parent as the first
    // selected one.
    const QList<QueueTreeNode *> sel = selectedNodes();
    // Beside the rows the index is invalid and the target null, which CanDropOn refuses.
    QueueTreeNode *target = QueueModel::nodeForIndex(indexAt(event->position().toPoint()));
    return m_model->CanDropOn(sel, target);
  }
  // From outside the program: files; other controls of the program: no.
  return event->source() == nullptr && event->mimeData()->hasUrls();
}

void DownTree::dragEnterEvent(QDragEnterEvent *event) {
  // The row is not checked yet: Qt sends move events only after the enter event was accepted, and
  // dragMoveEvent then judges each position.
  if (event->source() == this || (event->source() == nullptr && event->mimeData()->hasUrls())) {
    event->setDropAction(event->source() == this ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void DownTree::dragMoveEvent(QDragMoveEvent *event) {
  if (acceptsDrag(event)) {
    event->setDropAction(event->source() == this ? Qt::MoveAction : Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void DownTree::dropEvent(QDropEvent *event) {
  if (!acceptsDrag(event)) {
    event->ignore();
    return;
  }
  if (event->source() == this) {
    QueueTreeNode *target = QueueModel::nodeForIndex(indexAt(event->position().toPoint()));
    const QList<QueueTreeNode *> sel = selectedNodes();
    // The rows land in front of the target: dropping A on C in A, B, C gives B, A, C.
    m_model->MoveBefore(sel, target);
    selectNodes(sel);
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // The rows moved already; the view must not remove anything.
    event->setDropAction(Qt::IgnoreAction);
    // Sent by hand, since the positions have changed even if the set of selected nodes has not.
    emit selectionChangedByUser();
    return;
  }
  event->acceptProposedAction();
  // acceptsDrag only asks whether there are URLs, so the list sent can be empty.
  emit filesDropped(DroppedFilePaths(event->mimeData()));
}

// Replaces the base version, which would remove the dragged rows itself after a move.
void DownTree::startDrag(Qt::DropActions) {
  if (selectedNodes().isEmpty()) {
    return;
  }
  auto *drag = new QDrag(this);
  auto *mime = new QMimeData;
  // The format has no content: dropEvent recognises the drag by its source and takes the nodes
  // from the selection.
  mime->setData(QStringLiteral("application/x-zendrik-queue-rows"), QByteArray());
  drag->setMimeData(mime);
  drag->exec(Qt::MoveAction);
}

void DownTree::editCell(QueueTreeNode *node, int column) {
  const QModelIndex index = m_model->indexForNode(node, column);
  if (!index.isValid()) {
    return;
  }
  scrollTo(index);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  // This call works in spite of NoEditTriggers, but the model's flags still decide: only the
  // Subject and Execute columns of a collection are editable.
  edit(index);
}
