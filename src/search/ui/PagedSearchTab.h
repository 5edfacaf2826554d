#pragma once

#include "search/NzbClubQuery.h"
#include "search/SearchNzbRoad.h"
#include "search/ui/WebSearchTab.h"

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
class PagedSearchTab : public WebSearchTab {
  Q_OBJECT
public:
  // The request in flight; None after Abort or a failed request.
  enum RequestKind { None = -1, List = 0, Page = 1, TypedPage = 2, Nzb = 3, Nfo = 4 };

  PagedSearchTab(const SearchTabHost &host, PagedSearchTabShape shape, QWidget *parent);
  ~PagedSearchTab() override;

  void LoadSettingsFromFile(const QString &FileName, bool Full) override;
  void SaveSettingsToFile(const QString &FileName, bool Full) override;
  void ApplyLanguage() override;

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

  QLineEdit *pageEdit() const { return m_pageEdit; }
  RequestKind requestKind() const { return m_kind; }
  int pageNumber() const { return m_pageNumber; }
  int pageCount() const { return m_pageCount; }
  QString baseQuery() const { return m_baseQuery; }
  QString serviceHost() const { return m_serviceHost; }
  void setServiceHost(const QString &host) { m_serviceHost = host; }
  QString settingsFileName() const { return m_shape.SettingsFile; }
  // The toolbar state a query is built from.
  NzbClubFilters filters() const;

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
  struct RecordLinks {
    QString Subject;
    QString Nzb;
    QString Group;
    QString Poster;
    QString View; // the detail page with the NFO, empty: none
    bool PasswordProtected = false;
  };
  virtual RecordLinks links(int record) const = 0;

  void requestDone(const SearchHttp::Result &result) override;
  void addToQueue(int tag) override { addToQueueClick(tag); }
  void abortRequest() override;
  void offerPopupEntries() override { popupPopup(); }

  const SearchTabHost &host() const { return m_host; }

private:
  void buildControls();
  void buildPopup();
  QUrl address(const QString &path) const;
  void startRequest(RequestKind kind, const QString &path);
  void startList(const QString &query);
  void startPage(RequestKind kind, int page);
  void ShowPageStatus();
  void showPage(const QByteArray &body);
  void storeNfo(const QByteArray &body);
  QString key(const char *name) const;

  PagedSearchTabShape m_shape;
  QString m_serviceHost;

  QToolBar *m_tb[4] = {};
  QToolButton *m_sslButton = nullptr;
  QLineEdit *m_pageEdit = nullptr;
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

  RequestKind m_kind = None;
  QString m_baseQuery;
  int m_pageNumber = 0;
  int m_pageCount = 0;
  int m_typedPage = 0;
  bool m_goingBack = false;
  QString m_fileBaseName;
  SearchNzbNaming m_pending;
};
