#pragma once

#include "search/NzbClubQuery.h"
#include "search/SearchHttp.h"
#include "search/SearchNzbRoad.h"
#include "search/SearchSpinner.h"
#include "search/ui/SearchBoxTarget.h"
#include "search/ui/SearchTabControls.h"
#include "search/ui/SearchTabHost.h"

#include <QList>
#include <QTimer>
#include <QWidget>

#include <memory>

class IniFile;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;
class QTreeView;
class SearchBoxKeys;
class SearchResultModel;
class SearchResultProxy;

// The names and shape of one tab of the paging family (NZBClub, NZBSearch):
// the same toolbars, paging by previous, next and typed page, browse by
// group and by poster and the NZB road, under the tab's own names.
struct PagedSearchTabShape {
  QString ObjectName;    // of the window
  QString Prefix;        // of the toolbar controls, "NZBclub_"
  QString MenuPrefix;    // of the popup entries, "NZBClub_"
  QString KeyPrefix;     // of the [UIMisc] keys, "nzbclub"
  QString ToolbarPrefix; // "nzbclubTB"
  QString ColumnSection; // "nzbclub tree"
  QString TreeName;
  QString PopupName;
  QString PlayEntryName; // "NZBClub_playNZB_menuitem"
  QString SettingsFile;
  QString DefaultHost;
  QString LogPrefix; // "[NZBClub] "
  QStringList Headers;
  QList<int> Widths; // design widths
  QList<int> Alignments;
  QList<int> UnsortedColumns;
  bool SecureButton = false; // an http/https switch
  bool PageSizeBox = false;  // else 10 results a page
  bool Nfo = false;          // "View NFO"
  QList<int> DefaultPositions;
};

// A web search tab that lists a service's results page by page.
class PagedSearchTab : public QWidget {
  Q_OBJECT
public:
  // The request in flight; None after Abort or a failed request.
  enum RequestKind { None = -1, List = 0, Page = 1, TypedPage = 2, Nzb = 3, Nfo = 4 };

  PagedSearchTab(const SearchTabHost &host, PagedSearchTabShape shape, QWidget *parent);
  ~PagedSearchTab() override;

  void LoadSettings(bool Full);
  void SaveSettings(bool Full);
  void LoadSettingsFromFile(const QString &FileName, bool Full);
  void SaveSettingsToFile(const QString &FileName, bool Full);
  void ApplyProxySettings();
  void ApplyLanguage();

  void searchButtonClick();
  void abortButtonClick();
  // forward: Next (Tag 1), else Previous.
  void pageButtonClick(bool forward);
  void directPageEnter();
  // byPoster: the poster's posts, else the group's.
  void browseClick(bool byPoster);
  void popupPopup();
  void addToQueueClick(int tag);
  void viewNfoClick();
  void clearResultsClick();
  void onfiltertimerTimer();

  // The search box and Search button for the global search.
  SearchTarget *searchTarget() { return &m_target; }

  QComboBox *searchBox() const { return m_searchCombo; }
  // The boxes the drop-down limit applies to.
  QList<QComboBox *> dropDownBoxes() const { return {m_searchCombo}; }
  QTreeView *tree() const { return m_tree; }
  QLabel *statusLabel() const { return m_statusLabel; }
  QLineEdit *pageEdit() const { return m_pageEdit; }
  QAction *popupAction(const QString &objectName) const;
  bool busy() const { return m_busy; }
  RequestKind requestKind() const { return m_kind; }
  int pageNumber() const { return m_pageNumber; }
  int pageCount() const { return m_pageCount; }
  QString baseQuery() const { return m_baseQuery; }
  QString serviceHost() const { return m_serviceHost; }
  void setServiceHost(const QString &host) { m_serviceHost = host; }
  QList<int> selectedRecords() const;
  void selectRecords(const QList<int> &records);
  QString settingsFileName() const { return m_shape.SettingsFile; }
  // The toolbar state a query is built from.
  NzbClubFilters filters() const;

signals:
  void requestFinished();

protected:
  // What a page gave: how it reads and how many records it appended.
  struct PageRead {
    bool NoResults = false;
    bool Unreadable = false;
    int ResultCount = -1; // -1: a single page without a count
    int Added = 0;
    bool RowError = false;
  };

