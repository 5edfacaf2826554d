#pragma once

#include <QWidget>

class FilterTimer;
class FilterLineEdit;
class GroupListFilter;
class GroupListModel;
class QLabel;
class QToolBar;
class QToolButton;
class QTreeView;

// The Newsgroups tab: the server's newsgroup list with its favourites, the
// "All" and "Fav" views, the fetch button and the filter box.
class NewsgroupsTab : public QWidget {
  Q_OBJECT
public:
  NewsgroupsTab(GroupListModel &groups, FilterTimer &filter, bool caseInsensitive,
                QWidget *parent = nullptr);

  QTreeView *groupstree() const { return m_tree; }
  GroupListFilter &view() const { return *m_view; }
  QToolButton *fetchButton() const { return m_fetch; }
  QLabel *statusLabel() const { return m_status; }
  FilterLineEdit *filterEdit() const { return m_filterEdit; }

  // "All" (false) or "Fav" (true) pressed: the filter box is emptied, the
  // view shows every group or the favourites.
  void NG_allbuttonClick(bool favourites);
  // Fetch: disabled until the list arrives; the caller queues the job.
  void NG_getgroupsbuttonClick();
  // The filter run of this list.
  void runFilter();
  void showStatus(const QString &text);
  // Widens the count and posting columns to their whole titles (the saved
  // widths or a language's longer words may cut them).
  void widenCutHeaders();

signals:
  void fetchRequested();

private:
  void listArrived(int rows, int lines);
  void applyLanguage();

  GroupListModel &m_groups;
  FilterTimer &m_filter;
  bool m_caseInsensitive;
  GroupListFilter *m_view;
  QTreeView *m_tree;
  QToolButton *m_all;
  QToolButton *m_fav;
  QToolButton *m_fetch;
  QLabel *m_status;
  FilterLineEdit *m_filterEdit;
};
