#include "postprocess/ui/Par2TreeModel.h"

#include "foundation/DisplayFormats.h"
#include "foundation/Options.h"
#include "foundation/ui/SkinColors.h"
#include "postprocess/TPar2Row.h"
#include "postprocess/TPar2RowModel.h"
#include "postprocess/ui/Par2Images.h"

#include <QFont>

namespace {

// The colours of file rows (1 incomplete, 2 complete) and volume rows (3).
QVariant rowColour(int status, bool back) {
  switch (status) {
  case 1:
    return back ? SkinColors.Par2State1Back : SkinColors.Par2State1Text;
  case 2:
    return back ? SkinColors.Par2State2Back : SkinColors.Par2State2Text;
  case 3:
    return back ? SkinColors.Par2State3Back : SkinColors.Par2State3Text;
  default:
    return {};
  }
}

} // namespace

Par2TreeModel::Par2TreeModel(TPar2RowModel &rows, const TOptions &options, QObject *parent)
    : QIdentityProxyModel(parent), m_rows(rows), m_options(options) {
  setSourceModel(&rows);
}

TPar2Row *Par2TreeModel::RowAt(const QModelIndex &index) const {
  return m_rows.RowAt(mapToSource(index));
}

int Par2TreeModel::columnCount(const QModelIndex &) const {
  return ColumnCount;
}

QString Par2TreeModel::par2treeGetText(const TPar2Row &row, int column) const {
  const bool set = row.RowKind == TPar2Row::SetRow;
  switch (column) {
  case ColSet:
    return row.Name;
  case ColSize:
    if (!set) {
      return QString::number(row.Size);
    }
    return FormatByteSize(quint8(m_options.DownloadQueueNZBSizeMode),
                          quint8(m_options.DownloadQueueNZBSizeDecimal), row.Size,
                          ByteSizeTextsOfLanguage());
  case ColBlocks:
    return QString::number(row.Blocks) + QLatin1Char('/') + QString::number(row.Needed);
  case ColInfo:
    return row.Info;
  case ColUnrar:
    if (set && row.UnrarState > 0) {
      return (row.Password.isEmpty() ? QString() : QStringLiteral("(*) ")) + row.UnrarDir;
    }
    return {};
  case ColProgress:
    // Unraring (1) and repairing (3) are drawn as bars by the delegate.
    return set ? Par2ProgressText(row.Progress) : QString();
  default:
    return {};
  }
}

int Par2TreeModel::par2treeGetImageIndex(const TPar2Row &row, int column, bool &grey) {
  grey = false;
  if (row.RowKind != TPar2Row::SetRow) {
    return -1;
  }
  if (column == ColSet) {
    const int s = row.Status;
    if (s < 0) {
      grey = true;
      return (row.IsSfv ? 46 : 14) + (-s);
    }
    return (row.IsSfv ? 47 : 15) + s;
  }
  if (column == ColUnrar) {
    switch (row.UnrarState) {
    case 1:
      return 25;
    case 2:
      return 27;
    case 3:
      return 28;
    case 4:
      return 29;
    default:
      return -1;
    }
  }
  return -1;
}

QVariant Par2TreeModel::data(const QModelIndex &index, int role) const {
  const TPar2Row *row = RowAt(index);
  if (!row) {
    return {};
  }
  const bool set = row->RowKind == TPar2Row::SetRow;
  const int column = index.column();
  switch (role) {
  case Qt::DisplayRole:
    return par2treeGetText(*row, column);
  case Qt::DecorationRole: {
    bool grey = false;
    const int image = par2treeGetImageIndex(*row, column, grey);
    if (image < 0) {
      return {};
    }
    return grey ? Par2GreyImage(image) : Par2Image(image);
  }
  case Qt::TextAlignmentRole:
    if (column == ColSize) {
      return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (column == ColBlocks || column == ColProgress) {
      return int(Qt::AlignCenter);
    }
    return int(Qt::AlignLeft | Qt::AlignVCenter);
  case Qt::FontRole:
    if (set) {
      QFont f;
      f.setBold(true);
      return f;
    }
    return {};
  case Qt::ForegroundRole:
    return set ? QVariant(SkinColors.WindowTextColor) : rowColour(row->Status, false);
  case Qt::BackgroundRole:
    return set ? QVariant() : rowColour(row->Status, true);
  default:
    return QIdentityProxyModel::data(index, role);
  }
}

QVariant Par2TreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) {
    return {};
  }
  if (role == Qt::TextAlignmentRole) {
    return section == ColSize                               ? int(Qt::AlignRight | Qt::AlignVCenter)
           : section == ColBlocks || section == ColProgress ? int(Qt::AlignCenter)
                                                            : int(Qt::AlignLeft | Qt::AlignVCenter);
  }
  const auto own = m_header.constFind(section * 256 + role);
  if (own != m_header.cend()) {
    return *own;
  }
  if (role != Qt::DisplayRole) {
    return {};
  }
  static const char *const names[ColumnCount] = {"Par2/sfv set", "Size",  "Blocks",
                                                 "Info",         "Unrar", "Progress"};
  return section >= 0 && section < ColumnCount ? QString::fromLatin1(names[section]) : QVariant();
}

bool Par2TreeModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                                  int role) {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) {
    return false;
  }
  m_header.insert(section * 256 + (role == Qt::EditRole ? int(Qt::DisplayRole) : role), value);
  emit headerDataChanged(orientation, section, section);
  return true;
}

Qt::ItemFlags Par2TreeModel::flags(const QModelIndex &index) const {
  Qt::ItemFlags f = QIdentityProxyModel::flags(index);
  const TPar2Row *row = RowAt(index);
  // Only set rows may be dragged.
  if (row && row->RowKind == TPar2Row::SetRow) {
    f |= Qt::ItemIsDragEnabled;
  } else {
    f &= ~Qt::ItemIsDragEnabled;
  }
  return f;
}
