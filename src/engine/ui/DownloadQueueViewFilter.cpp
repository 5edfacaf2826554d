// The queue's filter bar and the rows it hides: the filter words, the toggle
// between keeping and leaving out what matches (file names or collection
// names), and the filtering of the whole queue and of rows as they come.
#include "engine/queue/QueueModel.h"
#include "engine/ui/DownTree.h"
#include "engine/ui/DownloadQueueView.h"
#include "foundation/FilterWords.h"
#include "foundation/Options.h"
#include "foundation/SubjectUtils.h"
#include "foundation/ui/FilterLineEdit.h"
#include "foundation/ui/ThemeIcons.h"

#include <QAction>
#include <QMainWindow>
#include <QToolBar>

void DownloadQueueView::buildFilterBar() {
  m_filterBar = new QToolBar(m_dock);
  m_filterBar->setObjectName(QStringLiteral("DQTB2"));
  m_filterBar->setIconSize(QSize(16, 16));
  m_filterToggle = new QAction(ThemeIcon(QStringLiteral("view-reveal")),
                               QStringLiteral("include/exclude"), m_filterBar);
  m_filterToggle->setObjectName(QStringLiteral("dq_filtertoggle"));
  m_filterToggle->setToolTip(QStringLiteral("include/exclude"));
  m_filterBar->addAction(m_filterToggle);
  m_filterEdit = new FilterLineEdit(m_filterBar);
  m_filterEdit->setObjectName(QStringLiteral("downtoolfilteredit"));
  m_filterEdit->setToolTip(QStringLiteral("Filter subjects [It would be wise to expand first :)]"));
  m_filterEdit->setFixedWidth(200);
  m_filterBar->addWidget(m_filterEdit);
  m_dock->addToolBar(Qt::TopToolBarArea, m_filterBar);
  connect(m_filterEdit, &QLineEdit::textChanged, this,
          &DownloadQueueView::downtoolfiltereditChange);
  connect(m_filterEdit, &FilterLineEdit::doubleClicked, this,
          &DownloadQueueView::downtoolfiltereditDblClick);
  connect(m_filterToggle, &QAction::triggered, this, &DownloadQueueView::dq_filtertoggleClick);
}

void DownloadQueueView::downtoolfiltereditChange() {
  emit filterChanged();
}

void DownloadQueueView::downtoolfiltereditDblClick() {
  m_filterEdit->clear();
}

void DownloadQueueView::dq_filtertoggleClick() {
  switch (FilterMode) {
  case 20:
    FilterMode = 21;
    break;
  case 21:
    FilterMode = 23;
    break;
  case 23:
    FilterMode = 24;
    break;
  default:
    FilterMode = 20;
    break;
  }
  // Shown: the rows that match are kept; hidden: they are left out.
  m_filterToggle->setIcon(ThemeIcon(FilterMode == 20 || FilterMode == 23
                                        ? QStringLiteral("view-reveal")
                                        : QStringLiteral("view-conceal")));
  downtoolfiltereditChange();
}

void DownloadQueueView::OnFiltertimerTimer() {
  QueueFilterWords = FilterWords(m_filterEdit->text());
  ApplyQueueFilter();
}

bool DownloadQueueView::filterShows(const QueueTreeNode *node) const {
  const bool collectionModes = FilterMode == 23 || FilterMode == 24;
  if (QueueFilterWords.isEmpty() || node->isCollection() != collectionModes) {
    return true; // files in the collection modes follow their collection
  }
  const bool include = FilterMode == 20 || FilterMode == 23;
  return MatchSubjectFilter(QueueFilterWords, node->Name, include,
                            m_options.CaseInsensitiveSubjectfilters);
}

void DownloadQueueView::showRow(const QueueTreeNode *node, bool visible) {
  const QModelIndex at = m_model.indexForNode(node);
  if (m_tree->isRowHidden(at.row(), at.parent()) == visible) {
    m_tree->setRowHidden(at.row(), at.parent(), !visible);
  }
}

void DownloadQueueView::filterCollection(QueueTreeNode *coll) {
  if (FilterMode == 23 || FilterMode == 24) {
    // Collection names: a hidden collection hides its files with it.
    for (int f = 0; f < coll->childCount(); ++f) {
      showRow(coll->child(f), true);
    }
    showRow(coll, filterShows(coll));
    return;
  }
  // File names: a collection stays when one of its files does.
  bool anyVisible = QueueFilterWords.isEmpty();
  for (int f = 0; f < coll->childCount(); ++f) {
    const bool visible = filterShows(coll->child(f));
    showRow(coll->child(f), visible);
    anyVisible = anyVisible || visible;
  }
  showRow(coll, anyVisible);
}

void DownloadQueueView::ApplyQueueFilter() {
  m_tree->setUpdatesEnabled(false);
  for (int c = 0; c < m_model.collectionCount(); ++c) {
    filterCollection(m_model.collection(c));
  }
  m_tree->setUpdatesEnabled(true);
}

void DownloadQueueView::filterInsertedRows(const QModelIndex &parent, int first, int last) {
  // Only the new rows (and the collection a new file may bring back).
  if (!parent.isValid()) {
    for (int c = first; c <= last && c < m_model.collectionCount(); ++c) {
      filterCollection(m_model.collection(c));
    }
    return;
  }
  QueueTreeNode *coll = QueueModel::nodeForIndex(parent);
  if (!coll || !coll->isCollection()) {
    return;
  }
  const bool collectionModes = FilterMode == 23 || FilterMode == 24;
  const QModelIndex ci = m_model.indexForNode(coll);
  bool collectionVisible = !m_tree->isRowHidden(ci.row(), ci.parent());
  for (int f = first; f <= last && f < coll->childCount(); ++f) {
    const bool visible = filterShows(coll->child(f));
    showRow(coll->child(f), visible);
    collectionVisible = collectionVisible || (!collectionModes && visible);
  }
  showRow(coll, collectionVisible);
}
