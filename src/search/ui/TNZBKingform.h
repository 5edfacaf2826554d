#pragma once

#include "search/SearchNzbRoad.h"
#include "search/TNZBKingResult.h"
#include "search/ui/WebSearchTab.h"

class SearchGroupFavourites;

#include <QHash>
#include <QList>

// The NZBKing tab: searches the service, browses a group page by page,
// fetches the service's group list, keeps favourite groups, fetches the
// files of a collection, shows NFO files and queues the chosen row as an
// NZB import (its NZB is a form POST carrying the page's anti-forgery
// token).
class TNZBKingform : public WebSearchTab {
  Q_OBJECT
public:
  // The request in flight, by the numbers the service's requests keep.
  enum class Request : quint8 {
    None = 0,
    Nfo = 1,
    Collection = 2,
    GroupList = 3,
    Browse = 4,
    Nzb = 5,
    Search = 6
  };

  explicit TNZBKingform(const SearchTabHost &host, QWidget *parent = nullptr);
  ~TNZBKingform() override;

  static QString settingsFileName() { return QStringLiteral("NZBKing_tab.zdk"); }
  static QString defaultServiceHost() { return QStringLiteral("www.nzbking.com"); }

  void LoadSettingsFromFile(const QString &FileName, bool Full) override;
  void SaveSettingsToFile(const QString &FileName, bool Full) override;
  void ApplyLanguage() override;

  void NZBKing_searchbuttonClick();
  void NZBKing_browsebuttonClick();
  void NZBKing_prevbuttonClick();
  void NZBKing_nextbuttonClick();
  void NZBKing_fetchbuttonClick();
  void NZBKing_favbuttonClick();
  void NZBKing_addfavbuttonClick();
  void NZBKing_remfavbuttonClick();
  void NZBKing_groupscomboChange();
  void NZBKing_popupPopup();
  // tag 0..4 as the add entries.
  void NZBKing_addtoqueuemenuitemClick(int tag);
  void NZBKing_fetchcollmenuitemClick();
  void NZBKing_copytoclipboardmenuitemClick();
  void NZBKing_viewnfomenuitemClick();
  void NZBKing_separatedownload_menuitemClick();
  void NZBKing_clearmenuitemClick();

  QComboBox *groupsBox() const { return m_groupsCombo; }
  QList<QComboBox *> dropDownBoxes() const override { return {m_searchCombo, m_groupsCombo}; }
  Request requestKind() const { return m_kind; }
  const QList<TNZBKingResult> &records() const { return m_records; }
  QString csrfToken() const { return m_csrfToken; }
  int pageNumber() const { return m_pageNumber; }
  QString serviceHost() const { return m_serviceHost; }
  void setServiceHost(const QString &host) { m_serviceHost = host; }

protected:
  QVariant recordData(int record, int column, int role) const override;
  void requestDone(const SearchHttp::Result &result) override;
  void addToQueue(int tag) override { NZBKing_addtoqueuemenuitemClick(tag); }
  void offerPopupEntries() override { NZBKing_popupPopup(); }

private:
  void buildControls();
  void buildPopup();
  QUrl address(const QString &path) const;
  void startRequest(Request kind, const QString &path, const QUrl &referer,
                    const QByteArray *postBody = nullptr);
  void startListing(Request kind, const QString &path, const QUrl &referer);
  void requestEnd();
  void showResults(const QByteArray &page, bool browse);
  void showCollection(const QByteArray &page);
  void showGroupList(const QByteArray &page);
  void savePrevNext();
  void restorePrevNext();
  QString groupFile(bool favourites) const;

  QString m_serviceHost = defaultServiceHost();
  QToolBar *m_tb[3] = {};
  QComboBox *m_groupsCombo = nullptr;
  QToolButton *m_addFavButton = nullptr;
  QToolButton *m_remFavButton = nullptr;
  QToolButton *m_favButton = nullptr;
  QToolButton *m_browseButton = nullptr;
  QToolButton *m_fetchButton = nullptr;
  SearchGroupFavourites *m_groups = nullptr;
  QAction *m_fetchCollAction = nullptr;
  QAction *m_separateAction = nullptr;

  Request m_kind = Request::None;
  bool m_searchMode = true;
  QString m_csrfToken;
  QString m_prevMarker;
  QString m_nextMarker;
  QString m_baseUrl; // path of the request that started the listing
  int m_pageNumber = 1;
  int m_pageOffset = 0;
  int m_groupPage = 0;
  int m_expandingRecord = -1;
  QString m_fileBaseName;
  SearchNzbNaming m_pending;
  bool m_prevWasEnabled = false;
  bool m_nextWasEnabled = false;

  QList<TNZBKingResult> m_records;
  QHash<int, int> m_parentOf; // file row record -> its posting's record
};
