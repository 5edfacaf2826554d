/*
 * Paints queue cells from the roles the model answers per index, keeping no state of its own.
 * initStyleOption turns the image, bold and row colour roles into style options. paint lets the
 * base class draw cells without a bar, and that base call comes back to initStyleOption; for bar
 * cells it calls initStyleOption itself, has the style draw the cell without text and lays the bar
 * on top.
 */
#include "engine/ui/QueueItemDelegate.h"

#include "engine/queue/QueueModel.h"
#include "engine/ui/QueueImages.h"
#include "foundation/ui/IconOnBackground.h"
#include "foundation/ui/ProgressCell.h"
#include "foundation/ui/SkinColors.h"

#include <QApplication>
#include <QPainter>

void QueueItemDelegate::initStyleOption(QStyleOptionViewItem *option,
                                        const QModelIndex &index) const {
  // The base call fills the option from the model first; run later, it would overwrite the font
  // and colours set below.
  QStyledItemDelegate::initStyleOption(option, index);
  // A negative index means no image, and the option then keeps whatever decoration the base class
  // gave it.
  const int image = index.data(QueueModel::ImageIndexRole).toInt();
  if (image >= 0) {
    option->icon = IconOnBackground(QueueImage(image), option->palette.color(QPalette::Base));
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->decorationSize = QSize(16, 16);
  }
  if (index.data(QueueModel::BoldRole).toBool()) {
    option->font.setBold(true);
  }
  QColor text = SkinColors.WindowTextColor;
  // Stays invalid for ColourPlay and the default case, so those rows keep the background the base
  // class set.
  QColor back;
  switch (index.data(QueueModel::RowColourRole).toInt()) {
  case QueueModel::ColourPlay:
    text = SkinColors.QueuePlayText;
    break;
  case QueueModel::ColourDownloadedBefore:
    text = SkinColors.QueueDownloadedBeforeText;
    back = SkinColors.QueueDownloadedBeforeBack;
    break;
  case QueueModel::ColourIncomplete:
    text = SkinColors.QueueIncompleteText;
    back = SkinColors.QueueIncompleteBack;
    break;
  case QueueModel::ColourOtherFile:
    text = SkinColors.QueueFileText;
    back = SkinColors.QueueFileBack;
    break;
  default:
    break;
  }
  option->palette.setColor(QPalette::Text, text);
  if (back.isValid()) {
    option->backgroundBrush = back;
  }
}

void QueueItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const {
  const int bar = index.data(QueueModel::BarStyleRole).toInt();
  if (bar == QueueModel::BarNone) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // The row's background and selection first, then the bar over the cell.
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  // Without this the style would draw the cell's text underneath the bar's own text.
  opt.text.clear();
  const QWidget *widget = option.widget;
  QStyle *style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
  const TBarStyle &look = bar == QueueModel::BarRunning    ? SkinColors.BarRunning
                          : bar == QueueModel::BarDecoding ? SkinColors.BarDecoding
                                                           : SkinColors.BarIdle;
  // The view goes on to other cells with the same painter, so the font set here must not leak out.
  painter->save();
  painter->setFont(opt.font);
  DrawProgressCell(*painter, option.rect, index.data(QueueModel::BarTextRole).toString(),
                   index.data(QueueModel::PercentRole).toInt(), look);
  painter->restore();
}