  // The outcome of a page parser (NzbClubPage, NzbSearchPage) whose rows
  // were appended to the records.
  template <typename Parsed> static PageRead pageRead(const Parsed &parsed) {
    PageRead read;
    read.NoResults = parsed.Result == Parsed::NoResults;
    read.Unreadable = parsed.Result == Parsed::Unreadable;
    read.ResultCount = parsed.ResultCount;
    read.Added = int(parsed.Rows.size());
    read.RowError = parsed.RowError;
    return read;
  }

  virtual QString searchQuery(const QString &text, const NzbClubFilters &f) const = 0;
  virtual QString browseQuery(const QString &link, const NzbClubFilters &f) const = 0;
  // Parses a list page and appends its rows to the records.
  virtual PageRead readPage(const QByteArray &body, bool pageRequest) = 0;
  virtual int recordCount() const = 0;
  virtual void clearRecords() = 0;
  virtual QVariant recordData(int record, int column, int role) const = 0;
  struct RecordLinks {
    QString Subject;
    QString Nzb;
    QString Group;
    QString Poster;
    QString View; // the detail page with the NFO, empty: none
    bool PasswordProtected = false;
  };
  virtual RecordLinks links(int record) const = 0;

  void closeEvent(QCloseEvent *event) override;

  const SearchTabHost &host() const { return m_host; }

private:
  void buildControls();
  void buildPopup();
  QUrl address(const QString &path) const;
  void startRequest(RequestKind kind, const QString &path);
  void onRequestDone(const SearchHttp::Result &result);
  void startList(const QString &query);
  void startPage(RequestKind kind, int page);
  void ShowPageStatus();
  void showPage(const QByteArray &body);
  void storeNfo(const QByteArray &body);
  void logUnreadable(int size);
  QString key(const char *name) const;

  SearchTabHost m_host;
  PagedSearchTabShape m_shape;
  SearchHttp *m_http;
  SearchSpinner m_spinner;
  QString m_serviceHost;

  QToolBar *m_tb[4] = {};
  QToolButton *m_sslButton = nullptr;
  QComboBox *m_searchCombo = nullptr;
  SearchBoxKeys *m_keys = nullptr;
  QToolButton *m_searchButton = nullptr;
  QToolButton *m_abortButton = nullptr;
  QToolButton *m_prevButton = nullptr;
  QLineEdit *m_pageEdit = nullptr;
  QToolButton *m_nextButton = nullptr;
  QLabel *m_statusLabel = nullptr;
  QComboBox *m_minSize = nullptr;
  QComboBox *m_maxSize = nullptr;
  QComboBox *m_minAge = nullptr;
  QComboBox *m_maxAge = nullptr;
  QComboBox *m_sortCombo = nullptr;
  QComboBox *m_pageSizeCombo = nullptr;
  QToolButton *m_nfoButton = nullptr;
  QToolButton *m_passButton = nullptr;
  QToolButton *m_spamButton = nullptr;
  QToolButton *m_adultButton = nullptr;
  QToolButton *m_filterToggle = nullptr;
  QLineEdit *m_filterEdit = nullptr;
  QTreeView *m_tree = nullptr;
  SearchResultModel *m_model = nullptr;
  SearchResultProxy *m_proxy = nullptr;
  QMenu *m_popup = nullptr;
  QList<QAction *> m_addActions;
  QTimer m_filterTimer;

  SearchBoxTarget m_target;
  RequestKind m_kind = None;
  bool m_busy = false;
  QStringList m_filterWords;
  QString m_baseQuery;
  int m_pageNumber = 0;
  int m_pageCount = 0;
  int m_typedPage = 0;
  bool m_goingBack = false;
  QString m_fileBaseName;
  SearchNzbNaming m_pending;
};
