#pragma once

#include <QStyledItemDelegate>

// Draws the queue list's rows from what the queue model says of them: the
// state images, bold collections (in the play colour while they play), file
// rows in the colour pair of their state and the progress bars of the status
// column. The colours come from SkinColors.
class QueueItemDelegate : public QStyledItemDelegate {
  Q_OBJECT

public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override;

protected:
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
