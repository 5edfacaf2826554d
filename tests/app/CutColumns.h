#pragma once

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QStringList>
#include <QTreeView>

// The columns of a list that are narrower than their header or cells need
// while the list has room for every column's texts: each column but the
// widest (the one that takes the width the others leave) at its width or
// its need, whichever is more, and the widest at its need fit the viewport.
inline QStringList cutColumns(QTreeView *tree) {
  QHeaderView *header = tree->header();
  const QAbstractItemView *view = tree;
  int widest = -1;
  QList<int> needs;
  for (int i = 0; i < header->count(); ++i) {
    needs << qMax(header->sectionSizeHint(i), view->sizeHintForColumn(i));
    if (!header->isSectionHidden(i) &&
        (widest < 0 || header->sectionSize(i) > header->sectionSize(widest))) {
      widest = i;
    }
  }
  int room = 0;
  for (int i = 0; i < header->count(); ++i) {
    if (!header->isSectionHidden(i)) {
      room += i == widest ? needs[i] : qMax(needs[i], header->sectionSize(i));
    }
  }
  QStringList cut;
  if (room > tree->viewport()->width()) {
    return cut; // no room for all: some text is cut whatever the widths
  }
  for (int i = 0; i < header->count(); ++i) {
    if (!header->isSectionHidden(i) && header->sectionSize(i) < needs[i]) {
      cut << QStringLiteral("%1 column %2 '%3': %4 of %5 px")
                 .arg(tree->objectName())
                 .arg(i)
                 .arg(tree->model()->headerData(i, Qt::Horizontal).toString())
                 .arg(header->sectionSize(i))
                 .arg(needs[i]);
    }
  }
  return cut;
}

// The filled column of a list when it is narrower than its texts though the
// other columns at the widths they were given (before any row came) leave
// it room for them: the columns that grew into the free width give it back.
inline QStringList cutFilledColumn(QTreeView *tree, int filled, const QList<int> &given) {
  QHeaderView *header = tree->header();
  const QAbstractItemView *view = tree;
  int others = 0;
  for (int i = 0; i < header->count(); ++i) {
    if (i != filled && !header->isSectionHidden(i)) {
      others += given.value(i);
    }
  }
  const int need = qMax(header->sectionSizeHint(filled), view->sizeHintForColumn(filled));
  if (header->sectionSize(filled) >= need || tree->viewport()->width() - others < need) {
    return {};
  }
  return {QStringLiteral("%1 column %2 '%3': %4 of %5 px, the others given %6 px of %7")
              .arg(tree->objectName())
              .arg(filled)
              .arg(tree->model()->headerData(filled, Qt::Horizontal).toString())
              .arg(header->sectionSize(filled))
              .arg(need)
              .arg(others)
              .arg(tree->viewport()->width())};
}
