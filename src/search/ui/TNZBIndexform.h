#pragma once

#include "search/NzbIndexQuery.h"
#include "search/SearchHttp.h"
#include "search/SearchNzbRoad.h"
#include "search/SearchSpinner.h"
#include "search/TNZBIndexResult.h"
#include "search/ui/SearchBoxTarget.h"
#include "search/ui/SearchTabControls.h"
#include "search/ui/SearchTabHost.h"

#include <QList>
#include <QTimer>
#include <QWidget>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QToolBar;
class QToolButton;
class QTreeView;
class SearchBoxKeys;
class SearchResultModel;
class SearchResultProxy;

// The NZBIndex tab: searches the service with the filters of its option
// toolbar, lists the results page by page with direct page access, shows a
// posting's NFO and queues the chosen postings as one collection.
class TNZBIndexform : public QWidget {
  Q_OBJECT
public:
  // The request in flight; None after Abort or a failed request.
  enum RequestKind {
    None = -1,
    Search = 0,
    Page = 1,
    Nzb = 2,
    DirectPage = 3,
    Nfo = 4,
    Groups = 5
  };

  explicit TNZBIndexform(const SearchTabHost &host, QWidget *parent = nullptr);

  static QString settingsFileName() { return QStringLiteral("nzbindex_tab.zdk"); }
  static QString defaultServiceHost() { return QStringLiteral("nzbindex.com"); }

  void LoadSettings(bool Full);
  void SaveSettings(bool Full);
  void LoadSettingsFromFile(const QString &FileName, bool Full);
  void SaveSettingsToFile(const QString &FileName, bool Full);
  void ApplyProxySettings();
  void ApplyLanguage();

  void NZBidx_search_buttonClick();
  void NZBidx_abort_buttonClick();
  // forward: Next (Tag 1), else Previous.
  void NZBidx_pagebuttonClick(bool forward);
  void NZBidx_pageeditEnter();
  void NZBidx_fetch_buttonClick();
  void NZBidx_popupPopup();
  void NZBidx_addtoqueuemenuitemClick(int tag);
  void NZBidx_viewnfomenuitemClick();
  void NZBIdx_clearmenuitemClick();
  void onfiltertimerTimer();

  QComboBox *searchBox() const { return m_searchCombo; }
  // The boxes the drop-down limit applies to.
  QList<QComboBox *> dropDownBoxes() const { return {m_searchCombo, m_groupsCombo}; }
  // The search box and Search button for the global search.
  SearchTarget *searchTarget() { return &m_target; }
  QTreeView *tree() const { return m_tree; }
  QLabel *statusLabel() const { return m_statusLabel; }
  QAction *popupAction(const QString &objectName) const;
  QLineEdit *pageEdit() const { return m_pageEdit; }
  bool busy() const { return m_busy; }
  int pageNumber() const { return m_pageNumber; }
  int pageCount() const { return m_pageCount; }
  const QList<TNZBIndexResult> &records() const { return m_records; }
  QString serviceHost() const { return m_serviceHost; }
  void setServiceHost(const QString &host) { m_serviceHost = host; }
  void selectRecords(const QList<int> &records);
  QList<int> selectedRecords() const;

signals:
  void requestFinished();

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void buildControls();
  void buildPopup();
  QVariant recordData(int record, int column, int role) const;
  QUrl address(const QString &path) const;
  void startRequest(RequestKind kind, const QUrl &url, const QByteArray *postBody = nullptr);
  void onRequestDone(const SearchHttp::Result &result);
  void ShowPageStatus();
  void showResults(const QByteArray &page);
  void showGroups(const QByteArray &page);
  void loadGroupFile();
  void storeNzb(const QByteArray &page);
  void storeNfo(const QByteArray &page);
  void reportError(const QString &text);

  SearchTabHost m_host;
  SearchHttp *m_http;
  SearchSpinner m_spinner;
  QString m_serviceHost = defaultServiceHost();

  QToolBar *m_tb[4] = {};
  QToolButton *m_sslButton = nullptr;
  QComboBox *m_searchCombo = nullptr;
  SearchBoxKeys *m_keys = nullptr;
  SearchBoxTarget m_target;
  QToolButton *m_searchButton = nullptr;
  QToolButton *m_abortButton = nullptr;
  QToolButton *m_prevButton = nullptr;
  QLineEdit *m_pageEdit = nullptr;
  QToolButton *m_nextButton = nullptr;
  QLabel *m_statusLabel = nullptr;
  QSpinBox *m_minSize = nullptr;
  QSpinBox *m_maxSize = nullptr;
  QComboBox *m_ageCombo = nullptr;
  QComboBox *m_numResCombo = nullptr;
  QComboBox *m_sortCombo = nullptr;
  QToolButton *m_completeButton = nullptr;
  QToolButton *m_spamButton = nullptr;
  QComboBox *m_groupsCombo = nullptr;
  QStringList m_groupIds;
  QToolButton *m_fetchButton = nullptr;
  QToolButton *m_filterToggle = nullptr;
  QLineEdit *m_filterEdit = nullptr;
  QTreeView *m_tree = nullptr;
  SearchResultModel *m_model = nullptr;
  SearchResultProxy *m_proxy = nullptr;
  QMenu *m_popup = nullptr;
  QList<QAction *> m_addActions;
  QTimer m_filterTimer;
  std::unique_ptr<SearchTabControls::TimedStatus> m_timedStatus;

  RequestKind m_kind = None;
  bool m_busy = false;
  QStringList m_filterWords;
  QString m_queryText;
  int m_pageNumber = 0;
  int m_pageCount = 0;
  bool m_nextAvailable = false;
  bool m_prevAvailable = false;
  bool m_pageBackward = false;
  QString m_fileBaseName;
  SearchNzbNaming m_pending;
  QList<TNZBIndexResult> m_records;
};
