#pragma once

#include "foundation/Categories.h"

#include <QAbstractTableModel>
#include <QList>

// The rows of the categories dialog: a copy of the categories, edited here and
// handed back at Save. Columns: delete button, name, download folder, its
// group and NZB flags, unrar flag, unrar folder, its group and NZB flags,
// keywords. Texts are trimmed as they are set; keywords that are "@" and an
// expression that does not compile are refused (keywordsRefused) and the old
// keywords stay. Main thread only.
class CategoryRowsModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column {
    DeleteColumn,
    NameColumn,
    DownloadDirColumn,
    DownloadGroupColumn,
    DownloadNZBColumn,
    UnrarColumn,
    UnrarDirColumn,
    UnrarGroupColumn,
    UnrarNZBColumn,
    KeywordsColumn,
    ColumnCount
  };

  explicit CategoryRowsModel(const QList<TCategory> &categories, QObject *parent = nullptr);

  const QList<TCategory> &categories() const { return m_rows; }
  // The categories as Save stores them: names and texts trimmed.
  QList<TCategory> savedCategories() const;

  void appendCategory(const TCategory &category);
  void deleteCategory(int row);
  // Moves each selected row one place (up: first to last, down: last to
  // first) unless it is at the end or its neighbour is selected too; returns
  // the rows of the selection afterwards.
  QList<int> moveUp(QList<int> selected);
  QList<int> moveDown(QList<int> selected);
  static bool isFlagColumn(int column);
  static bool isTextColumn(int column);

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role) override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Captions and hints of the columns, for the translation.
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                     int role) override;

signals:
  void keywordsRefused(int row);

private:
  bool *flag(TCategory &category, int column) const;
  QString *text(TCategory &category, int column) const;
  void swapRows(int upper);

  QList<TCategory> m_rows;
  QStringList m_captions;
  QStringList m_hints;
};
