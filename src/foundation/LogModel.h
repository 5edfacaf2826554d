#pragma once

#include <QAbstractListModel>
#include <QString>

#include <deque>

// The rows of the log view: one line of text and its level each. The view
// colours a row by LevelRole (0 normal, 1 information, 2 error). Rows are
// appended at the end and removed from the top, oldest first.
class LogModel : public QAbstractListModel {
  Q_OBJECT

public:
  enum Roles { LevelRole = Qt::UserRole + 1 };

  explicit LogModel(QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QHash<int, QByteArray> roleNames() const override;

  void appendRow(const QString &text, quint8 level);
  // Removes rows from the top while more than maxRows remain; returns how many.
  int removeOldestAbove(int maxRows);
  void clear();

  QString text(int row) const;
  quint8 level(int row) const;

private:
  struct Row {
    QString text;
    quint8 level;
  };
  std::deque<Row> m_rows;
};
