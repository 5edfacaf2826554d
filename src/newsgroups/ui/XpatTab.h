#pragma once

#include "newsgroups/XpatQueueing.h"
#include "newsgroups/XpatSearch.h"
#include "search/SearchTarget.h"

#include <QList>
#include <QWidget>

class FavouriteGroups;
class FilterTimer;
class FilterLineEdit;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QSplitter;
class QToolButton;
class QTreeView;
class XpatResultFilter;
class XpatResultModel;
struct TOptions;
struct TXPATResultData;

// The XPAT tab: the search box with its choices (group, case, range,
// subject or poster, substrings or wildmat), the favourite groups panel,
// the merged result rows with their status and the result filter. As a
// search target, the clearing of every search history empties its box's list.
class XpatTab : public QWidget, public SearchTarget {
  Q_OBJECT
public:
  XpatTab(XpatResultModel &results, FavouriteGroups &favourites, XpatSearch &search,
          FilterTimer &filter, const TOptions &options, QWidget *parent = nullptr);

  QComboBox *searchCombo() const { return m_searchCombo; }
  QToolButton *searchButton() const { return m_searchButton; }
  QToolButton *abortButton() const { return m_abortButton; }
  QToolButton *groupButton() const { return m_groupButton; }
  QToolButton *caseButton() const { return m_caseButton; }
  QLineEdit *fromEdit() const { return m_fromEdit; }
  QComboBox *whatCombo() const { return m_whatCombo; }
  QComboBox *typeCombo() const { return m_typeCombo; }
  QToolButton *filterToggle() const { return m_filterToggle; }
  FilterLineEdit *filterEdit() const { return m_filterEdit; }
  QTreeView *favtree() const { return m_favTree; }
  QTreeView *xptree() const { return m_tree; }
  QWidget *leftPanel() const { return m_leftPanel; }
  QMenu *popup() const { return m_popup; }
  QAction *popupAction(const QString &objectName) const;
  XpatResultFilter &view() const { return *m_view; }

  void setSearchWords(const QString &words) override;
  bool searchIdle() const override;
  void startSearch() override;
  void clearSearchHistory() override;

  // The selected rows in the list's order.
  QList<TXPATResultData *> selectedRows() const;

  void XPAT_searchbuttonClick();
  void XPAT_abortbuttonClick();
  void XPAT_typecomboChange();
  void XPAT_groupbuttonClick(bool down);
  void XPAT_filtertoggleClick();
  void XPAT_popupPopup();
  void xpat_clearmenuitemClick();
  void XPAT_copytoclipboardmenuitemClick();
  // The filter run of this list.
  void runFilter();
  // Search and Abort as the search's state says (after each hand-out).
  void showSearchState();
  // The range fields as the workers advanced them.
  void setRange(const QString &from, const QString &last);
  // Include (true) or exclude mode of the result filter.
  bool filterIncludes() const { return m_include; }

signals:
  // Before a search: the range fields the search starts from.
  void rangeChosen(const QString &from, const QString &last);
  void queueRequested(XpatQueueing::Tag tag);
  void exportRequested();
  // A search that cannot start, with the reason for the user.
  void searchRefused(const QString &reason);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void buildToolbars();
  void buildPopup();
  void rememberSearch();

  XpatResultModel &m_results;
  FavouriteGroups &m_favourites;
  XpatSearch &m_search;
  FilterTimer &m_filter;
  const TOptions &m_options;
  XpatResultFilter *m_view = nullptr;
  QComboBox *m_searchCombo = nullptr;
  QToolButton *m_searchButton = nullptr;
  QToolButton *m_abortButton = nullptr;
  QToolButton *m_groupButton = nullptr;
  QToolButton *m_caseButton = nullptr;
  QLineEdit *m_fromEdit = nullptr;
  QLineEdit *m_lastEdit = nullptr;
  QComboBox *m_whatCombo = nullptr;
  QComboBox *m_typeCombo = nullptr;
  QToolButton *m_filterToggle = nullptr;
  FilterLineEdit *m_filterEdit = nullptr;
  QSplitter *m_splitter = nullptr;
  QWidget *m_leftPanel = nullptr;
  QTreeView *m_favTree = nullptr;
  QTreeView *m_tree = nullptr;
  QMenu *m_popup = nullptr;
  bool m_include = true;
};
