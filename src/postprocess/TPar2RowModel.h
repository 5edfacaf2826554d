#pragma once

#include "postprocess/TPar2Row.h"

#include <QAbstractItemModel>

#include <memory>
#include <vector>

// The rows of the PAR2 list: one top-level row per set, its file rows and
// then its volume rows below it. Lives on the main thread; the
// post-processing thread changes it only inside synchronised calls. The
// records are owned here; a view shows them through the usual model roles
// and reads the whole record through RowRole.
class TPar2RowModel : public QAbstractItemModel {
  Q_OBJECT
public:
  enum Column { ColName, ColSize, ColBlocks, ColNeeded, ColStatus, ColInfo, ColumnCount };
  enum Role { RowRole = Qt::UserRole + 1, HiddenRole, StatusRole, ProgressRole, PercentRole };

  explicit TPar2RowModel(QObject *parent = nullptr);
  ~TPar2RowModel() override;

  QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
  QModelIndex parent(const QModelIndex &child) const override;
  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

  // A new top-level row at the end; returns the record (owned here).
  TPar2Row *AppendSetRow(std::unique_ptr<TPar2Row> Row);
  // A child row of a set row: file rows go behind the file rows, before
  // the volume rows; volume rows at the end.
  TPar2Row *AppendChildRow(TPar2Row *SetRow, std::unique_ptr<TPar2Row> Row);
  // Tells the views that the record changed (the row and, for a set row,
  // nothing below it).
  void RowChanged(TPar2Row *Row);
  // Removes a set row with its children. Returns the top-level row number to
  // select afterwards (the next row, else the previous one), -1 for none.
  int RemoveSetRow(TPar2Row *Row);

  // Moves a row among its siblings so that it stands before the sibling now
  // at Before (the sibling count: last). File rows stay before the volume
  // rows. False when nothing moved.
  bool MoveRowBefore(TPar2Row *Row, int Before);

  int SetRowCount() const { return int(m_rows.size()); }
  TPar2Row *SetRowAt(int Row) const;
  TPar2Row *RowOfSet(const TPar2 *Set) const;
  QModelIndex IndexOf(const TPar2Row *Row, int Column = 0) const;
  TPar2Row *RowAt(const QModelIndex &Index) const;

signals:
  // RemoveSetRow chose this top-level row to select (-1 none).
  void selectRowRequested(int row);

private:
  std::vector<std::unique_ptr<TPar2Row>> m_rows;
};
