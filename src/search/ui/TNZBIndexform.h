/*
 * Declares the tab that searches NZBIndex and keeps its state between a request and the reply.
 * User actions enter through the NZBidx_ methods, and the protected overrides pass the base
 * class's queue and popup calls on to those same methods. The request kind, query text, page
 * position, pending naming and records are plain members, so they hold one request and one result
 * list at a time. The public getters give outside code a view of that state without starting a
 * request.
 */
#pragma once

#include "search/NzbIndexQuery.h"
#include "search/SearchNzbRoad.h"
#include "search/TNZBIndexResult.h"
#include "search/ui/WebSearchTab.h"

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
class TNZBIndexform : public WebSearchTab {
  Q_OBJECT
public:
  // The request in flight; None after Abort or a failed request.
  enum RequestKind {
    // None is -1 and Search is 0, so a plain truth test would take a running search for no request
    // at all. Compare with None by name.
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

  void LoadSettingsFromFile(const QString &FileName, bool Full) override;
  void SaveSettingsToFile(const QString &FileName, bool Full) override;
  void ApplyLanguage() override;

  void NZBidx_search_buttonClick();
  // forward: Next (Tag 1), else Previous.
  void NZBidx_pagebuttonClick(bool forward);
  void NZBidx_pageeditEnter();
  void NZBidx_fetch_buttonClick();
  void NZBidx_popupPopup();
  void NZBidx_addtoqueuemenuitemClick(int tag);
  void NZBidx_viewnfomenuitemClick();
  void NZBIdx_clearmenuitemClick();

  // Both pointers start as null, so the list has usable boxes only after the controls have been
  // built.
  QList<QComboBox *> dropDownBoxes() const override { return {m_searchCombo, m_groupsCombo}; }
  QLineEdit *pageEdit() const { return m_pageEdit; }
  int pageNumber() const { return m_pageNumber; }
  int pageCount() const { return m_pageCount; }
  // Returns a reference to the live list, not a copy: a caller that keeps it sees later changes to
  // the records.
  const QList<TNZBIndexResult> &records() const { return m_records; }
  QString serviceHost() const { return m_serviceHost; }
  // Stores the name and does nothing else; no request is started and the records stay as they are.
  void setServiceHost(const QString &host) { m_serviceHost = host; }
  // The records of the selected rows in list order.
  QList<int> selectedRecords() const;

protected:
  QVariant recordData(int record, int column, int role) const override;
  void requestDone(const SearchHttp::Result &result) override;
  // The tag passes through unchanged, so the base class and direct callers end up in the same
  // handler.
  void addToQueue(int tag) override { NZBidx_addtoqueuemenuitemClick(tag); }
  void offerPopupEntries() override { NZBidx_popupPopup(); }
  void abortRequest() override;

private:
  void buildControls();
  void buildPopup();
  QUrl address(const QString &path) const;
  void startRequest(RequestKind kind, const QUrl &url, const QByteArray *postBody = nullptr);
  void ShowPageStatus();
  void showResults(const QByteArray &page);
  void showGroups(const QByteArray &page);
  void loadGroupFile();
  void storeNzb(const QByteArray &page);
  void storeNfo(const QByteArray &page);

  // Set before the constructor body runs, so a host is present even when no settings are loaded.
  QString m_serviceHost = defaultServiceHost();

  // The empty braces set the four pointers to null.
  QToolBar *m_tb[4] = {};
  QToolButton *m_sslButton = nullptr;
  QLineEdit *m_pageEdit = nullptr;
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

  RequestKind m_kind = None;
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
