#pragma once

#include "engine/DownloadResultServices.h"
#include "newsgroups/FavouriteGroups.h"
#include "newsgroups/TNewsgroupRecord.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

// The newsgroup list (groupstree): one row per group with a check box that
// makes it a favourite, columns "Group", "Number of messages" and "Posting
// allowed". Checking a row adds the group to favourites(), unchecking
// removes it. Main thread only.
class GroupListModel : public QAbstractTableModel, public DownloadResultServices {
  Q_OBJECT
public:
  explicit GroupListModel(QObject *parent = nullptr);

  enum Column { GroupColumn, CountColumn, PostingColumn, ColumnCount };

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                     int role = Qt::EditRole) override;

  const QList<TNewsgroupRecord> &groups() const { return m_groups; }
  const TNewsgroupRecord &group(int row) const { return m_groups.at(row); }
  FavouriteGroups &favourites() { return m_favourites; }

  // The rows of allgroups.zdk: checked rows become favourites too.
  void setGroups(const QList<TNewsgroupRecord> &groups);
  // The rows of a LIST answer. A group that was a favourite stays one while
  // the server still lists it.
  void setServerList(const QList<TGroupListEntry> &entries);
  void setChecked(int row, bool checked);
  // The result processing's hand-over of a LIST answer: the rows of the
  // lines that read out of all lines.
  void GroupListReady(const QList<TGroupListEntry> &groups, int processed, int total) override;
  // The server refused the list: the rows stay.
  void GroupListRefused(const QString &answer) override { emit serverListRefused(answer); }

  // Set by a fetch and by checking or unchecking a group; decides whether
  // the shut-down writes allgroups.zdk.
  bool GroupListChanged = false;
  // The list has been read from allgroups.zdk (or fetched) once.
  bool GroupListLoaded = false;

  // The texts of the posting column ("Yes", "No") in the loaded language.
  void setYesNoTexts(const QString &yes, const QString &no);

signals:
  // A LIST answer replaced the list: its rows out of its lines.
  void serverListArrived(int rows, int lines);
  void serverListRefused(const QString &answer);

private:
  QList<TNewsgroupRecord> m_groups;
  FavouriteGroups m_favourites;
  QStringList m_headers;
  QString m_yes = QStringLiteral("Yes");
  QString m_no = QStringLiteral("No");
};
