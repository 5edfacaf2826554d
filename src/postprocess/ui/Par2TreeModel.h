#pragma once

#include <QHash>
#include <QIdentityProxyModel>

class TPar2RowModel;
struct TOptions;
struct TPar2Row;

// What the list `par2tree` shows of the PAR2 rows: its six columns "Par2/sfv
// set", "Size", "Blocks", "Info", "Unrar" and "Progress", the set rows' state
// images, bold set rows and the colours of file and volume rows from the
// skin colour table. The rows stay in the TPar2RowModel underneath.
class Par2TreeModel : public QIdentityProxyModel {
  Q_OBJECT
public:
  enum Column { ColSet, ColSize, ColBlocks, ColInfo, ColUnrar, ColProgress, ColumnCount };

  Par2TreeModel(TPar2RowModel &rows, const TOptions &options, QObject *parent = nullptr);

  TPar2RowModel &rows() const { return m_rows; }
  TPar2Row *RowAt(const QModelIndex &index) const;

  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // Column titles and hints set by a translation.
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                     int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;

  // The texts of par2treeGetText.
  QString par2treeGetText(const TPar2Row &row, int column) const;
  // The image index of par2treeGetImageIndex (-1 none); `grey` for a row
  // that waits for its removal.
  static int par2treeGetImageIndex(const TPar2Row &row, int column, bool &grey);

private:
  TPar2RowModel &m_rows;
  QHash<int, QVariant> m_header; // section * 256 + role
  const TOptions &m_options;
};
