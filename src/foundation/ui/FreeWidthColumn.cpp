#include "foundation/ui/FreeWidthColumn.h"

#include <QEvent>
#include <QHeaderView>
#include <QTimer>
#include <QTreeView>

FreeWidthColumn::FreeWidthColumn(QTreeView *tree, int column, int floor)
    : QObject(tree), m_tree(tree), m_viewport(tree->viewport()), m_column(column), m_floor(floor),
      m_given(tree->header()->sectionSize(column)) {
  // A stretched last section would take the free width first.
  tree->header()->setStretchLastSection(false);
  tree->viewport()->installEventFilter(this);
  connect(tree->header(), &QHeaderView::sectionResized, this, &FreeWidthColumn::sectionResized);
  connect(tree->header(), &QHeaderView::sectionCountChanged, this, &FreeWidthColumn::fill);
}

void FreeWidthColumn::fill() {
  QHeaderView *header = m_tree->header();
  if (m_column >= header->count() || header->isSectionHidden(m_column)) {
    return;
  }
  int others = 0;
  for (int i = 0; i < header->count(); ++i) {
    if (i != m_column && !header->isSectionHidden(i)) {
      others += header->sectionSize(i);
    }
  }
  const int wanted = qMax(qMax(m_floor, m_given), m_tree->viewport()->width() - others);
  if (wanted != header->sectionSize(m_column)) {
    m_filling = true;
    header->resizeSection(m_column, wanted);
    m_filling = false;
  }
}

bool FreeWidthColumn::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_viewport && event->type() == QEvent::Resize) {
    fill();
  }
  return QObject::eventFilter(watched, event);
}

void FreeWidthColumn::sectionResized(int logicalIndex, int, int newSize) {
  if (m_filling) {
    return;
  }
  if (logicalIndex == m_column && newSize > 0) {
    m_given = newSize;
  }
  // After the resize that called us has ended.
  QTimer::singleShot(0, this, &FreeWidthColumn::fill);
}

int FreeWidthColumn::layoutWidth(const QTreeView *tree, int column) {
  for (const FreeWidthColumn *filler :
       tree->findChildren<FreeWidthColumn *>(QString(), Qt::FindDirectChildrenOnly)) {
    if (filler->m_column == column) {
      return filler->givenWidth();
    }
  }
  return tree->header()->sectionSize(column);
}
