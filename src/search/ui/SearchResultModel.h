#pragma once

#include <QAbstractItemModel>
#include <QList>

#include <functional>

// The rows of a search tab's result tree: result rows, and under a row the
// rows of its files once they were fetched. The records stay with the tab;
// the model knows each row by the index of its record and asks the tab for
// texts, sort keys and colours. Rows keep the order in which they came.
class SearchResultModel : public QAbstractItemModel {
  Q_OBJECT
public:
  // Sort key of a column (case-insensitive text, or a number).
  static constexpr int SortRole = Qt::UserRole;
  // The subject the result filter tests.
  static constexpr int SubjectRole = Qt::UserRole + 1;
  // The index of the row's record.
  static constexpr int RecordRole = Qt::UserRole + 2;

  using DataFunction = std::function<QVariant(int record, int column, int role)>;
  SearchResultModel(const QStringList &headers, DataFunction data, QObject *parent = nullptr);

  void clear();
  // Rows for these records, at the end.
  void appendRows(const QList<int> &records);
  // File rows under the top row of record parent.
  void appendChildren(int parentRecord, const QList<int> &records);
  int topRowOf(int record) const;
  bool hasChildren(int record) const;

  QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
  QModelIndex parent(const QModelIndex &child) const override;
  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // The language files give the column titles and hints.
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                     int role) override;

private:
  struct Row {
    int record = -1;
    QList<int> children;
  };
  QStringList m_headers;
  QStringList m_hints;
  DataFunction m_data;
  QList<Row> m_rows;
};
