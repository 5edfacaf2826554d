#include "foundation/ui/FreeWidthColumn.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <functional>
#include <utility>

FreeWidthColumn::FreeWidthColumn(QTreeView *tree, int column, int floor)
    : QObject(tree), m_tree(tree), m_viewport(tree->viewport()), m_column(column), m_floor(floor),
      m_given(tree->header()->sectionSize(column)) {
  // A stretched last section would take the free width first.
  tree->header()->setStretchLastSection(false);
  // The cells measured are the shown ones: a list of hundreds of rows laid
  // out the text of up to a thousand of them at every measurement, and with
  // 300 collections that held the main thread (and the post-processing
  // thread's calls onto it) for a fifth of its time.
  tree->header()->setResizeContentsPrecision(0);
  tree->viewport()->installEventFilter(this);
  connect(tree->header(), &QHeaderView::sectionResized, this, &FreeWidthColumn::sectionResized);
  connect(tree->header(), &QHeaderView::sectionCountChanged, this, &FreeWidthColumn::fill);
  m_refill.setSingleShot(true);
  m_refill.setInterval(RefillMs);
  connect(&m_refill, &QTimer::timeout, this, &FreeWidthColumn::fill);
  // Rows scrolled into view may need more width than those measured, and
  // opened rows show texts the measure has not seen yet.
  connect(tree->verticalScrollBar(), &QScrollBar::valueChanged, this,
          &FreeWidthColumn::refillLater);
  connect(tree, &QTreeView::expanded, this, &FreeWidthColumn::refillLater);
  connect(tree, &QTreeView::collapsed, this, &FreeWidthColumn::refillLater);
  watchModel();
}

void FreeWidthColumn::refillLater() {
  if (!m_refill.isActive()) {
    m_refill.start();
  }
}

void FreeWidthColumn::watchModel() {
  if (m_model == m_tree->model()) {
    return;
  }
  if (m_model) {
    disconnect(m_model, nullptr, this, nullptr);
  }
  m_model = m_tree->model();
  if (!m_model) {
    return;
  }
  // Longer texts may need a wider column: measured once the changes of the
  // moment are in, and at most every RefillMs while they go on. Measuring
  // lays out the text of every row, and lists whose rows change many times
  // a second (the PAR2 list's progress) spent most of the main thread's
  // time there.
  connect(m_model, &QAbstractItemModel::dataChanged, this, &FreeWidthColumn::refillLater);
  connect(m_model, &QAbstractItemModel::rowsInserted, this, &FreeWidthColumn::refillLater);
  connect(m_model, &QAbstractItemModel::modelReset, this, &FreeWidthColumn::refillLater);
  connect(m_model, &QAbstractItemModel::layoutChanged, this, &FreeWidthColumn::refillLater);
}

int FreeWidthColumn::need(int column) const {
  const QAbstractItemView *view = m_tree;
  return qMax(m_tree->header()->sectionSizeHint(column), view->sizeHintForColumn(column));
}

void FreeWidthColumn::widenCutColumns(int room) {
  // The smallest shortfalls first: as many columns as possible come whole.
  QHeaderView *header = m_tree->header();
  QList<std::pair<int, int>> cut; // shortfall, column
  for (int i = 0; i < header->count(); ++i) {
    if (i != m_column && !header->isSectionHidden(i)) {
      if (const int shortfall = need(i) - header->sectionSize(i); shortfall > 0) {
        cut.append({shortfall, i});
      }
    }
  }
  std::sort(cut.begin(), cut.end());
  for (const auto &[shortfall, column] : cut) {
    const int grow = qMin(shortfall, room);
    if (grow <= 0) {
      return;
    }
    m_grownFrom.insert(column, m_grownFrom.value(column, header->sectionSize(column)));
    header->resizeSection(column, header->sectionSize(column) + grow);
    room -= grow;
  }
}

int FreeWidthColumn::giveBack(int want) {
  QHeaderView *header = m_tree->header();
  QList<std::pair<int, int>> grown; // growth, column
  for (auto it = m_grownFrom.cbegin(); it != m_grownFrom.cend(); ++it) {
    if (const int growth = header->sectionSize(it.key()) - it.value(); growth > 0) {
      grown.append({growth, it.key()});
    }
  }
  std::sort(grown.begin(), grown.end(), std::greater<>());
  int given = 0;
  for (const auto &[growth, column] : grown) {
    const int back = qMin(growth, want - given);
    if (back <= 0) {
      break;
    }
    header->resizeSection(column, header->sectionSize(column) - back);
    given += back;
  }
  return given;
}

void FreeWidthColumn::fill() {
  QHeaderView *header = m_tree->header();
  if (m_column >= header->count() || header->isSectionHidden(m_column)) {
    return;
  }
  watchModel();
  const auto othersWidth = [header, this] {
    int others = 0;
    for (int i = 0; i < header->count(); ++i) {
      if (i != m_column && !header->isSectionHidden(i)) {
        others += header->sectionSize(i);
      }
    }
    return others;
  };
  const int least = qMax(m_floor, m_given);
  m_filling = true;
  // The filled column's own texts come before the other columns' growth.
  if (const int shortfall = need(m_column) - (m_tree->viewport()->width() - othersWidth());
      shortfall > 0) {
    giveBack(shortfall);
  }
  // The other columns first get the width their texts need, out of what the
  // filled column has beyond its least width and its own texts; it takes the rest.
  widenCutColumns(m_tree->viewport()->width() - othersWidth() - qMax(least, need(m_column)));
  const int wanted = qMax(least, m_tree->viewport()->width() - othersWidth());
  if (wanted != header->sectionSize(m_column)) {
    header->resizeSection(m_column, wanted);
  }
  m_filling = false;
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
  } else {
    m_grownFrom.remove(logicalIndex); // given by the user or a layout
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
    if (filler->m_grownFrom.contains(column)) {
      return filler->m_grownFrom.value(column);
    }
  }
  return tree->header()->sectionSize(column);
}
