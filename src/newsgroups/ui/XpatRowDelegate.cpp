/*
 * Paints the rows of the XPAT result list: colours chosen by the state of a row, and a progress
 * bar in the status column. Both steps first trace the view's index back to the result row and
 * fall back to the standard painting when there is none.
 */
#include "newsgroups/ui/XpatRowDelegate.h"

#include "foundation/ui/ProgressCell.h"
#include "foundation/ui/SkinColors.h"
#include "newsgroups/XpatResultModel.h"

#include <QAbstractProxyModel>
#include <QPainter>

namespace {

// Walks down through any number of stacked proxies. An index that ends in another model gives
// null.
const TXPATResultData *rowOf(const XpatResultModel &results, const QModelIndex &index) {
  QModelIndex source = index;
  while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(source.model())) {
    source = proxy->mapToSource(source);
  }
  return source.isValid() && source.model() == &results ? results.row(source.row()) : nullptr;
}

} // namespace

XpatRowDelegate::XpatRowDelegate(XpatResultModel &results, QObject *parent)
    : QStyledItemDelegate(parent), m_results(results) {}

void XpatRowDelegate::initStyleOption(QStyleOptionViewItem *option,
                                      const QModelIndex &index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const TXPATResultData *r = rowOf(m_results, index);
  if (!r) {
    return;
  }
  const TSkinColors &c = SkinColors;
  // The first matching state wins: a row both in the queue and incomplete gets the queue colours.
  const auto [text, back] = r->InQueue ? std::pair(c.XPATInQueueText, c.XPATInQueueBack)
                            : r->DownloadedBefore
                                ? std::pair(c.XPATDownloadedBeforeText, c.XPATDownloadedBeforeBack)
                            : r->Incomplete ? std::pair(c.XPATIncompleteText, c.XPATIncompleteBack)
                                            : std::pair(c.XPATText, c.XPATBack);
  // An invalid or black background counts as unset and keeps the view's own.
  if (back.isValid() && back != QColor(Qt::black)) {
    option->backgroundBrush = back;
  }
  if (text.isValid() && text != back) {
    option->palette.setColor(QPalette::Text, text);
  }
}

void XpatRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const {
  const TXPATResultData *r = rowOf(m_results, index);
  // A negative Percent means no bar; a value of 120 is drawn as 100.
  if (r && index.column() == XpatResultModel::StatusColumn && r->Percent >= 0) {
    const TBarStyle &style = r->Finished     ? SkinColors.BarDecoding
                             : r->Downloaded ? SkinColors.BarRunning
                                             : SkinColors.BarIdle;
    DrawProgressCell(*painter, option.rect, XpatResultModel::StatusText(*r),
                     qBound(0, r->Percent, 100), style);
    return;
  }
  QStyledItemDelegate::paint(painter, option, index);
}
