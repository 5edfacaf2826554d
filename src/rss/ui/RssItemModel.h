#pragma once

#include <QAbstractTableModel>
#include <QStringList>

class RssFeed;

// The feed tab's list: one row per listed item (newest on top), columns Name,
// Date and Description, coloured by the row's state from the skin colours.
class RssItemModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit RssItemModel(const RssFeed &feed, QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Column titles and hints come from the language files.
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                     int role) override;

  // The feed's rows changed: shown anew.
  void reload();

private:
  const RssFeed &m_feed;
  QStringList m_titles{QStringLiteral("Name"), QStringLiteral("Date"),
                       QStringLiteral("Description")};
  QStringList m_hints{QString(), QString(), QString()};
};
