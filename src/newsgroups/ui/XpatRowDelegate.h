#pragma once

#include <QStyledItemDelegate>

class XpatResultModel;

// Paints the XPAT result rows in the colours of their state (queued,
// downloaded before, incomplete, other) and the Status column as a progress
// bar while the queued file has a percentage.
class XpatRowDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  XpatRowDelegate(XpatResultModel &results, QObject *parent = nullptr);

  void paint(QPainter *painter, const QStyleOptionViewItem &option,
             const QModelIndex &index) const override;

protected:
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
  XpatResultModel &m_results;
};
