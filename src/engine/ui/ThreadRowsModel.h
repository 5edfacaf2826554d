#pragma once

#include "engine/nntp/ConnectionControl.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

// The rows of the connection list (`threadtree`) as an item model over the
// connection control's rows: "#", "Action", "Description", "Status",
// "Server". Sync() brings the model up to date and signals only the rows
// that changed; the view calls it on its timer. A row without a task (no
// description, no progress) shows the speed 0: its worker's mean speed
// still counts the last seconds of its finished transfer.
class ThreadRowsModel : public QAbstractTableModel {
  Q_OBJECT

public:
  enum Column { ColNumber, ColAction, ColDescription, ColStatus, ColServer, ColumnCount };
  enum Role { PercentRole = Qt::UserRole + 1, SpeedRole, DisabledRole, SslRole };

  explicit ThreadRowsModel(const ConnectionControl &control, QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // Column titles of a translation.
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                     int role = Qt::EditRole) override;

  void Sync();
  const TThreadRow &row(int i) const { return m_rows[i]; }

private:
  const ConnectionControl &m_control;
  QList<TThreadRow> m_rows;
  QStringList m_headers{QStringLiteral("#"), QStringLiteral("Action"),
                        QStringLiteral("Description"), QStringLiteral("Status"),
                        QStringLiteral("Server")};
};
