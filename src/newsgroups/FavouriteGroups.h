#pragma once

#include <QAbstractListModel>
#include <QStringList>

// The favourite groups (favtree): one row per group name, each with a check
// box of its own that chooses the group an XPAT search runs over.
class FavouriteGroups : public QAbstractListModel {
  Q_OBJECT
public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                     int role = Qt::EditRole) override;

  // Adds the group unless a row of that name is there (unchecked).
  void add(const QString &name);
  void remove(const QString &name);
  bool contains(const QString &name) const { return m_names.contains(name); }
  QStringList names() const { return m_names; }
  // The group of the first checked row; empty when none is checked.
  QString firstChecked() const;
  void setChecked(const QString &name, bool checked);

private:
  QStringList m_names;
  QList<bool> m_checked;
  QString m_header = QStringLiteral("Favourites");
};
