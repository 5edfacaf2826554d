#pragma once

#include "search/SearchHttp.h"
#include "search/SearchNzbRoad.h"
#include "search/SearchSpinner.h"
#include "search/TNZBKingResult.h"
#include "search/ui/SearchBoxTarget.h"
#include "search/ui/SearchTabControls.h"
#include "search/ui/SearchTabHost.h"

#include <QHash>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <memory>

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

// The NZBKing tab: searches the service, browses a group page by page,
// fetches the service's group list, keeps favourite groups, fetches the
// files of a collection, shows NFO files and queues the chosen row as an
// NZB import (its NZB is a form POST carrying the page's anti-forgery
// token).
class TNZBKingform : public QWidget {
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

  void LoadSettings(bool Full);
  void SaveSettings(bool Full);
  void LoadSettingsFromFile(const QString &FileName, bool Full);
  void SaveSettingsToFile(const QString &FileName, bool Full);
  void ApplyProxySettings();
  void ApplyLanguage();

  void NZBKing_searchbuttonClick();
  void NZBKing_browsebuttonClick();
  void NZBKing_abortbuttonClick();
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
  void onfiltertimerTimer();

  SearchTarget *searchTarget() { return &m_target; }
  QComboBox *searchBox() const { return m_searchCombo; }
  QComboBox *groupsBox() const { return m_groupsCombo; }
  // The boxes the drop-down limit applies to.
  QList<QComboBox *> dropDownBoxes() const { return {m_searchCombo, m_groupsCombo}; }
  QTreeView *tree() const { return m_tree; }
  QLabel *statusLabel() const { return m_statusLabel; }
  QMenu *popup() const { return m_popup; }
  // Popup entries, also the ones the menu does not show.
  QAction *popupAction(const QString &objectName) const;
  SearchHttp &http() { return *m_http; }
  bool busy() const { return m_busy; }
  Request requestKind() const { return m_kind; }
  const QList<TNZBKingResult> &records() const { return m_records; }
  QString csrfToken() const { return m_csrfToken; }
  int pageNumber() const { return m_pageNumber; }
  QString serviceHost() const { return m_serviceHost; }
  void setServiceHost(const QString &host) { m_serviceHost = host; }
  QList<int> selectedRecords() const;
  void selectRecords(const QList<int> &records);

signals:
  // The last request of the tab ended (tests wait on it).
  void requestFinished();

protected:
  void closeEvent(QCloseEvent *event) override;

private:
  void buildControls();
  void buildPopup();
  QVariant recordData(int record, int column, int role) const;
  QUrl address(const QString &path) const;
  void startRequest(Request kind, const QString &path, const QUrl &referer,
                    const QByteArray *postBody = nullptr);
  void startListing(Request kind, const QString &path, const QUrl &referer);
  void onRequestDone(const SearchHttp::Result &result);
  void requestEnd();
  void showResults(const QByteArray &page, bool browse);
  void showCollection(const QByteArray &page);
  void showGroupList(const QByteArray &page);
  void storeNfo(const QByteArray &page);
  void savePrevNext();
  void restorePrevNext();
  void logUnreadable(int bytes);
  QString groupFile(bool favourites) const;
  void loadGroupFile();
  void resetGroups(const QStringList &items);
  bool allGroupsChosen() const;

  SearchTabHost m_host;
  SearchHttp *m_http;
  SearchSpinner m_spinner;
  QString m_serviceHost = defaultServiceHost();

  QToolBar *m_tb[3] = {};
  QComboBox *m_searchCombo = nullptr;
  SearchBoxKeys *m_keys = nullptr;
  SearchBoxTarget m_target;
  QToolButton *m_searchButton = nullptr;
  QToolButton *m_abortButton = nullptr;
  QToolButton *m_prevButton = nullptr;
  QToolButton *m_nextButton = nullptr;
  QLabel *m_statusLabel = nullptr;
  QComboBox *m_groupsCombo = nullptr;
  QToolButton *m_addFavButton = nullptr;
  QToolButton *m_remFavButton = nullptr;
  QToolButton *m_favButton = nullptr;
  QToolButton *m_browseButton = nullptr;
  QToolButton *m_fetchButton = nullptr;
  QToolButton *m_filterToggle = nullptr;
  QLineEdit *m_filterEdit = nullptr;
  QTreeView *m_tree = nullptr;
  SearchResultModel *m_model = nullptr;
  SearchResultProxy *m_proxy = nullptr;
  QMenu *m_popup = nullptr;
  QList<QAction *> m_addActions;
  QAction *m_fetchCollAction = nullptr;
  QAction *m_separateAction = nullptr;
  QTimer m_filterTimer;
  std::unique_ptr<SearchTabControls::TimedStatus> m_timedStatus;

  Request m_kind = Request::None;
  bool m_busy = false;
  bool m_searchMode = true;
  QStringList m_filterWords;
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
