#pragma once

#include "rss/RssSetupEdit.h"

#include <QDialog>

class QTreeWidget;
class QTreeWidgetItem;
class RssPages;

// The "Setup RSS" dialog: the feeds and their URL lines as a tree, added,
// renamed, ordered, switched on and off and deleted there; nothing reaches
// the database before Save, which writes everything at once and then brings
// the open feed tabs in line. A Save that cannot be written keeps the dialog
// open and changes no tab; rows that are no web address are refused before
// anything is written. Modeless; frees itself when closed.
class TRSSSetupForm : public QDialog {
  Q_OBJECT
public:
  TRSSSetupForm(RssPages &pages, QWidget *parent = nullptr);

  QTreeWidget *tree() const { return m_tree; }
  // The rows as the dialog holds them now.
  RssSetupEdit edit() const;

  void addrss_buttonClick();
  // Adds a URL row under the feed row.
  void addUrl(QTreeWidgetItem *feed);
  // Deletes the row (asking first while the setting DeleteRSSFeed is on).
  void deleteRow(QTreeWidgetItem *row, bool ask = true);
  void moveSelected(int step);
  bool save_buttonClick();
  void compact_buttonClick();

signals:
  void errorShown(const QString &text);

protected:
  void closeEvent(QCloseEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  void load();
  QTreeWidgetItem *addFeedRow(const TRSSSetupNodeData &node);
  QTreeWidgetItem *addUrlRow(QTreeWidgetItem *feed, const TRSSSetupNodeData &node);
  void addRowButtons(QTreeWidgetItem *row, bool feed);
  void showError(const QString &text);
  QString layoutFile() const;

  RssPages &m_pages;
  QTreeWidget *m_tree = nullptr;
  QList<qint64> m_deletedFeedIds;
  QList<qint64> m_deletedUrlIds;
  bool m_firstShow = true;
};
