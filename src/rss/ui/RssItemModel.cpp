/*
 * Presents a feed's rows to a Qt view without keeping a copy: each data() call reads
 * RssFeed::rows() afresh. The model does not notice changes by itself, so whoever changes the rows
 * has to call reload() afterwards. Just the column titles and hints live here, written through
 * setHeaderData and read back by headerData.
 */
#include "rss/ui/RssItemModel.h"

#include "foundation/DateUtils.h"
#include "foundation/ui/SkinColors.h"
#include "rss/RssFeed.h"

// m_feed is a reference, so the feed must outlive the model.
RssItemModel::RssItemModel(const RssFeed &feed, QObject *parent)
    : QAbstractTableModel(parent), m_feed(feed) {}

int RssItemModel::rowCount(const QModelIndex &parent) const {
  // A valid parent is a cell, and the cells of a flat table have no children.
  return parent.isValid() ? 0 : int(m_feed.rows().size());
}

int RssItemModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : 3;
}

QVariant RssItemModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= m_feed.rows().size()) {
    return {};
  }
  const TRSSItemData &r = m_feed.rows().at(index.row());
  switch (role) {
  case Qt::DisplayRole:
    switch (index.column()) {
    case 0:
      return r.Name;
    case 1:
      return DateTimeToLocaleStr(r.Date);
    default:
      // Cut first, so that simplified() works on 512 characters at most; it also turns line breaks
      // into spaces.
      return r.Description.left(512).simplified();
    }
  case Qt::ToolTipRole:
    return index.column() == 2 ? r.Description.left(2048) : QVariant();
  case Qt::ForegroundRole:
    switch (r.RowState) {
    case TRSSItemData::Accepted:
      return SkinColors.RSSAcceptedText;
    case TRSSItemData::Denied:
      return SkinColors.RSSDeniedText;
    case TRSSItemData::HandQueued:
      return SkinColors.RSSByHandText;
    default:
      return SkinColors.WindowTextColor;
    }
  case Qt::BackgroundRole:
    switch (r.RowState) {
    case TRSSItemData::Accepted:
      return SkinColors.RSSAcceptedBack;
    case TRSSItemData::Denied:
      return SkinColors.RSSDeniedBack;
    case TRSSItemData::HandQueued:
      return SkinColors.RSSByHandBack;
    default:
      return {};
    }
  default:
    return {};
  }
}

QVariant RssItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= 3) {
    return {};
  }
  if (role == Qt::DisplayRole) {
    return m_titles[section];
  }
  return role == Qt::ToolTipRole && !m_hints[section].isEmpty() ? QVariant(m_hints[section])
                                                                : QVariant();
}

bool RssItemModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                                 int role) {
  // EditRole is the default role of Qt's setHeaderData, so it sets the title just as DisplayRole
  // does.
  if (orientation != Qt::Horizontal || section < 0 || section >= 3 ||
      (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)) {
    return false;
  }
  (role == Qt::ToolTipRole ? m_hints : m_titles)[section] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}

void RssItemModel::reload() {
  // A full reset also makes a view drop its selection and hidden rows; the view's owner has to set
  // them again where they matter.
  beginResetModel();
  endResetModel();
}
