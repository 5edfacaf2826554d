#pragma once

#include "rss/RssSetupEdit.h"

#include <QDialog>

class QModelIndex;
class QRect;
class QTreeWidget;
class QTreeWidgetItem;
class RssPages;

// The "Setup RSS" dialog: the feeds and their URL lines as a tree, added,
// renamed, ordered, switched on and off and deleted there; nothing reaches
// the database before Save, which writes everything at once and then brings
// the open feed tabs in line. A Save that cannot be written says so and
// still brings the tabs in line with the rows and closes, its changes gone.
// Modeless; frees itself when closed.
class TRSSSetupForm : public QDialog {
  Q_OBJECT
public:
  TRSSSetupForm(RssPages &pages, QWidget *parent = nullptr);
  ~TRSSSetupForm() override;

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
  void showEvent(QShowEvent *event) override;

private:
  void load();
  QTreeWidgetItem *addFeedRow(const TRSSSetupNodeData &node);
  QTreeWidgetItem *addUrlRow(QTreeWidgetItem *feed, const TRSSSetupNodeData &node);
  // Every row's delete button (column 0) and the feed rows' add-URL button
  // (the last column): the tree is a button tree.
  void rsssetuptreeGetButtonInfo(const QModelIndex &Node, int Column, QRect &ButtonRect,
                                 bool &HasButton, int &ImageIdx) const;
  void rsssetuptreeButtonClick(const QModelIndex &Node, int Column);
  void showError(const QString &text);
  QString layoutFile() const;
  // SetupRSSform.zdk: the window's normal place and state, the column widths.
  void saveLayout() const;

  RssPages &m_pages;
  QTreeWidget *m_tree = nullptr;
  QList<qint64> m_deletedFeedIds;
  QList<qint64> m_deletedUrlIds;
  bool m_firstShow = true;
};
